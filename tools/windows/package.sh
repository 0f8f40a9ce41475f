#!/usr/bin/env bash
# Builds the Windows package (.zip) from the cross build in build-windows/ (tools/windows/build.sh,
# which tools/windows/test.sh runs too, so after it nothing is compiled again) and checks it: the
# files it holds, CR LF in the texts for Notepad, the version resource, manifest and imports of each
# program (tools/windows/check_executables.py, with Debian's python3-pefile), and that the packaged
# command line runs under Wine and reads its own version. Then makes the installer (.msi) from the
# .zip (tools/windows/build_msi.sh) and tests it in a clean Wine prefix: install, run, uninstall
# (tools/windows/test_msi.sh). Prints the packages' paths last.
#   QD_WINDOWS_GUI=OFF   the command line alone (no Qt; the package then holds only it)
#   QD_JOBS=N            parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"

tools/install_packages.sh python3-pefile unzip wixl msitools
# Both programs (Qt for Windows built once, cached) and the tests, then the .zip.
zip_file="$(tools/windows/build_zip.sh build-windows/packages | tail -n 1)"
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
zip_file="build-windows/packages/$(basename "$zip_file")"
echo "Built $zip_file"

fail() {
  echo "package check failed: $*" >&2
  exit 1
}
cache() { sed -n "s/^$1:[A-Z]*=//p" build-windows/CMakeCache.txt; }
version="$(cache CMAKE_PROJECT_VERSION)"
gui="$(cache QD_BUILD_GUI)"
[ "$(basename "$zip_file")" = "quorvale-decrypt-$version-windows-x64.zip" ] || fail "package name $zip_file"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip_file" -d "$unpacked"

expected=(
  LICENSE.txt README.txt quorvale-decrypt.exe
  licenses/mingw-w64/gcc-mingw-w64-base.txt licenses/mingw-w64/mingw-w64-x86-64-dev.txt
)
programs=(quorvale-decrypt.exe)
texts=(LICENSE.txt README.txt)
if [ "$gui" = ON ]; then
  expected+=(REBUILDING.txt decrypt_Quorvale.exe)
  programs+=(decrypt_Quorvale.exe)
  texts+=(REBUILDING.txt)
  qt_licenses="$(ls "$unpacked/licenses/Qt" 2>/dev/null || true)"
  for license in LGPL-3.0-only.txt GPL-3.0-only.txt; do
    grep -qx "$license" <<<"$qt_licenses" || fail "Qt's $license is missing"
  done
  while read -r license; do expected+=("licenses/Qt/$license"); done <<<"$qt_licenses"
fi
held="$(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort)"
want="$(printf '%s\n' "${expected[@]}" | sort)"
[ "$held" = "$want" ] || fail "files differ from the expected ones:
$(diff <(echo "$want") <(echo "$held") || true)"

for text in "${texts[@]}"; do
  python3 - "$unpacked/$text" <<'PY' || fail "$text"
import sys
data = open(sys.argv[1], "rb").read()
if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
    sys.exit(f"{sys.argv[1]}: not every line ends with CR LF")
if b"@" in data.replace(b"@tervane.example", b""):
    sys.exit(f"{sys.argv[1]}: a placeholder was left unfilled")
PY
done
grep -q "Copyright (c) 2026 Tervane Ltd" "$unpacked/LICENSE.txt" || fail "LICENSE.txt holds no copyright line"
grep -q "^Tervane Decrypter for Quorvale $version" "$unpacked/README.txt" || fail "README.txt names no version"

# Debian's python3, which python3-pefile installs into (another python3 may come first on PATH).
/usr/bin/python3 tools/windows/check_executables.py "$version" "${programs[@]/#/$unpacked/}"

# The packaged command line, as unpacked, under the build's Wine prefix.
export WINEPREFIX="$root/build-windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine "$unpacked/quorvale-decrypt.exe" --help | tr -d '\r' | grep -q '^Usage: quorvale-decrypt' \
  || fail "the packaged quorvale-decrypt.exe does not run under Wine"
# --version reads the program's own version resource through the system's version API.
said="$(wine "$unpacked/quorvale-decrypt.exe" --version | tr -d '\r')"
[ "$said" = "Tervane Decrypter for Quorvale $version" ] || fail "quorvale-decrypt.exe --version says: $said"
msi="$(tools/windows/build_msi.sh "$zip_file" | tail -n 1)"
echo "Built $msi"
tools/windows/test_msi.sh "$msi" "$zip_file"
echo "Package OK: $zip_file"
echo "Package OK: $msi"
