#!/usr/bin/env bash
# Sets up, builds everything (the window included) and runs every test.
#   tools/test.sh                      Release build in build-release/ (what packagers and the
#                                      packages build; CI's main run)
#   QD_SANITIZE=address,undefined tools/test.sh   sanitizer build in build-address,undefined/
#   QD_SANITIZE=thread QD_TEST_LABEL=threaded QD_BUILD_TARGET=qd_threaded_tests tools/test.sh
#                                      only the threaded tests, and only what they need
# Further settings:
#   QD_BUILD_TYPE=RelWithDebInfo       another CMake build type (its own build folder,
#                                      build-relwithdebinfo/; Debug is the sanitizers' default)
#   QD_BUILD_GUI=OFF                   without the window, so nothing but ui/ may use Qt
#   QD_JOBS=N                          parallel compile jobs (default: the number of cores)
#   QD_CONFIGURE_ONLY=1                set up and configure, then stop (as every build script does)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
sanitize="${QD_SANITIZE:-}"
gui="${QD_BUILD_GUI:-ON}"
build_type="${QD_BUILD_TYPE:-}"
# Sanitizer builds are Debug unless told otherwise, and named by their sanitizers.
if [ -n "$sanitize" ]; then
  build_dir="build-$sanitize${build_type:+-${build_type,,}}"
  build_type="${build_type:-Debug}"
else
  build_type="${build_type:-Release}"
  build_dir="build-${build_type,,}"
fi
[ "$gui" != OFF ] || build_dir+="-nogui"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DQD_SANITIZE="$sanitize" \
  -DQD_BUILD_GUI="$gui" >/dev/null
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
target_args=()
[ -z "${QD_BUILD_TARGET:-}" ] || target_args=(--target ${QD_BUILD_TARGET})
cmake --build "$build_dir" -j "${QD_JOBS:-$(nproc)}" "${target_args[@]}"
label_args=()
[ -z "${QD_TEST_LABEL:-}" ] || label_args=(-L "$QD_TEST_LABEL")
ctest --test-dir "$build_dir" --output-on-failure -j2 "${label_args[@]}"
