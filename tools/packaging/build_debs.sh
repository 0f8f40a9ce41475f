#!/usr/bin/env bash
# Builds the two Debian packages from one build of this checkout, the Debian way (dpkg-buildpackage
# with packaging/debian): quorvale-decrypt (the command line) and quorvale-decrypt-gui (the window).
# The sources as they stand (uncommitted changes included, no build folders) are copied to
# OUT/quorvale-decrypt-VERSION with packaging/debian as its debian/, and built there; the
# .deb files are left in OUT (default build-deb). Prints their paths, one a line, last.
#   QD_BUILD_GUI=OFF   the command line alone (build profile pkg.quorvale-decrypt.nogui)
#   QD_JOBS=N          parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
checkout="$(pwd)"
out="$(realpath -m "${1:-build-deb}")"

# debhelper and dpkg-dev build; the rest is what packaging/debian/control asks for.
tools/install_packages.sh build-essential debhelper dpkg-dev fakeroot cmake ninja-build g++ zlib1g-dev
profiles=()
if [ "${QD_BUILD_GUI:-ON}" = OFF ]; then
  profiles=(--build-profiles=pkg.quorvale-decrypt.nogui)
else
  tools/install_packages.sh qt6-base-dev libgl-dev python3 python3-fonttools fonts-wine
fi

version="$(tools/packaging/project_version.sh)"
logged="$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)"
if [ "$logged" != "$version" ]; then
  echo "build_debs.sh: packaging/debian/changelog's latest entry is $logged, the project is $version:" \
       "add an entry for $version (dch -v $version)" >&2
  exit 1
fi

source_dir="$out/quorvale-decrypt-$version"
rm -rf "$out"
mkdir -p "$source_dir"
tools/source_files.sh | grep -zv '^packaging/debian/' |
  tar -C "$checkout" --null -T - -cf - --ignore-failed-read 2>/dev/null | tar -C "$source_dir" -xf -
cp -r packaging/debian "$source_dir/debian"

# Built as Debian's build daemons do: a fixed locale and time zone, the path mapped away by
# dpkg-buildflags, every time stamp the changelog's (SOURCE_DATE_EPOCH from dpkg-buildpackage).
(cd "$source_dir" &&
  LC_ALL=C.UTF-8 TZ=UTC DEB_BUILD_OPTIONS="parallel=${QD_JOBS:-$(nproc)}" \
    dpkg-buildpackage --build=binary --no-sign "${profiles[@]}" >"$out/build.log" 2>&1) || {
  tail -n 40 "$out/build.log" >&2
  echo "build_debs.sh: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
ls "$out"/*.deb
