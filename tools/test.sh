#!/usr/bin/env bash
# Sets up, builds everything (the window included) and runs every test.
#   tools/test.sh                      plain build in build/
#   QD_SANITIZE=address,undefined tools/test.sh   sanitizer build in build-address,undefined/
#   QD_SANITIZE=thread QD_TEST_LABEL=threaded tools/test.sh   only the threaded tests
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
sanitize="${QD_SANITIZE:-}"
build_dir="build${sanitize:+-$sanitize}"
build_type=RelWithDebInfo
[ -z "$sanitize" ] || build_type=Debug
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DQD_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir"
label_args=()
[ -z "${QD_TEST_LABEL:-}" ] || label_args=(-L "$QD_TEST_LABEL")
ctest --test-dir "$build_dir" --output-on-failure -j2 "${label_args[@]}"
