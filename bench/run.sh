#!/usr/bin/env bash
# Benchmarks quorvale-decrypt against cat, find and cp -r; see bench/README.md.
#
# Usage: bench/run.sh [DATA_DIR]        (default DATA_DIR: /tmp/quorvale-bench)
#
# Environment knobs: QD_BENCH_KEY (default 0123456789ABCDEF), QD_BENCH_ROUNDS (5),
# QD_BENCH_RUNS (3 timed runs per command per round), QD_BENCH_WARMUP (2 per command per round),
# QD_BENCH_SCALE=1 (also the rows over 1,000,000 entries; their data, made once, takes minutes),
# QD_BENCH_CORES (0,1: the cores of the rows limited to two), QD_BENCH_BIN (the program measured),
# QD_BENCH_ONLY (row ids separated by
# spaces: only those rows, e.g. "real real1 real2 real12"; the memory and chunk rows need "memory").
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
DATA=$(realpath -m "${1:-/tmp/quorvale-bench}")
KEY=${QD_BENCH_KEY:-0123456789ABCDEF}
ROUNDS=${QD_BENCH_ROUNDS:-5}
RUNS=${QD_BENCH_RUNS:-3}
WARMUP=${QD_BENCH_WARMUP:-2}
BUILD=$ROOT/build-bench
BIN=${QD_BENCH_BIN:-$BUILD/app/quorvale-decrypt}  # another build of the program, to compare

# What the rows need, installed when missing (as root, or through sudo).
"$ROOT/tools/install_packages.sh" hyperfine time cmake ninja-build g++ gcc python3 zlib1g-dev

# --- build -------------------------------------------------------------------------------
if [[ ! -x $BIN ]]; then
  echo "== building $BIN"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQD_BUILD_GUI=OFF -DQD_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$BUILD" quorvale-decrypt
fi

# --- the plain C loop of the tree row ---------------------------------------------------
LOOP=$BUILD/plain_loop
if [[ ! -x $LOOP || $HERE/plain_loop.c -nt $LOOP ]]; then
  mkdir -p "$BUILD"
  gcc -O2 -o "$LOOP" "$HERE/plain_loop.c"
fi

# --- the real-file tree's maker (the corpus the tests read, tests/real_files.cpp) -----------------
MAKE_REAL=$BUILD/make_real_tree
if [[ ! -x $MAKE_REAL || $HERE/make_real_tree.cpp -nt $MAKE_REAL || $ROOT/tests/real_files.cpp -nt $MAKE_REAL ]]; then
  # The folders tests/CMakeLists.txt gives the corpus (the files unpacked alone are not needed).
  g++ -O2 -std=c++20 -I"$ROOT" -DQD_REAL_FILE_ROOTS='"/usr/share:/usr/lib/python3/dist-packages:/usr/lib/libreoffice/share"' \
    -DQD_PACKAGE_FILES_DIR='""' \
    -o "$MAKE_REAL" "$HERE/make_real_tree.cpp" "$ROOT/tests/real_files.cpp" -lz
fi

# --- data --------------------------------------------------------------------------------
if ! grep -qx "key=${KEY^^}" "$DATA/.complete" 2>/dev/null; then
  echo "== making data in $DATA"
  python3 "$HERE/make_data.py" "$DATA" --key "$KEY"
fi

# The real-file tree: made again whenever the packages' files (dpkg's lists) are newer.
REAL=$DATA/real
if [[ ! -f $DATA/.complete-real ]] || ! grep -qx "key=${KEY^^}" "$DATA/.complete-real" ||
   [[ -n $(find /var/lib/dpkg/info -name '*.list' -newer "$DATA/.complete-real" -print -quit) ]]; then
  echo "== making the real-file tree in $REAL"
  rm -rf "$REAL"
  "$MAKE_REAL" "$KEY" "$REAL"
  echo "key=${KEY^^}" >"$DATA/.complete-real"
fi

SCALE=$DATA/scale
if [[ ${QD_BENCH_SCALE:-0} == 1 ]] && ! grep -qx "key=${KEY^^}" "$DATA/.complete-scale" 2>/dev/null; then
  echo "== making the data of 1,000,000 entries in $SCALE"
  python3 "$HERE/make_data.py" "$DATA" --scale --key "$KEY"
fi

BIG=$DATA/big/big.bin.zonk
MID=$DATA/mid/mid.bin.zonk
TREE=$DATA/tree
WALK=$DATA/walk
SMALL=$DATA/small
COPY=$DATA/small.copy
BIG_BYTES=$(stat -c %s "$BIG")

# Leftovers of an interrupted run: decrypted outputs, copies, temporary files.
clean_outputs() {
  rm -f "$DATA/big/big.bin" "$DATA/big/out" "$DATA/mid/mid.bin" "$DATA"/big/.*.part "$DATA"/mid/.*.part
  rm -rf "$COPY"
  find "$SMALL" -type f ! -name '*.zonk' -delete
  find "$TREE" -type f -name 'z*' ! -name '*.zonk' -delete
  find "$TREE" -type f -name '.*.part' -delete
  find "$REAL" -type f ! -name '*.zonk' -delete
  [[ ! -d $SCALE ]] || find "$SCALE" -type f ! -name '*.zonk' ! -name 'o*.dat' -delete
}
clean_outputs

RESULTS=$DATA/results/$(date +%Y%m%d-%H%M%S)
mkdir -p "$RESULTS"
: >"$RESULTS/rows.tsv"
{
  echo "date: $(date -Is)"
  echo "processor: $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)"
  echo "host: $(uname -srm), $(nproc) cores, $(awk '/MemTotal/ {printf "%.1f GiB", $2/1048576}' /proc/meminfo)"
  echo "git: $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "hyperfine: $(hyperfine --version); rounds=$ROUNDS runs=$RUNS warmup=$WARMUP"
  echo "data: $DATA"
} | tee "$RESULTS/machine.txt"
# The machine may be shared: its load before (and, in the summary, after) the rows.
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$RESULTS/machine.txt"

# row ID TITLE TARGET BYTES SHELL CAND_CMD CAND_PREP BASE_CMD BASE_PREP CLEANUP [EXIT_CODES_OK]
# (EXIT_CODES_OK=any: a non-zero exit code does not stop the row, as when the check of restored
# files flags some of the real files.)
# (hyperfine 1.15 takes one --cleanup, run after each command's runs: it must suit both.)
# Runs ROUNDS hyperfine invocations, swapping the order of the two commands each round, each
# with its own warm-up, so slow drifts of the machine hit both commands alike.
ONLY=${QD_BENCH_ONLY:-}
wanted() { [[ -z $ONLY || " $ONLY " == *" $1 "* ]]; }
row() {
  wanted "$1" || return 0
  local id=$1 title=$2 target=$3 bytes=$4 shell=$5
  local cand=$6 cand_prep=$7 base=$8 base_prep=$9 cleanup=${10} codes=${11:-0}
  local shell_opt=()
  [[ $shell == none ]] && shell_opt=(-N)
  [[ $codes == any ]] && shell_opt+=(-i)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "$title" "$cand" "$base" "$target" "$bytes" >>"$RESULTS/rows.tsv"
  echo
  echo "== $title"
  echo "   candidate: $cand"
  echo "   baseline:  $base"
  local r
  for ((r = 1; r <= ROUNDS; r++)); do
    local names=(candidate baseline) cmds=("$cand" "$base") preps=("$cand_prep" "$base_prep")
    if ((r % 2 == 0)); then
      names=(baseline candidate) cmds=("$base" "$cand") preps=("$base_prep" "$cand_prep")
    fi
    local args=(--warmup "$WARMUP" --runs "$RUNS" "${shell_opt[@]}" --export-json "$RESULTS/$id.round$r.json" --style basic --cleanup "$cleanup")
    local i
    for i in 0 1; do args+=(--prepare "${preps[$i]}"); done
    for i in 0 1; do args+=(-n "${names[$i]}"); done
    echo "-- round $r/$ROUNDS (${names[0]} first)"
    hyperfine "${args[@]}" "${cmds[0]}" "${cmds[1]}" >"$RESULTS/$id.round$r.txt"
    grep -E '^(Benchmark|  Time)' "$RESULTS/$id.round$r.txt" || true
  done
}

# 1. One 1 GiB file: decrypt vs cat into the same folder. Outputs removed (and the page cache
#    written back) before every run, so each run writes a fresh file.
row big "1 GiB file" 1.05 "$BIG_BYTES" shell \
  "$BIN --key $KEY $BIG > /dev/null" "rm -f $DATA/big/big.bin; sync" \
  "cat $BIG > $DATA/big/out" "rm -f $DATA/big/out; sync" \
  "rm -f $DATA/big/big.bin $DATA/big/out"

# 1b. Reference only (no target): the same 1 GiB through plain read(2)/write(2) with 1 MiB
#     buffers, as the engine does. cat uses copy_file_range(2), an in-kernel copy that no
#     program transforming the bytes in user space can use; this row shows the distance.
row bigdd "1 GiB, decrypt vs dd bs=1M (info)" - "$BIG_BYTES" shell \
  "$BIN --key $KEY $BIG > /dev/null" "rm -f $DATA/big/big.bin; sync" \
  "dd if=$BIG of=$DATA/big/out bs=1M status=none" "rm -f $DATA/big/out; sync" \
  "rm -f $DATA/big/big.bin $DATA/big/out"

# 2. Walk of ~100,000 entries without a single .zonk file.
row walk "walk, 100k entries, no .zonk" 0.5 0 none \
  "$BIN --key $KEY $WALK" "true" \
  "find $WALK -name '*.zonk'" "true" "true"

# 2b. Learning the key from the tree's encrypted files alone, writing nothing: the key search
#     walks the whole tree and reads the head and end of every .zonk file of a known type (those
#     of unknown types are not opened), then the dry run walks the tree once more to list what
#     would be decrypted.
row findkey "find-key dry run, tree of 100k entries" 1.5 0 none \
  "$BIN --find-key --dry-run $TREE" "true" \
  "find $TREE -name '*.zonk'" "true" "true"

# 2c. Scale (QD_BENCH_SCALE=1): 1,000,000 entries in 10,000 folders, 115 of them .zonk files
#     (decrypted again in every run, their outputs replaced; removed at the end), then the key
#     search and the dry run over the same entries, then the walk's peak memory.
if [[ ${QD_BENCH_SCALE:-0} == 1 ]]; then
  scale_clean="find $SCALE -type f ! -name '*.zonk' ! -name 'o*.dat' -delete"
  row walkscale "walk, 1,000,000 entries in 10,000 folders" 0.5 0 none \
    "$BIN --key $KEY $SCALE" "true" \
    "find $SCALE -name '*.zonk'" "true" "bash -c \"$scale_clean\""
  row findkeyscale "find-key dry run, 1,000,000 entries" 1.5 0 none \
    "$BIN --find-key --dry-run $SCALE" "true" \
    "find $SCALE -name '*.zonk'" "true" "true"
  echo
  echo "== peak memory over 1,000,000 entries (/usr/bin/time -v, maximum resident set size)"
  : >"$RESULTS/memory-scale.tsv"
  for pair in "walk:--key $KEY" "findkey:--find-key --dry-run"; do
    label=${pair%%:*} args=${pair#*:}
    /usr/bin/time -v -o "$RESULTS/time-v.scale-$label.txt" "$BIN" $args "$SCALE" >/dev/null 2>&1
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$RESULTS/time-v.scale-$label.txt")
    echo "   $label ($args): $kib KiB (goal: under 65536 KiB)"
    echo "$label $kib" >>"$RESULTS/memory-scale.tsv"
  done
  bash -c "$scale_clean"
fi

# 3. 10,000 small .zonk files: decrypt (outputs deleted before each run) vs cp -r.
row small "10,000 small files" 0.8 0 none \
  "$BIN --key $KEY $SMALL" "bash -c \"find $SMALL -type f ! -name '*.zonk' -delete; sync\"" \
  "cp -r $SMALL $COPY" "bash -c \"rm -rf $COPY; sync\"" \
  "bash -c \"find $SMALL -type f ! -name '*.zonk' -delete; rm -rf $COPY\""

# 3b. The 9,000-file tree (8,881 .zonk files among 100,000 entries) against the least a program
#     can do for it: bench/plain_loop.c, one thread, open, read, XOR, write, close per file and
#     none of the tool's checks. Outputs deleted (and written back) before every run.
row tree "9,000-file tree vs a plain C loop" 0.6 0 none \
  "$BIN --key $KEY $TREE" "bash -c \"find $TREE -type f -name 'z*' ! -name '*.zonk' -delete; sync\"" \
  "$LOOP $KEY $TREE" "bash -c \"find $TREE -type f -name 'z*' ! -name '*.zonk' -delete; sync\"" \
  "bash -c \"find $TREE -type f -name 'z*' ! -name '*.zonk' -delete\""

# 3c. The same tree with one worker, and eight workers against the default (four on a local disk):
#     on a machine with more cores than four, eight must not be slower.
tree_prep="bash -c \"find $TREE -type f -name 'z*' ! -name '*.zonk' -delete; sync\""
tree_clean="bash -c \"find $TREE -type f -name 'z*' ! -name '*.zonk' -delete\""
row tree1 "9,000-file tree --jobs 1 vs loop [$(nproc) cores]" 1.2 0 none \
  "$BIN --jobs 1 --key $KEY $TREE" "$tree_prep" "$LOOP $KEY $TREE" "$tree_prep" "$tree_clean"
row jobs8 "9,000-file tree --jobs 8 vs default [$(nproc) cores]" 1.0 0 none \
  "$BIN --jobs 8 --key $KEY $TREE" "$tree_prep" "$BIN --key $KEY $TREE" "$tree_prep" "$tree_clean"

# 3d. The real-file tree (every file of the tests' corpus packages, encrypted: ~12,700 files of
#     ~100 types, 160 MiB) against the plain C loop, with the default workers and with one. The
#     check of restored files reads what it finds there, as in a real run.
real_prep="bash -c \"find $REAL -type f ! -name '*.zonk' -delete; sync\""
real_clean="bash -c \"find $REAL -type f ! -name '*.zonk' -delete\""
row real "real-file tree vs C loop [$(nproc) cores]" 0.5 0 none \
  "$BIN --key $KEY $REAL" "$real_prep" "$LOOP $KEY $REAL" "$real_prep" "$real_clean" any
row real1 "real-file tree --jobs 1 vs loop [$(nproc) cores]" 1.2 0 none \
  "$BIN --jobs 1 --key $KEY $REAL" "$real_prep" "$LOOP $KEY $REAL" "$real_prep" "$real_clean" any

# 3e. The rows above limited to two cores (both programs), as on a small machine.
CORES=${QD_BENCH_CORES:-0,1}
PIN="taskset -c $CORES"
NCORES=$($PIN nproc)
row real2 "real-file tree vs C loop [$NCORES cores]" 0.5 0 none \
  "$PIN $BIN --key $KEY $REAL" "$real_prep" "$PIN $LOOP $KEY $REAL" "$real_prep" "$real_clean" any
row real12 "real-file tree --jobs 1 vs loop [$NCORES cores]" 1.2 0 none \
  "$PIN $BIN --jobs 1 --key $KEY $REAL" "$real_prep" "$PIN $LOOP $KEY $REAL" "$real_prep" "$real_clean" any
row tree2 "9,000-file tree vs C loop [$NCORES cores]" 0.6 0 none \
  "$PIN $BIN --key $KEY $TREE" "$tree_prep" "$PIN $LOOP $KEY $TREE" "$tree_prep" "$tree_clean"
row tree12 "9,000-file tree --jobs 1 vs loop [$NCORES cores]" 1.2 0 none \
  "$PIN $BIN --jobs 1 --key $KEY $TREE" "$tree_prep" "$PIN $LOOP $KEY $TREE" "$tree_prep" "$tree_clean"

# 3f. Cold reads: the 1 GiB file with every page dropped from the cache before each run, against
#     cat doing the same (needs root; left out otherwise).
if [[ -w /proc/sys/vm/drop_caches ]]; then
  drop="bash -c \"rm -f $DATA/big/big.bin $DATA/big/out; sync; echo 3 > /proc/sys/vm/drop_caches\""
  row cold "1 GiB file, cold cache" 1.053 "$BIG_BYTES" shell \
    "$BIN --key $KEY $BIG > /dev/null" "$drop" "cat $BIG > $DATA/big/out" "$drop" \
    "rm -f $DATA/big/big.bin $DATA/big/out"
fi

# 4. Peak memory for a 16 MiB and the 1 GiB file (3 runs each, alternating).
if wanted memory; then
echo
echo "== peak memory (/usr/bin/time -v, maximum resident set size)"
: >"$RESULTS/memory.tsv"
for r in 1 2 3; do
  for pair in "16MiB:$MID" "1GiB:$BIG"; do
    label=${pair%%:*} file=${pair#*:}
    rm -f "${file%.zonk}"
    /usr/bin/time -v -o "$RESULTS/time-v.$label.$r.txt" "$BIN" --key "$KEY" "$file" >/dev/null 2>&1
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$RESULTS/time-v.$label.$r.txt")
    echo "   $label run $r: $kib KiB"
    echo "$label $kib" >>"$RESULTS/memory.tsv"
    rm -f "${file%.zonk}"
  done
done

# 5. Chunk size and buffer placement of the read-XOR-write loop (info): the engine's chunk size
#    (engine/io_buffer.h) was chosen from this table; reading into /dev/null leaves the disk out.
echo
echo "== chunk sizes (bench/chunk_sizes.cpp, 1 GiB into /dev/null, ratio to aligned 1 MiB)"
if command -v g++ >/dev/null && g++ -O2 -std=c++20 -o "$BUILD/chunk_sizes" "$HERE/chunk_sizes.cpp"; then
  "$BUILD/chunk_sizes" "$BIG" /dev/null 5 | tee "$RESULTS/chunk_sizes.txt"
fi
fi

echo
echo "== summary (medians over $((ROUNDS * RUNS)) runs per command; ratio = candidate / baseline time)"
python3 "$HERE/report.py" "$RESULTS"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$RESULTS/machine.txt"

# Optional GUI run, owned by another part of the team: given the tree with .zonk files.
if [[ -z $ONLY && -x $HERE/gui_run.sh ]]; then
  echo
  echo "== bench/gui_run.sh $TREE $KEY"
  "$HERE/gui_run.sh" "$TREE" "$KEY" || echo "(gui_run.sh exited with status $?)"
  find "$TREE" -type f -name 'z*' ! -name '*.zonk' -delete
fi

echo
echo "results: $RESULTS"
