#!/usr/bin/env bash
# Checks that the packages are reproducible: built again from the same sources in a folder of
# another name, at another time and with another umask, each comes out byte for byte the same.
# Where one differs, diffoscope names what differs. Prints the packages' SHA-256 sums.
#   tools/reproducible.sh --again PACKAGE...
#       builds the sources of this checkout once more and compares each PACKAGE (made from them
#       before, by tools/package.sh or tools/windows/package.sh) with its new copy: a .deb
#       (tools/packaging/build_debs.sh), the .tar.gz (tools/packaging/build_tarball.sh) or the
#       Windows .zip (tools/windows/build_zip.sh, the programs alone; needs Qt for Windows, cached
#       by tools/windows/build-qt.sh). CI runs this
#       on the packages its earlier legs made, so only the second build is extra.
#   tools/reproducible.sh [--windows] [COMMIT]
#       builds COMMIT (default HEAD; uncommitted changes are not built) twice, in two fresh clones,
#       and compares the .deb files and the .tar.gz (and with --windows the .zip).
#   QD_JOBS=N   parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$(pwd)"
start=$SECONDS
tools/install_packages.sh diffoscope-minimal dpkg-dev
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here

work="$(mktemp -d "${TMPDIR:-/var/tmp}/qd-reproducible.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Builds the sources in $1/source with umask $2: the kinds of package named by $3 (deb, tarball,
# zip); leaves them in $1/packages.
build() {
  local folder="$1" kinds="$3"
  mkdir -p "$folder/packages"
  (
    umask "$2"
    cd "$folder/source"
    if [[ $kinds == *deb* ]]; then
      tools/packaging/build_debs.sh "$folder/debs" >/dev/null
      cp "$folder"/debs/*.deb "$folder/packages/"
    fi
    if [[ $kinds == *tarball* ]]; then
      tools/packaging/build_tarball.sh "$folder/tarball" >/dev/null
      cp "$folder"/tarball/*.tar.gz "$folder/packages/"
    fi
    if [[ $kinds == *zip* ]]; then
      # The programs alone: the tests are no part of the .zip, and leaving them out must not
      # change a byte of it.
      QD_BUILD_TESTS=OFF tools/windows/build_zip.sh "$folder/zip" >/dev/null
      cp "$folder"/zip/*.zip "$folder/packages/"
    fi
  )
  echo "built in $folder in $((SECONDS - start)) s so far"
}

# Compares every package in $1 with the one of the same name in $2.
compare() {
  local differ=0 package name other
  for package in "$1"/*; do
    name="$(basename "$package")"
    other="$2/$name"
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
  return "$differ"
}

if [ "${1:-}" = --again ]; then
  shift
  [ "$#" -gt 0 ] || { echo "reproducible.sh: --again needs the packages to compare" >&2; exit 2; }
  mkdir -p "$work/first" "$work/built-again-elsewhere/source"
  kinds=""
  for package in "$@"; do
    case "$package" in
      *.deb) kinds+=" deb" ;;
      *.tar.gz) kinds+=" tarball" ;;
      *.zip) kinds+=" zip" ;;
      *) echo "reproducible.sh: $package is no package this project makes" >&2; exit 2 ;;
    esac
    cp "$package" "$work/first/"
  done
  tools/source_files.sh | tar -C "$checkout" --null -T - -cf - | tar -C "$work/built-again-elsewhere/source" -xf -
  build "$work/built-again-elsewhere" 0002 "$kinds"
  # Only what was given is compared (a .deb build makes both .deb files).
  compare "$work/first" "$work/built-again-elsewhere/packages" \
    || { echo "reproducible.sh: the packages built again differ (above)" >&2; exit 1; }
  echo "reproducible.sh: built again in another folder, at another time, with another umask:" \
    "all $# given packages the same ($((SECONDS - start)) s)"
  exit 0
fi

kinds="deb tarball"
if [ "${1:-}" = --windows ]; then
  kinds+=" zip"
  shift
fi
commit="$(git rev-parse --verify "${1:-HEAD}^{commit}")"
for folder in first second-build-elsewhere; do
  git clone -q --no-checkout "$checkout" "$work/$folder/source"
  git -C "$work/$folder/source" checkout -q --detach "$commit"
done
build "$work/first" 0022 "$kinds"
build "$work/second-build-elsewhere" 0002 "$kinds"
compare "$work/first/packages" "$work/second-build-elsewhere/packages" \
  || { echo "reproducible.sh: two builds of $commit differ (above)" >&2; exit 1; }
echo "reproducible.sh: two builds of $commit in two folders gave the same packages ($((SECONDS - start)) s)"
