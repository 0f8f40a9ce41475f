#!/usr/bin/env bash
# Unpacks single files of Debian packages that cannot be installed for the tests (a package
# that would bring a database server and a web server with it) into
# /var/cache/quorvale-decrypt/package-files/PACKAGE/PATH, from the package as apt fetches and
# verifies it; a file already there is kept. The corpus tests read these by package and path
# (tests/real_files.h), never a file this project wrote.
set -euo pipefail

files=(
  # A JPEG named .png in the manual of a network grapher: a real mislabelled file.
  "cacti ./usr/share/doc/cacti/html/images/single-syslog-deployment.png"
)
target=/var/cache/quorvale-decrypt/package-files
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for entry in "${files[@]}"; do
  read -r package path <<<"$entry"
  [ -s "$target/$package/${path#./}" ] && continue
  work=$(mktemp -d)
  (cd "$work" && apt-get download -qq "$package" >/dev/null 2>&1) ||
    { $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq && (cd "$work" && apt-get download -qq "$package" >/dev/null); }
  $sudo mkdir -p "$target/$package"
  dpkg-deb --fsys-tarfile "$work"/"${package}"_*.deb | $sudo tar -x -C "$target/$package" "$path"
  rm -rf "$work"
  echo "Unpacked from $package: ${path#./}"
done
