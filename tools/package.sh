#!/usr/bin/env bash
# Builds and checks the Linux packages:
#   quorvale-decrypt_VERSION_ARCH.deb       the command line (needs the C and C++ libraries, zlib)
#   quorvale-decrypt-gui_VERSION_ARCH.deb   the window, its launcher and the type of .zonk files
#   quorvale-decrypt-VERSION-linux-ARCH.tar.gz   the command line linked statically, for servers
#                                                whose system is older than this build machine's
# The .deb files come from one build the Debian way (tools/packaging/build_debs.sh, in build-deb/),
# the archive from its own static build (tools/packaging/build_tarball.sh, in build-tarball/).
# Checks what each holds and says, lintian -I --pedantic (no error or warning, and every other
# tag explained in packaging/debian/lintian-tags.txt), the manual pages, then installs the
# packages (apt-get, with sudo when not root), checks the installed programs, launcher and file
# type, and removes them again. Prints the packages' paths last.
#   QD_BUILD_GUI=OFF   the command line's package alone
#   QD_JOBS=N          parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

tools/setup.sh
# debhelper builds, lintian judges; the rest checks the installed files.
tools/install_packages.sh dpkg-dev debhelper lintian binutils file man-db desktop-file-utils \
  shared-mime-info libglib2.0-bin xdg-utils
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here

gui="${QD_BUILD_GUI:-ON}"
version="$(tools/packaging/project_version.sh)"
arch="$(dpkg --print-architecture)"
tools/packaging/build_debs.sh build-deb >/dev/null
tools/packaging/build_tarball.sh build-tarball >/dev/null
cli_deb="build-deb/quorvale-decrypt_${version}_$arch.deb"
gui_deb="build-deb/quorvale-decrypt-gui_${version}_$arch.deb"
tarball="build-tarball/quorvale-decrypt-$version-linux-$(uname -m).tar.gz"
debs=("$cli_deb")
[ "$gui" = OFF ] || debs+=("$gui_deb")
built=("${debs[@]}" "$tarball")
for file in "${built[@]}"; do [ -f "$file" ] || { echo "package check failed: $file was not built" >&2; exit 1; }; done
echo "Built ${built[*]}"

fail() {
  echo "package check failed: $*" >&2
  exit 1
}

# --- lintian ----------------------------------------------------------------------------------
# Errors and warnings fail; every other tag it shows must be explained in packaging/. Its note on
# standard error that it runs as root is no tag.
lintian_status=0
lintian_out="$(lintian -I --pedantic --fail-on error,warning --tag-display-limit 0 "${debs[@]}" 2>/dev/null)" \
  || lintian_status=$?
echo "lintian -I --pedantic:"
if [ -n "$lintian_out" ]; then sed 's/^/  /' <<<"$lintian_out"; else echo "  (no tags)"; fi
[ "$lintian_status" -le 1 ] || fail "lintian could not check the packages (exit $lintian_status)"
[ "$lintian_status" -eq 0 ] && ! grep -q '^[EW]: ' <<<"$lintian_out" || fail "lintian reports errors or warnings (above)"
! grep -v '^[A-Z]: ' <<<"$lintian_out" | grep -q . || fail "lintian printed something that is not a tag (above)"
while read -r line; do
  [ -n "$line" ] || continue
  tag="$(awk '{ print $3 }' <<<"$line")"
  grep -q "^$tag:" packaging/debian/lintian-tags.txt || fail "lintian tag $tag is not explained in packaging/debian/lintian-tags.txt"
done <<<"$lintian_out"

# --- What each package says and holds -----------------------------------------------------------
field() { dpkg-deb --field "$1" "$2"; }
package_names() { field "$1" Depends | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | grep -v '^$' | sort -u; }
for deb in "${debs[@]}"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: version $(field "$deb" Version), not $version"
  [ "$(field "$deb" Section)" = utils ] || fail "$deb: section $(field "$deb" Section)"
  [ -n "$(field "$deb" Maintainer)" ] || fail "$deb: no maintainer"
  # dpkg's file triggers (shared-mime-info, desktop-file-utils, the icon cache, man-db) take care
  # of the new files: no package carries scripts of its own.
  control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
  [ "$control" = "control md5sums " ] || fail "$deb: control archive holds: $control"
  dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$2 != "root/root" { bad = 1 } END { exit bad }' \
    || fail "$deb: files not owned by root"
done
# The command line on a server pulls in no toolkit: nothing beyond the C and C++ libraries and zlib.
cli_needs="$(package_names "$cli_deb" | tr '\n' ' ')"
[ "$cli_needs" = "libc6 libgcc-s1 libstdc++6 zlib1g " ] || fail "the command line's package depends on: $cli_needs"
if [ "$gui" != OFF ]; then
  gui_needs="$(package_names "$gui_deb")"
  grep -qx 'libqt6widgets6' <<<"$gui_needs" || fail "the window's package does not depend on Qt Widgets"
  # The window restores files itself; it needs nothing of the command line's package.
  ! grep -qx 'quorvale-decrypt' <<<"$gui_needs" || fail "the window's package depends on the command line's"
fi

holds() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort; }
cli_files=(
  /usr/bin/quorvale-decrypt
  /usr/share/doc/quorvale-decrypt/changelog.gz
  /usr/share/doc/quorvale-decrypt/copyright
  /usr/share/man/man1/quorvale-decrypt.1.gz
)
gui_files=(
  /usr/bin/decrypt_Quorvale
  /usr/share/applications/decrypt_Quorvale.desktop
  /usr/share/doc/quorvale-decrypt-gui/changelog.gz
  /usr/share/doc/quorvale-decrypt-gui/copyright
  /usr/share/icons/hicolor/256x256/apps/decrypt_Quorvale.png
  /usr/share/man/man1/decrypt_Quorvale.1.gz
  /usr/share/mime/packages/quorvale-decrypt.xml
)
check_holds() {
  local deb="$1" want
  shift
  want="$(printf '%s\n' "$@" | sort)"
  [ "$(holds "$deb")" = "$want" ] || fail "$deb: files differ from the expected ones:
$(diff <(echo "$want") <(holds "$deb") || true)"
}
check_holds "$cli_deb" "${cli_files[@]}"
[ "$gui" = OFF ] || check_holds "$gui_deb" "${gui_files[@]}"

# --- The files themselves, before anything is installed -------------------------------------
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
python3 tools/packaging/check_man_page.py "$unpacked/usr/bin/quorvale-decrypt" \
  "$unpacked/usr/share/man/man1/quorvale-decrypt.1.gz"
python3 tools/packaging/check_man_footer.py "$unpacked"/usr/share/man/man1/*.1.gz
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
  mkdir -p "$unpacked/mime-check/packages"
  cp "$unpacked/usr/share/mime/packages/quorvale-decrypt.xml" "$unpacked/mime-check/packages/"
  # It also notes that the folder is not searched, and exits 0 even for a file it cannot read.
  mime_notes="$(update-mime-database "$unpacked/mime-check" 2>&1)"
  ! grep -Eqi 'fail|error|warn|unknown' <<<"$mime_notes" || fail "update-mime-database: $mime_notes"
  grep -qx 'application/x-quorvale-encrypted:\*\.zonk' "$unpacked/mime-check/globs" || fail "no glob *.zonk"
fi

# --- The archive for servers ------------------------------------------------------------------
tools/packaging/check_tarball.sh "$tarball" "$version"

# --- Installed ------------------------------------------------------------------------------
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for package in quorvale-decrypt quorvale-decrypt-gui; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    fail "$package is installed already; remove it before checking a new package"
  fi
done
apt() { DEBIAN_FRONTEND=noninteractive $sudo apt-get "$@" -y -qq >/dev/null; }
# dpkg, not apt-get: apt knows a package installed from a file only while it is installed, and
# refuses the whole command for a name it cannot find.
remove() { $sudo dpkg --purge quorvale-decrypt-gui quorvale-decrypt >/dev/null 2>&1 || true; }
trap 'remove; rm -rf "$unpacked"' EXIT

# The command line alone first, as on a server.
apt install --no-install-recommends "$root/$cli_deb"
for file in "${cli_files[@]}"; do [ -f "$file" ] || fail "$file was not installed"; done
[ "$(command -v quorvale-decrypt)" = /usr/bin/quorvale-decrypt ] || fail "quorvale-decrypt is not on PATH"
quorvale-decrypt --help | grep -q '^Usage: quorvale-decrypt' || fail "quorvale-decrypt --help"
[ "$(quorvale-decrypt --version)" = "Tervane Decrypter for Quorvale $version" ] \
  || fail "quorvale-decrypt --version says $(quorvale-decrypt --version)"
python3 tools/packaging/check_man_page.py /usr/bin/quorvale-decrypt /usr/share/man/man1/quorvale-decrypt.1.gz
MANWIDTH=80 man quorvale-decrypt 2>/dev/null | grep -q 'quorvale-decrypt - restore files' \
  || fail "man quorvale-decrypt does not find the installed page"
work="$unpacked/run"
tools/packaging/check_restores.sh quorvale-decrypt "$work"

if [ "$gui" != OFF ]; then
  apt install --no-install-recommends "$root/$gui_deb"
  for file in "${gui_files[@]}"; do [ -f "$file" ] || fail "$file was not installed"; done
  # The type is known once shared-mime-info's trigger has run, and the launcher is offered for it.
  [ -f /usr/share/mime/application/x-quorvale-encrypted.xml ] || fail "the mime database lacks the type"
  type="$(gio info -a standard::content-type "$work/sample.bin.zonk" | sed -n 's/^ *standard::content-type: //p')"
  [ "$type" = application/x-quorvale-encrypted ] || fail "a .zonk file is of type '$type'"
  grep -q '^application/x-quorvale-encrypted=.*decrypt_Quorvale\.desktop' /usr/share/applications/mimeinfo.cache \
    || fail "desktop-file-utils' cache does not offer the launcher for the type"
  [ "$(xdg-mime query default application/x-quorvale-encrypted)" = decrypt_Quorvale.desktop ] \
    || fail "xdg-mime offers no launcher for the type"
  # Each package goes on its own: the window without the command line, and the other way round.
  $sudo dpkg --purge quorvale-decrypt >/dev/null
  [ -x /usr/bin/decrypt_Quorvale ] || fail "removing the command line took the window with it"
fi

remove
trap 'rm -rf "$unpacked"' EXIT
for file in "${cli_files[@]}" "${gui_files[@]}"; do
  [ ! -e "$file" ] || fail "$file is still there after removal"
done
[ ! -e /usr/share/mime/application/x-quorvale-encrypted.xml ] || fail "the type outlives the package"
echo "Packages OK: ${built[*]}"
