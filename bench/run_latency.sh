#!/usr/bin/env bash
# Many small files over a file system with latency: quorvale-decrypt with one worker, with the
# number it chooses itself, and `xargs -P N` + `cp` with as many workers, over the same files,
# all through bench/latency_fs.c (a FUSE passthrough that waits DELAY_US in every operation, as a
# share over a LAN does, serving concurrent operations at once). Ratios are what counts.
#
# Usage: bench/run_latency.sh [FILES] [JOBS] [DELAY_US] [ROUNDS]   (defaults 10000 16 1000 3)
#   JOBS: the workers of the xargs row, and of an extra `--jobs JOBS` row when it differs from
#   the default. The program gives an unlisted FUSE file system (latency_fs is one) 16 workers.
# Needs libfuse3-dev, fuse3, bc and /dev/fuse; writes only under $QD_BENCH_DIR (/tmp/quorvale-latency).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
FILES=${1:-10000}
JOBS=${2:-16}
DELAY=${3:-1000}
ROUNDS=${4:-3}
DEFAULT_JOBS=16  # DefaultJobsFor(Unknown) in run/file_pool.cpp
WORK=${QD_BENCH_DIR:-/tmp/quorvale-latency}
KEY=${QD_BENCH_KEY:-0123456789ABCDEF}
BIN=${QD_BENCH_BIN:-$ROOT/build-bench/app/quorvale-decrypt}
[[ -x $BIN ]] || { echo "run_latency.sh: $BIN missing (bench/run.sh builds it)" >&2; exit 1; }

mkdir -p "$WORK"
gcc -O2 -Wall -o "$WORK/latency_fs" "$HERE/latency_fs.c" $(pkg-config --cflags --libs fuse3)
if ! grep -qx "$FILES" "$WORK/source.complete" 2>/dev/null; then
  rm -rf "$WORK/source" && mkdir -p "$WORK/source"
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
  echo "$FILES" >"$WORK/source.complete"
fi
mkdir -p "$WORK/mount"

"$WORK/latency_fs" "$WORK/source" "$WORK/mount" "$DELAY" -f 2>"$WORK/latency_fs.log" &
FS=$!
trap 'fusermount3 -u "$WORK/mount" 2>/dev/null || true; wait $FS 2>/dev/null || true' EXIT
for _ in $(seq 50); do mountpoint -q "$WORK/mount" && break; sleep 0.1; done

# Every row starts from the encrypted files alone: what an earlier run wrote is removed (on the
# source, so the removal pays no delay).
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
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "files: $FILES of 1-8 KiB in folders of 100, delay: $DELAY us per operation, rounds: $ROUNDS"
RESULTS=$WORK/times.txt
: >"$RESULTS"
for ((r = 1; r <= ROUNDS; r++)); do
  measure one "$BIN --key $KEY --jobs 1 $WORK/mount" | tee -a "$RESULTS"
  measure default "$BIN --key $KEY $WORK/mount" | tee -a "$RESULTS"
  if [[ $JOBS != "$DEFAULT_JOBS" ]]; then
    measure jobs "$BIN --key $KEY --jobs $JOBS $WORK/mount" | tee -a "$RESULTS"
  fi
  measure xargs "find $WORK/mount -name '*.zonk' -print0 | xargs -0 -P $JOBS -I{} cp {} {}.copy" | tee -a "$RESULTS"
done
clean
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$RESULTS" "$JOBS" "$DEFAULT_JOBS" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, seconds = line.split()
    times.setdefault(name, []).append(float(seconds))
jobs, default_jobs = sys.argv[2], sys.argv[3]
m = {k: statistics.median(v) for k, v in times.items()}
rows = [("one", "--jobs 1"), ("default", f"default ({default_jobs} workers)"), ("jobs", f"--jobs {jobs}"),
        ("xargs", f"xargs -P {jobs} + cp")]
print(f"{'row':<24} {'median s':>9} {'one / row':>10}")
for key, label in rows:
    if key in m:
        print(f"{label:<24} {m[key]:>9.2f} {m['one'] / m[key]:>10.2f}")
print(f"one / default = {m['one'] / m['default']:.2f} (goal >= 6)")
same = "jobs" if "jobs" in m else "default"  # the row with as many workers as xargs
print(f"{same} / xargs+cp with {jobs} workers = {m[same] / m['xargs']:.2f} (goal <= 1.3)")
PY
