#!/usr/bin/env bash
# Builds both Windows programs, decrypt_Quorvale.exe and quorvale-decrypt.exe, and the tests, in
# build-windows/ with mingw-w64: sets up what is missing, builds Qt for Windows once (cached, see
# tools/windows/build-qt.sh), then configures the `windows` preset with the window on.
#   QD_WINDOWS_GUI=OFF   the command line and its tests only (no Qt needed)
#   QD_BUILD_TESTS=OFF   the programs alone
#   QD_JOBS=N            parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/setup.sh            # the signature samples' generators run on the host
tools/windows/setup.sh
settings=(-DQD_BUILD_GUI=OFF)
# Configuring only, no Qt is built, so there is no window to configure: Qt's own configure step
# (tools/windows/build-qt.sh --configure-only) is that check.
if [ "${QD_WINDOWS_GUI:-ON}" != "OFF" ] && [ -z "${QD_CONFIGURE_ONLY:-}" ]; then
  qt_prefix="$(tools/windows/build-qt.sh | tail -n 1)"
  settings=(-DQD_BUILD_GUI=ON -DQD_QT_PREFIX="$qt_prefix")
fi
# The time Qt's resource compiler writes into the window's pictures: the changelog's, not now.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)"
export SOURCE_DATE_EPOCH
cmake --preset windows "${settings[@]}" -DQD_BUILD_TESTS="${QD_BUILD_TESTS:-ON}" >/dev/null
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
cmake --build build-windows -j "${QD_JOBS:-$(nproc)}"
