#!/usr/bin/env bash
# Installs what building and testing need (Debian 12). Does nothing when all is there.
# The tools on the last line of the list write the real files the signature tests check (about 140
# packages with their dependencies, some 2 minutes to install).
set -euo pipefail

packages=(cmake ninja-build g++ python3 libgtest-dev libgmock-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev
          libx11-dev xvfb xauth xdotool x11-utils
          file sqlite3 imagemagick ffmpeg p7zip-full libgsf-bin msitools qpdf)
packages+=(fonts-wine)  # a free Tahoma with the metrics the window is laid out in (ui/window_font.h)
"$(dirname "$0")/install_packages.sh" "${packages[@]}"
