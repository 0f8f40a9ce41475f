#!/usr/bin/env bash
# Builds the Linux package (.deb) from the Release build (build-release/, the folder
# `QD_BUILD_TYPE=Release tools/test.sh` uses, so after that leg nothing is compiled again), checks
# what it holds, installs it (apt-get, with sudo when not root), checks the installed programs,
# manual pages, launcher and file type, and removes it again. Prints the package's path last.
#   QD_BUILD_GUI=OFF   package the command line alone (build-release-nogui/)
#   QD_JOBS=N          parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

tools/setup.sh
# dpkg-shlibdeps (dpkg-dev) finds the dependencies; the rest checks the installed files.
tools/install_packages.sh dpkg-dev man-db desktop-file-utils shared-mime-info libglib2.0-bin xdg-utils

gui="${QD_BUILD_GUI:-ON}"
build_dir="build-release"
[ "$gui" != OFF ] || build_dir+="-nogui"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQD_SANITIZE= -DQD_BUILD_GUI="$gui" >/dev/null
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
cmake --build "$build_dir" -j "${QD_JOBS:-$(nproc)}"
rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G DEB -B "$root/$build_dir/packages" >/dev/null)
deb="$(ls "$build_dir"/packages/*.deb)"
echo "Built $deb"

fail() {
  echo "package check failed: $*" >&2
  exit 1
}

# --- What the package says and holds --------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quorvale-decrypt ] || fail "package name $(field Package)"
# The one version is CMake's project version; the package must carry it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build_dir/CMakeCache.txt"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ "$(field Section)" = utils ] || fail "section $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
depends="$(field Depends)"
grep -q 'libc6' <<<"$depends" || fail "dependencies without libc6: $depends"
if [ "$gui" != OFF ]; then
  grep -q 'libqt6widgets6' <<<"$depends" || fail "dependencies without Qt Widgets: $depends"
else
  ! grep -qi 'qt6' <<<"$depends" || fail "the command line alone depends on Qt: $depends"
fi
# dpkg's file triggers of shared-mime-info, desktop-file-utils, the icon cache and man-db take
# care of the new files; the package must carry no scripts of its own.
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
[ "$control" = "control md5sums " ] || fail "control archive holds: $control"

expected=(
  /usr/bin/quorvale-decrypt
  /usr/share/doc/quorvale-decrypt/copyright
  /usr/share/man/man1/quorvale-decrypt.1.gz
  /usr/share/mime/packages/quorvale-decrypt.xml
)
if [ "$gui" != OFF ]; then
  expected+=(
    /usr/bin/decrypt_Quorvale
    /usr/share/applications/decrypt_Quorvale.desktop
    /usr/share/icons/hicolor/256x256/apps/decrypt_Quorvale.png
    /usr/share/man/man1/decrypt_Quorvale.1.gz
  )
fi
held="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort)"
want="$(printf '%s\n' "${expected[@]}" | sort)"
[ "$held" = "$want" ] || fail "files differ from the expected ones:
$(diff <(echo "$want") <(echo "$held") || true)"
dpkg-deb --fsys-tarfile "$deb" | tar -tv | grep -v '^d' | awk '$2 != "root/root" { bad = 1 } END { exit bad }' \
  || fail "files not owned by root"

# --- The files themselves, before anything is installed -------------------------------------
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
python3 tools/packaging/check_man_page.py "$unpacked/usr/bin/quorvale-decrypt" \
  "$unpacked/usr/share/man/man1/quorvale-decrypt.1.gz"
if [ "$gui" != OFF ]; then
  [ -z "$(LC_ALL=C.UTF-8 man --warnings -l "$unpacked/usr/share/man/man1/decrypt_Quorvale.1.gz" 2>&1 >/dev/null)" ] \
    || fail "man warns about decrypt_Quorvale.1"
  desktop_file="$unpacked/usr/share/applications/decrypt_Quorvale.desktop"
  # Hints are advice on categories; errors and warnings are faults.
  problems="$(desktop-file-validate "$desktop_file" | grep -v ': hint: ' || true)"
  [ -z "$problems" ] || fail "desktop-file-validate: $problems"
  # Opening files with the launcher must hand them all over, as a drop onto it does.
  grep -qx 'Exec=decrypt_Quorvale %F' "$desktop_file" || fail "the launcher's Exec does not pass %F"
  grep -qx 'MimeType=application/x-quorvale-encrypted;' "$desktop_file" || fail "the launcher declares no type"
fi
mkdir -p "$unpacked/mime-check/packages"
cp "$unpacked/usr/share/mime/packages/quorvale-decrypt.xml" "$unpacked/mime-check/packages/"
# It also notes that the folder is not searched, and exits 0 even for a file it cannot read.
mime_notes="$(update-mime-database "$unpacked/mime-check" 2>&1)"
! grep -Eqi 'fail|error|warn|unknown' <<<"$mime_notes" || fail "update-mime-database: $mime_notes"
grep -qx 'application/x-quorvale-encrypted:\*\.zonk' "$unpacked/mime-check/globs" || fail "no glob *.zonk"

# --- Installed ------------------------------------------------------------------------------
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if dpkg-query -W -f='${Status}' quorvale-decrypt 2>/dev/null | grep -q "install ok installed"; then
  fail "quorvale-decrypt is installed already; remove it before checking a new package"
fi
remove() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq quorvale-decrypt >/dev/null
}
trap 'remove; rm -rf "$unpacked"' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$root/$deb" >/dev/null

for file in "${expected[@]}"; do
  [ -f "$file" ] || fail "$file was not installed"
done
[ "$(command -v quorvale-decrypt)" = /usr/bin/quorvale-decrypt ] || fail "quorvale-decrypt is not on PATH"
quorvale-decrypt --help | grep -q '^Usage: quorvale-decrypt' || fail "quorvale-decrypt --help"
[ "$(quorvale-decrypt --version)" = "Tervane Decrypter for Quorvale $(field Version)" ] \
  || fail "quorvale-decrypt --version says $(quorvale-decrypt --version)"
python3 tools/packaging/check_man_page.py /usr/bin/quorvale-decrypt /usr/share/man/man1/quorvale-decrypt.1.gz
zcat /usr/share/man/man1/quorvale-decrypt.1.gz | grep -q '^\.SH EXIT STATUS' || fail "zcat of the manual page"
MANWIDTH=80 man quorvale-decrypt 2>/dev/null | grep -q 'quorvale-decrypt - restore files' \
  || fail "man quorvale-decrypt does not find the installed page"

# The installed program restores a file: 640 bytes XORed with a key, decrypted with that key.
work="$unpacked/run"
mkdir -p "$work"
python3 - "$work" <<'PY'
import os, sys
key = bytes.fromhex("5A17C3E9046BD28F")
data = bytes(range(256)) * 3
open(os.path.join(sys.argv[1], "sample.bin"), "wb").write(data)
open(os.path.join(sys.argv[1], "sample.bin.zonk"), "wb").write(bytes(b ^ key[i % 8] for i, b in enumerate(data)))
PY
mv "$work/sample.bin" "$work/original.bin"
quorvale-decrypt --key 5a17c3e9046bd28f "$work" >"$work/log.txt" 2>"$work/errors.txt" \
  || fail "the installed quorvale-decrypt failed: $(cat "$work/errors.txt")"
cmp -s "$work/original.bin" "$work/sample.bin" || fail "the installed quorvale-decrypt did not restore the file"

# The type is known once shared-mime-info's trigger has run, and the launcher is offered for it.
[ -f /usr/share/mime/application/x-quorvale-encrypted.xml ] || fail "the mime database lacks the type"
type="$(gio info -a standard::content-type "$work/sample.bin.zonk" | sed -n 's/^ *standard::content-type: //p')"
[ "$type" = application/x-quorvale-encrypted ] || fail "a .zonk file is of type '$type'"
if [ "$gui" != OFF ]; then
  grep -q '^application/x-quorvale-encrypted=.*decrypt_Quorvale\.desktop' /usr/share/applications/mimeinfo.cache \
    || fail "desktop-file-utils' cache does not offer the launcher for the type"
  [ "$(xdg-mime query default application/x-quorvale-encrypted)" = decrypt_Quorvale.desktop ] \
    || fail "xdg-mime offers no launcher for the type"
fi

remove
trap 'rm -rf "$unpacked"' EXIT
for file in "${expected[@]}"; do
  [ ! -e "$file" ] || fail "$file is still there after removal"
done
[ ! -e /usr/share/mime/application/x-quorvale-encrypted.xml ] || fail "the type outlives the package"
echo "Package OK: $deb"
