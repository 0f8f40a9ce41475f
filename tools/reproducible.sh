#!/usr/bin/env bash
# Builds the packages of one commit twice, in two fresh clones in folders of different names, one
# after the other (so at two times) and with different umasks, and checks that each package comes
# out byte for byte the same: the two .deb files (tools/packaging/build_debs.sh) and the .tar.gz
# (tools/packaging/build_tarball.sh), and with --windows the Windows .zip (tools/windows/build.sh
# and cpack, the window included: needs Qt for Windows, cached by tools/windows/build-qt.sh).
# Where they differ, diffoscope names what differs. Prints the packages' SHA-256 sums.
#   tools/reproducible.sh [--windows] [COMMIT]   (default: HEAD; uncommitted changes are not built)
#   QD_JOBS=N   parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$(pwd)"
windows=""
if [ "${1:-}" = --windows ]; then
  windows=1
  shift
fi
commit="$(git rev-parse --verify "${1:-HEAD}^{commit}")"
start=$SECONDS
tools/install_packages.sh diffoscope-minimal dpkg-dev
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here

work="$(mktemp -d "${TMPDIR:-/var/tmp}/qd-reproducible.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Builds the commit in folder $1 with umask $2; leaves the packages in $1/packages.
build() {
  local folder="$1"
  git clone -q --no-checkout "$checkout" "$folder/source"
  git -C "$folder/source" checkout -q --detach "$commit"
  mkdir -p "$folder/packages"
  (
    umask "$2"
    cd "$folder/source"
    tools/packaging/build_debs.sh "$folder/debs" >/dev/null
    tools/packaging/build_tarball.sh "$folder/tarball" >/dev/null
    cp "$folder"/debs/*.deb "$folder"/tarball/*.tar.gz "$folder/packages/"
    if [ -n "$windows" ]; then
      tools/windows/build.sh >/dev/null
      (cd build-windows && cpack -G ZIP -B "$folder/zip" >/dev/null)
      cp "$folder"/zip/*.zip "$folder/packages/"
    fi
  )
  echo "built $commit in $folder in $((SECONDS - start)) s so far"
}
build "$work/first" 0022
build "$work/second-build-elsewhere" 0002

differ=0
for package in "$work"/first/packages/*; do
  name="$(basename "$package")"
  other="$work/second-build-elsewhere/packages/$name"
  if [ ! -f "$other" ]; then
    echo "reproducible.sh: the second build made no $name" >&2
    differ=1
  elif cmp -s "$package" "$other"; then
    echo "same: $(sha256sum "$package" | cut -d' ' -f1)  $name"
  else
    echo "DIFFERENT: $name; diffoscope says:" >&2
    diffoscope --text - --max-report-size 200000 "$package" "$other" >&2 || true
    differ=1
  fi
done
[ "$differ" -eq 0 ] || { echo "reproducible.sh: two builds of $commit differ (above)" >&2; exit 1; }
echo "reproducible.sh: two builds of $commit in two folders gave the same packages ($((SECONDS - start)) s)"
