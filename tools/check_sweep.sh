#!/usr/bin/env bash
# Prints every file of this machine (under /usr/share and the system's Python packages, or the
# folders given) whose check with the right key would be a mismatch, or whose content is another
# known type than its name's (a PNG named .jpg): candidates for the fixed corpus of
# tests/real_files.cpp. It never fails; the corpus tests read only their fixed list.
# Needs a build (tools/test.sh) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target qd_check_sweep >/dev/null
build/tests/qd_check_sweep "$@" || true
