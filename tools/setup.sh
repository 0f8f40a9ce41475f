#!/usr/bin/env bash
# Installs what building and testing need (Debian 12). Does nothing when all is there.
# The tools on the last line of the list write the real files the signature tests check (about 140
# packages with their dependencies, some 2 minutes to install).
set -euo pipefail

packages=(cmake ninja-build g++ python3 libgtest-dev libgmock-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev
          libx11-dev xvfb xauth xdotool x11-utils tmux
          file sqlite3 imagemagick ffmpeg p7zip-full libgsf-bin msitools qpdf)
packages+=(zlib1g-dev clang libclang-rt-dev)  # CRC-32 and inflate for the checks; libFuzzer for tools/fuzz.sh
# Real files no one here wrote, for the tests of the checks (tests/real_files.cpp): icons, manuals,
# Java archives, a Word template, sounds, the BMPs of the Free Pascal documentation, images of Tk,
# the search indexes of Java API manuals and an icon theme's archives (zip), and an antivirus'
# test archives (zip, with the compression methods zlib cannot inflate).
packages+=(adwaita-icon-theme python3-docx sound-theme-freedesktop fp-compiler tk8.6 bzip2-doc
          libtasn1-doc shared-mime-info
          junit4-doc libxerces2-java-doc libjsr166y-java-doc libreoffice-style-colibre clamav-testfiles
          libmaven3-core-java libmaven-resolver-java libguice-java libslf4j-java  # Maven's archives,
          # without Maven itself, which brings a Java runtime (200 MB) that no test runs
          python3-scipy  # SciPy's test sounds: WAV files of every kind, big-endian RIFX among them
          libreoffice-common  # office templates (.ott, .ots, .otp) and the gallery's GIFs
          live-manual-epub ubuntu-packaging-guide-epub  # EPUB books, first entry mimetype or not
          coreboot-utils-doc)  # photographs (JPEG) in a manual
# The corpus reads only these packages' files (the list in tests/real_files.cpp), never the rest of
# the machine.
packages+=(passwd)  # useradd and userdel: the accounts that tests run as root make for themselves
packages+=(fonts-wine)  # a free Tahoma with the metrics the window is laid out in (ui/window_font.h)
packages+=(python3-fonttools)  # its copy with the line metrics Windows reads (tools/gui/make_window_font.py)
packages+=(fuse3 libfuse3-dev pkgconf)  # the file system that loses power and fails on demand (tests/crash_fs)
"$(dirname "$0")/install_packages.sh" "${packages[@]}"
# Single real files of packages that would bring servers with them: unpacked, not installed.
"$(dirname "$0")/unpack_package_files.sh"
