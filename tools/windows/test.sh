#!/usr/bin/env bash
# Builds both Windows programs and the tests (tools/windows/build.sh) and runs the tests under
# Wine, in a Wine prefix of the build folder; with the window built, its end-to-end test too
# (under Xvfb).
#   QD_WINDOWS_GUI=OFF   the command line and its tests only
#   QD_JOBS=N            parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/windows/build.sh
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
# Wine's settings come with the emulator of cmake/toolchain-mingw64.cmake (the build folder's prefix).
ctest --test-dir build-windows --output-on-failure -j2
