#!/usr/bin/env bash
# Builds the command line and the toolkit-free tests for Windows (mingw-w64) in build-windows/
# and runs the tests under Wine, in a Wine prefix of that build folder.
#   QD_JOBS=N    parallel compile jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/setup.sh            # the signature samples' generators run on the host
tools/windows/setup.sh
cmake --preset windows >/dev/null
cmake --build build-windows -j "${QD_JOBS:-2}"
export WINEPREFIX="$PWD/build-windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A cold prefix takes a while to make; made once here, not inside the first test's time-out.
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
ctest --test-dir build-windows --output-on-failure -j2
