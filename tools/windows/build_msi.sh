#!/usr/bin/env bash
# Makes the Windows installer quorvale-decrypt-VERSION-windows-x64.msi from the Windows .zip
# (tools/windows/package.sh) with wixl (Debian's msitools): the .zip's files under
# Program Files\Tervane Decrypter for Quorvale, a Start menu entry for the window when the .zip
# holds it, and an optional feature PATHFEATURE that puts the command line on the system PATH.
# wixl writes no Environment table, so the PATH entry and the two standard actions that apply and
# remove it are added to the database afterwards with msibuild. The version is the project's, as
# the .zip's name carries it. Prints the installer's path last.
#   tools/windows/build_msi.sh ZIP [OUT]   (OUT default: the .zip's folder)
set -euo pipefail
cd "$(dirname "$0")/../.."
zip_file="$(realpath "$1")"
out="$(realpath "${2:-$(dirname "$zip_file")}")"
tools/install_packages.sh wixl msitools unzip

version="$(tools/packaging/project_version.sh)"
name="quorvale-decrypt-$version-windows-x64"
[ "$(basename "$zip_file")" = "$name.zip" ] || { echo "build_msi.sh: $zip_file is not $name.zip" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work/files"
window=no
[ ! -f "$work/files/decrypt_Quorvale.exe" ] || window=yes

# The licences folder's files, one component each (wixl-heat names them by their paths, so the
# same files give the same names).
(cd "$work/files" && find licenses -type f | LC_ALL=C sort |
  wixl-heat -p licenses/ --directory-ref LicensesDir --var var.LicenseDir --component-group LicenseFiles) \
  >"$work/licenses.wxs"
# Its file dates are the .zip's (the archive's fixed time), so the same .zip gives the same .msi.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)}"
export SOURCE_DATE_EPOCH
# The product and package codes follow from the version: one version, one product (and the same
# bytes from the same files); a new version is a new product that replaces the old (MajorUpgrade).
code() { python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.NAMESPACE_URL, sys.argv[1])).upper())' "$1"; }
# wixl takes the files' paths relative to where it runs.
cp packaging/windows/quorvale-decrypt.wxs "$work/"
(cd "$work" && wixl -a x64 -D Version="$version" \
  -D ProductCode="$(code "https://www.tervane.example/quorvale-decrypt/$version")" \
  -D PackageCode="$(code "https://www.tervane.example/quorvale-decrypt/$version/package")" \
  -D SourceDir=files -D LicenseDir=files/licenses -D Win64=yes -D Window="$window" \
  -o "$name.msi" quorvale-decrypt.wxs licenses.wxs 2> >(grep -v 'builder.vala:.*unimplemented' >&2))

# The PATH entry: "=-*PATH" sets the system variable (*) at install and removes the entry (-) at
# uninstall; "[~];[INSTALLDIR]" appends the folder to what PATH holds.
printf 'Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\n%s\n' \
  $'CommandLineOnPath\t=-*PATH\t[~];[INSTALLDIR]\tOnPath' >"$work/Environment.idt"
msibuild "$work/$name.msi" -i "$work/Environment.idt"
msibuild "$work/$name.msi" -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)"
msibuild "$work/$name.msi" -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)"
mv "$work/$name.msi" "$out/$name.msi"
echo "$out/$name.msi"
