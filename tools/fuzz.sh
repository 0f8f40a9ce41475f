#!/usr/bin/env bash
# Fuzzes the checks of restored files (engine/restored_check.h) and the key search
# (engine/key_search.h) with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded from the real files of the test corpus
# (tests/real_files.cpp reads them from the same places).
#   tools/fuzz.sh          60 s in all (for CI), split between the three targets
#   tools/fuzz.sh 3600     an hour in all
# A crash leaves its input in build-fuzz/crashes/ and fails the script; make it a test case.
set -euo pipefail
cd "$(dirname "$0")/.."
total="${1:-60}"
"$(dirname "$0")/install_packages.sh" clang libclang-rt-dev zlib1g-dev
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here

out=build-fuzz
mkdir -p "$out/seeds" "$out/corpus-whole" "$out/corpus-gap" "$out/crashes"
flags=(-std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
# The checks are compiled once (for the fuzzer's coverage, without its main) and linked into both.
objects=()
for source in engine/restored_check.cpp engine/formats/*.cpp engine/key_search.cpp engine/file_signatures.cpp engine/file_names.cpp \
  engine/known_types.cpp engine/type_registry.cpp; do
  object="$out/obj/$(basename "${source%.cpp}").o"
  mkdir -p "$out/obj"
  [ "$object" -nt "$source" ] && [ "$object" -nt engine/formats/format_check.h ] && [ "$object" -nt engine/key_search.h ] ||
    clang++ "${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" -c "$source" -o "$object"
  objects+=("$object")
done
clang++ "${flags[@]}" tests/fuzz/restored_check_fuzzer.cpp "${objects[@]}" -lz -o "$out/restored_check_fuzzer"
clang++ "${flags[@]}" -DQD_FUZZ_GAP tests/fuzz/restored_check_fuzzer.cpp "${objects[@]}" -lz -o "$out/restored_ends_fuzzer"
clang++ "${flags[@]}" tests/fuzz/key_search_fuzzer.cpp "${objects[@]}" -lz -o "$out/key_search_fuzzer"

# Seeds: a few real files of each checked type, as "EXTENSION\n" and their first 128 KiB.
if [ -z "$(ls -A "$out/seeds")" ]; then
  for extension in png jpg gif bmp pdf gz jar zip docx oga; do
    find /usr/share /usr/lib/python3/dist-packages -type f -name "*.$extension" -size -2M 2>/dev/null |
      sort | awk 'NR % 7 == 1' | head -n 6 | while read -r file; do
        seed="$out/seeds/$extension-$(printf '%s' "$file" | md5sum | cut -c1-12)"
        { printf '%s\n' "$extension"; head -c 131072 "$file"; } >"$seed"
      done || true  # head ends the listing early on purpose
  done
fi

for target in restored_check_fuzzer restored_ends_fuzzer key_search_fuzzer; do
  corpus="$out/corpus-whole"
  [ "$target" != restored_ends_fuzzer ] || corpus="$out/corpus-gap"
  [ "$target" != key_search_fuzzer ] || corpus="$out/corpus-key"
  mkdir -p "$corpus"
  echo "fuzzing $target for $((total / 3)) s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "$out/$target" \
    -max_total_time=$((total / 3)) -max_len=200000 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/crashes/" -print_final_stats=1 "$corpus" "$out/seeds" 2>"$out/$target.log" ||
    { tail -n 40 "$out/$target.log" >&2; echo "$target found a crash: see $out/crashes/" >&2; exit 1; }
  grep -E 'stat::number_of_executed_units|Done' "$out/$target.log" | tail -n 2
done
