#!/usr/bin/env bash
# Many small files over a file system with latency: quorvale-decrypt with one worker, with N, and
# `xargs -P N` + `cp` over the same files, all through bench/latency_fs.c (a FUSE passthrough that
# waits DELAY_US in every operation, as a share over a LAN does). Ratios are what counts.
#
# Usage: bench/run_latency.sh [FILES] [JOBS] [DELAY_US] [ROUNDS]   (defaults 1000 8 1000 3)
# Needs libfuse3-dev, fuse3 and /dev/fuse; writes only under $QD_BENCH_DIR (/tmp/quorvale-latency).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
FILES=${1:-1000}
JOBS=${2:-8}
DELAY=${3:-1000}
ROUNDS=${4:-3}
WORK=${QD_BENCH_DIR:-/tmp/quorvale-latency}
KEY=${QD_BENCH_KEY:-0123456789ABCDEF}
BIN=${QD_BENCH_BIN:-$ROOT/build-bench/app/quorvale-decrypt}
[[ -x $BIN ]] || { echo "run_latency.sh: $BIN missing (bench/run.sh builds it)" >&2; exit 1; }

mkdir -p "$WORK"
gcc -O2 -o "$WORK/latency_fs" "$HERE/latency_fs.c" $(pkg-config --cflags --libs fuse3)
rm -rf "$WORK/source" && mkdir -p "$WORK/source" "$WORK/mount"
python3 - "$WORK/source" "$FILES" "$KEY" <<'PY'
import os, random, sys
root, count, key = sys.argv[1], int(sys.argv[2]), bytes.fromhex(sys.argv[3])
rng = random.Random(7)
for i in range(count):
    folder = os.path.join(root, f"d{i // 100:03d}")
    os.makedirs(folder, exist_ok=True)
    data = rng.randbytes(rng.randrange(1024, 8193))
    with open(os.path.join(folder, f"f{i:05d}.bin.zonk"), "wb") as f:
        f.write(bytes(b ^ key[j % 8] for j, b in enumerate(data)))
PY

"$WORK/latency_fs" "$WORK/source" "$WORK/mount" "$DELAY" -f &
FS=$!
trap 'fusermount3 -u "$WORK/mount" 2>/dev/null || true; wait $FS 2>/dev/null || true' EXIT
for _ in $(seq 50); do mountpoint -q "$WORK/mount" && break; sleep 0.1; done

clean() { find "$WORK/source" -type f ! -name '*.zonk' -delete; }
measure() {  # NAME COMMAND: prints seconds
  clean
  local start end
  start=$(date +%s.%N)
  bash -c "$2" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$1 $(echo "$end - $start" | bc)"
}
echo "processor: $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo), $(nproc) cores"
echo "files: $FILES of 1-8 KiB, delay: $DELAY us per operation, jobs: $JOBS, rounds: $ROUNDS"
RESULTS=$WORK/times.txt
: >"$RESULTS"
for ((r = 1; r <= ROUNDS; r++)); do
  measure one "$BIN --key $KEY --jobs 1 $WORK/mount" | tee -a "$RESULTS"
  measure pool "$BIN --key $KEY --jobs $JOBS $WORK/mount" | tee -a "$RESULTS"
  measure xargs "find $WORK/mount -name '*.zonk' -print0 | xargs -0 -P $JOBS -I{} cp {} {}.copy" | tee -a "$RESULTS"
done
clean
python3 - "$RESULTS" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, seconds = line.split()
    times.setdefault(name, []).append(float(seconds))
m = {k: statistics.median(v) for k, v in times.items()}
print(f"medians: one worker {m['one']:.2f} s, pool {m['pool']:.2f} s, xargs+cp {m['xargs']:.2f} s")
print(f"one / pool = {m['one'] / m['pool']:.2f} (goal >= 6); pool / xargs+cp = {m['pool'] / m['xargs']:.2f} (goal <= 1.3)")
PY
