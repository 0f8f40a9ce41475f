#!/usr/bin/env bash
# The window's benchmark row: one headless run from the window (offscreen platform, the real
# start-up and Decrypt click) over a tree, against quorvale-decrypt over the same tree, in the
# same session. Decrypted outputs are removed (and written back) before every run, so each run
# does the same work.
#
# Two ratios against the command line's whole process (start to exit): the window's run, from
# the Decrypt click to the unlocked window (what the user waits for; target <= 1.2), and the
# window's whole process, which adds the toolkit's start-up the user has behind them before
# choosing any folder (shown, no target).
#
# Usage: bench/gui_run.sh TREE KEY
# Environment: QD_GUI_BENCH_RUNS (5 timed runs of each, alternating), QD_GUI_BENCH_BUILD
# (build folder, default build-bench-gui).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
TREE=$(realpath "${1:?usage: gui_run.sh TREE KEY}")
KEY=${2:?usage: gui_run.sh TREE KEY}
RUNS=${QD_GUI_BENCH_RUNS:-5}
BUILD=${QD_GUI_BENCH_BUILD:-$ROOT/build-bench-gui}

if [[ ! -x $BUILD/qd_gui_bench || ! -x $BUILD/quorvale/app/quorvale-decrypt ]]; then
  echo "== building the window benchmark in $BUILD"
  cmake -S "$HERE/gui" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$BUILD" qd_gui_bench quorvale-decrypt >/dev/null
fi
GUI=$BUILD/qd_gui_bench
CLI=$BUILD/quorvale/app/quorvale-decrypt

remove_outputs() {
  find "$TREE" -type f -name '*.zonk' -print0 | sed -z 's/\.zonk$//' | xargs -0 -r rm -f
  find "$TREE" -type f -name '.*.part' -delete
  sync
}

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

zonk_count=$(find "$TREE" -type f -name '*.zonk' | wc -l)
echo "== $TREE: $zonk_count encrypted files; $RUNS runs of each"

# One warm-up of each, so both meet a warm page cache.
remove_outputs; "$CLI" --key "$KEY" "$TREE" >/dev/null 2>&1
remove_outputs; QT_QPA_PLATFORM=offscreen "$GUI" "$KEY" "$TREE" >/dev/null

cli_times=() gui_times=() run_times=()
for ((run = 1; run <= RUNS; run++)); do
  remove_outputs
  start=$(now); "$CLI" --key "$KEY" "$TREE" >/dev/null 2>&1; end=$(now)
  cli_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
  remove_outputs
  # Process start to exit, like the CLI figure; the driver's own line gives the run alone.
  start=$(now); line=$(QT_QPA_PLATFORM=offscreen "$GUI" "$KEY" "$TREE"); end=$(now)
  gui_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
  run_times+=("$(sed -n 's/^seconds=\([0-9.]*\) .*/\1/p' <<<"$line")")
  echo "   run $run: cli ${cli_times[-1]} s, window ${gui_times[-1]} s ($line)"
done
remove_outputs

# The toolkit's share: the window's whole process over an empty folder.
empty=$(mktemp -d)
empty_times=()
for ((run = 1; run <= RUNS; run++)); do
  start=$(now); QT_QPA_PLATFORM=offscreen "$GUI" "$KEY" "$empty" >/dev/null; end=$(now)
  empty_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
done
rmdir "$empty"
echo "   the window's process over an empty folder: $(printf '%s\n' "${empty_times[@]}" | median) s (median)"

cli=$(printf '%s\n' "${cli_times[@]}" | median)
gui=$(printf '%s\n' "${gui_times[@]}" | median)
run=$(printf '%s\n' "${run_times[@]}" | median)
ratio=$(awk -v g="$run" -v c="$cli" 'BEGIN { printf "%.3f", g / c }')
whole=$(awk -v g="$gui" -v c="$cli" 'BEGIN { printf "%.3f", g / c }')
printf '| window run (click to unlocked window) | %d files | cli %.3f s | window %.3f s | ratio %.2f (target <= 1.2) |\n' \
  "$zonk_count" "$cli" "$run" "$ratio"
printf '| window process (start to exit, info) | %d files | cli %.3f s | window %.3f s | ratio %.2f |\n' \
  "$zonk_count" "$cli" "$gui" "$whole"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' && echo "target met" || { echo "target missed"; exit 1; }
