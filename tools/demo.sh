#!/usr/bin/env bash
# Quick start: sets up, builds the command-line program, makes the demo data in out/demo and
# decrypts it, then checks every restored file against its original.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
# The Release build folder of tools/test.sh (QD_BUILD_TYPE=Release), so neither undoes the other.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
cmake --build build-release --target quorvale-decrypt >/dev/null
python3 tools/make_demo.py out/demo

build-release/app/quorvale-decrypt --pair out/demo/pair/family-photo-list.txt.zonk out/demo/pair/family-photo-list.txt \
  --log out/demo/results-log.txt out/demo/tree

(cd out/demo/expected && find . -type f -print0) | while IFS= read -r -d '' file; do
  cmp -s "out/demo/expected/$file" "out/demo/tree/$file" || { echo "NOT RESTORED: $file" >&2; exit 1; }
done
echo "Demo OK: every encrypted file in out/demo/tree was restored; the log is out/demo/results-log.txt"
