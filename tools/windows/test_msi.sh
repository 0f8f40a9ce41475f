#!/usr/bin/env bash
# Tests the Windows installer under Wine, in a Wine prefix of its own (a clean machine): installs it
# silently (msiexec /i ... /qn), first with the defaults, then with the command line on PATH
# (ADDLOCAL=ALL); checks that Program Files holds exactly the .zip's files, that the installed
# programs run and say the installer's version, the Start menu entry for the window (when the
# package has the window) and the PATH entry; then uninstalls (msiexec /x ... /qn) and checks that
# nothing is left: no folder, no entry, no PATH entry, no registered product.
#   tools/windows/test_msi.sh MSI ZIP
set -euo pipefail
cd "$(dirname "$0")/../.."
msi="$(realpath "$1")"
zip_file="$(realpath "$2")"
tools/install_packages.sh unzip
version="$(tools/packaging/project_version.sh)"
start=$SECONDS

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "test_msi.sh: $*" >&2
  exit 1
}
wineboot -i >/dev/null 2>&1
unzip -q "$zip_file" -d "$work/zip"
installed="$WINEPREFIX/drive_c/Program Files/Tervane Decrypter for Quorvale"
# A per-machine install (ALLUSERS=1) puts the entry in the common Start menu on Windows; Wine's
# msi resolves ProgramMenuFolder to the installing user's Start menu whatever ALLUSERS says. Either
# place counts, and uninstalling must clear both.
shortcuts=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tervane Decrypter for Quorvale.lnk"
  "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tervane Decrypter for Quorvale.lnk")
shortcut_found() { for s in "${shortcuts[@]}"; do [ ! -f "$s" ] || { echo "$s"; return 0; }; done; return 1; }
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() { wine reg query "$environment" /v PATH 2>/dev/null | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'; }
# [INSTALLDIR] ends with a backslash.
on_path() { system_path | tr ';' '\n' | grep -Eqix 'C:\\Program Files\\Tervane Decrypter for Quorvale\\?'; }
msiexec() {
  wine msiexec "$@" >/dev/null 2>&1 || fail "msiexec $* ended with $?"
  wineserver -w
}
path_before="$(system_path)"

for features in default ADDLOCAL=ALL; do
  if [ "$features" = default ]; then msiexec /i "$msi" /qn; else msiexec /i "$msi" /qn ADDLOCAL=ALL; fi
  [ -d "$installed" ] || fail "$features: nothing under Program Files"
  held="$(cd "$installed" && find . -type f | sort)"
  want="$(cd "$work/zip" && find . -type f | sort)"
  [ "$held" = "$want" ] || fail "$features: the installed files differ from the .zip's:
$(diff <(echo "$want") <(echo "$held") || true)"
  said="$(wine "$installed/quorvale-decrypt.exe" --version | tr -d '\r')"
  [ "$said" = "Tervane Decrypter for Quorvale $version" ] || fail "$features: the installed quorvale-decrypt.exe says $said"
  if [ -f "$installed/decrypt_Quorvale.exe" ]; then
    shortcut="$(shortcut_found)" || fail "$features: no Start menu entry for the window"
    # The entry starts the installed window: its target path is in the link as text.
    strings -a "$shortcut" | grep -Fqx 'C:\Program Files\Tervane Decrypter for Quorvale\decrypt_Quorvale.exe' \
      || fail "$features: the Start menu entry does not start the installed window"
  else
    echo "test_msi.sh: this package holds no window, so there is no Start menu entry to check"
  fi
  if [ "$features" = default ]; then
    ! on_path || fail "the default install put the command line on PATH"
  else
    on_path || fail "ADDLOCAL=ALL did not put the command line on PATH: $(system_path)"
    # A new process finds it by name.
    said="$(wine cmd /c quorvale-decrypt.exe --version | tr -d '\r')"
    [ "$said" = "Tervane Decrypter for Quorvale $version" ] || fail "quorvale-decrypt.exe from PATH says $said"
  fi

  msiexec /x "$msi" /qn
  [ ! -e "$installed" ] || fail "$features: left after uninstalling: $(cd "$installed" && find . | tr '\n' ' ')"
  ! shortcut_found >/dev/null || fail "$features: the Start menu entry is left after uninstalling"
  ! on_path || fail "$features: the PATH entry is left after uninstalling"
  # Wine's msi leaves the separator it appended with the entry (PATH ends in ";"): an empty
  # element, which finds nothing; anything more is a fault.
  [ "$(system_path | sed 's/;*$//')" = "${path_before%%;}" ] \
    || fail "$features: PATH is '$(system_path)', not '$path_before' as before"
  ! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | grep -q 'Tervane' \
    || fail "$features: the product is still registered after uninstalling"
done
echo "test_msi.sh: $(basename "$msi") installed, ran and uninstalled cleanly under Wine, with and without PATH" \
  "($((SECONDS - start)) s)"
