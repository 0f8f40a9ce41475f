#!/usr/bin/env bash
# Makes the Windows .zip, quorvale-decrypt-VERSION-windows-x64.zip, in OUT (default
# build-windows/packages, emptied first) from the cross build in build-windows/ (tools/windows/build.sh,
# run here; with QD_BUILD_TESTS=OFF the programs alone). Every time in it, and the programs' PE time
# stamps, are the date of the changelog's latest entry (SOURCE_DATE_EPOCH, which cpack and the
# linker read, also when cpack's install step links anew), as in the Linux packages, so the same
# sources give the same bytes. Prints the .zip's path last.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(realpath -m "${1:-build-windows/packages}")"
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)"
export SOURCE_DATE_EPOCH
tools/windows/build.sh
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
rm -rf "$out"
(cd build-windows && cpack -G ZIP -B "$out" >/dev/null)
ls "$out"/*.zip
