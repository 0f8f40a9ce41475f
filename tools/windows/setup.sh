#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need (Debian 12), beside what
# tools/setup.sh installs. Does nothing when all is there.
set -euo pipefail

packages=(cmake ninja-build python3 g++-mingw-w64-x86-64-posix googletest wine wine64 libz-mingw-w64-dev)
packages+=(dpkg-dev wixl msitools)  # the changelog's date for every time stamp; the installer (.msi)
"$(dirname "$0")/../install_packages.sh" "${packages[@]}"
