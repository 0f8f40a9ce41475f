#!/usr/bin/env bash
# Builds the command line for Linux servers: quorvale-decrypt linked statically (no shared library
# at all, so it runs on systems whose glibc is older than this machine's), with Debian's hardening
# flags, packed with its manual page, licence and read-me as
# OUT/quorvale-decrypt-VERSION-linux-ARCH.tar.gz (OUT default build-tarball). The build folder is
# OUT/build. Every time stamp in the archive is the date of packaging/debian/changelog's latest
# entry, the same as the .deb files', and the archive's order and owners are fixed, so two builds of
# one commit give the same bytes. The build folder is configured with the tests, so that
# tools/test_cli_releases.sh builds the command line's tests beside the very program shipped; only
# the program and its manual page are built here. Prints the archive's path last.
#   QD_JOBS=N   parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
checkout="$(pwd)"
out="$(realpath -m "${1:-build-tarball}")"

tools/install_packages.sh cmake ninja-build g++ zlib1g-dev dpkg-dev
version="$(tools/packaging/project_version.sh)"
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)"
export SOURCE_DATE_EPOCH LC_ALL=C.UTF-8 TZ=UTC
arch="$(uname -m)"
name="quorvale-decrypt-$version-linux-$arch"

# The flags Debian builds with; dpkg-buildflags maps this checkout's path to "." (fixfilepath).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
[[ $CXXFLAGS == *"-ffile-prefix-map=$checkout=."* ]] || CXXFLAGS+=" -ffile-prefix-map=$checkout=."
# The build folder is outside the checkout: the files generated there are named by paths relative
# to it too (they reach the symbols the linker's build ID is computed over).
CXXFLAGS+=" -ffile-prefix-map=$out/build=build"
rm -rf "$out"
cmake -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=None -DQD_STATIC=ON -DQD_BUILD_GUI=OFF \
  -DQD_BUILD_TESTS=ON -DQD_SANITIZE= -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$out/build" -j "${QD_JOBS:-$(nproc)}" --target quorvale-decrypt man_quorvale-decrypt.1 \
  >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  exit 1
}
DESTDIR="$out/install" cmake --install "$out/build" >/dev/null

stage="$out/stage/$name"
mkdir -p "$stage"
# As dh_strip does for the .deb: no symbols, no compiler notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
  -o "$stage/quorvale-decrypt" "$out/install/usr/bin/quorvale-decrypt"
cp "$out/install/usr/share/man/man1/quorvale-decrypt.1.gz" "$stage/"
cp LICENSE "$stage/LICENSE"
sed "s/@VERSION@/$version/" packaging/linux/README.txt >"$stage/README.txt"
chmod 0755 "$stage/quorvale-decrypt"
chmod 0644 "$stage/quorvale-decrypt.1.gz" "$stage/LICENSE" "$stage/README.txt"
tar -C "$out/stage" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
  --numeric-owner --mode=u+rwX,go+rX,go-w -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
echo "$out/$name.tar.gz"
