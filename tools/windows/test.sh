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
# Wine's settings come with the emulator of cmake/toolchain-mingw64.cmake (the build folder's prefix).
ctest --test-dir build-windows --output-on-failure -j2
