#!/usr/bin/env bash
# Checks that PROGRAM (a packaged quorvale-decrypt) restores a file: in the new folder WORK it
# writes 768 bytes XORed with a key as sample.bin.zonk, decrypts it with that key and compares.
# Leaves the files in WORK (the packages' check then asks the file type of sample.bin.zonk).
#   check_restores.sh PROGRAM WORK
set -euo pipefail
program="$1"
work="$2"
mkdir -p "$work"
python3 - "$work" <<'PY'
import os, sys
key = bytes.fromhex("5A17C3E9046BD28F")
data = bytes(range(256)) * 3
open(os.path.join(sys.argv[1], "original.bin"), "wb").write(data)
open(os.path.join(sys.argv[1], "sample.bin.zonk"), "wb").write(bytes(b ^ key[i % 8] for i, b in enumerate(data)))
PY
"$program" --key 5a17c3e9046bd28f "$work" >"$work/log.txt" 2>"$work/errors.txt" || {
  echo "package check failed: $program failed: $(cat "$work/errors.txt")" >&2
  exit 1
}
cmp -s "$work/original.bin" "$work/sample.bin" || {
  echo "package check failed: $program did not restore the file" >&2
  exit 1
}
