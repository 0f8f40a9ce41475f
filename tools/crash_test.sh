#!/usr/bin/env bash
# Power cuts and failing disks under real runs of the command line, on crash_fs (a FUSE file
# system that records what of every operation is on disk: tests/crash_fs/crash_fs.c):
#   1. each injected disk fault once (a bad sector, no space, over quota, a failed fsync, a failed
#      folder flush, a file gone before its opening, slow operations);
#   2. the crash points of faults found before, each cut where it struck;
#   3. a power cut after every operation of every run, under three models: strict (only what was
#      synced), prefix (any prefix of the pending folder operations reached the disk too) and
#      reorder (they reached it in any order: each one alone, and all but one).
# Prints per model: runs, crash points, states checked, states lost; the last line is
# "crash states: N checked, M lost". Exits non-zero when anything is lost or a fault is mishandled.
# Needs root and /dev/fuse, and fails (never skips) without them. About 2 minutes on 2 cores.
#   tools/crash_test.sh [faults] [points] [crash]   only those parts (default: all three; ctest
#                                                  runs the first two, so CI adds the third)
# Uses the Release build of tools/test.sh (build-release/), building only the command line and
# the file system when they are not built yet.
set -euo pipefail
cd "$(dirname "$0")/.."

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(faults points crash)
for part in "${parts[@]}"; do
  case "$part" in
    faults | points | crash) ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
tools/setup.sh
if [ ! -e /dev/fuse ]; then
  echo "crash_test.sh: /dev/fuse is missing (a chroot without /dev bind-mounted?): FUSE cannot be mounted, nothing was tested" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "crash_test.sh: mounting FUSE needs root: nothing was tested" >&2
  exit 1
fi
build_dir=build-release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQD_SANITIZE= >/dev/null
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0
cmake --build "$build_dir" -j "${QD_JOBS:-$(nproc)}" --target quorvale-decrypt crash_fs
work=$(mktemp -d /tmp/qd-crash.XXXXXX)
trap 'rm -rf "$work"' EXIT
explore=(python3 tests/crash_fs/explore.py --program "$build_dir/app/quorvale-decrypt"
         --fs "$build_dir/tests/crash_fs" --work "$work")
status=0
for part in "${parts[@]}"; do
  "${explore[@]}" "$part" || status=1
done
exit $status
