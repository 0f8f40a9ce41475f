#!/usr/bin/env bash
# Checks the static command line that the .tar.gz ships (tools/packaging/build_tarball.sh, whose
# build folder BUILD this is; built first into build-tarball/ when BUILD is not given):
# - it was built without the window: Qt was never looked for, no compile command names it, and the
#   program is a static PIE, so it links no library at all (Qt included);
# - the command line's whole acceptance suite (qd_cli_tests, built in the same folder with the same
#   flags, so statically too) passes against it inside fresh minimal roots of Debian 11 (bullseye,
#   glibc 2.31) and Debian 13 (trixie): it must run on the releases administrators have, older and
#   newer than the build machine's. The roots need nothing of this machine but python3, which one
#   test runs. The signature samples the tests read are made here, by this machine's tools;
# - in the Debian 13 root the command line and its tests are also built from this checkout with
#   that release's compiler and libraries (every warning an error there too) and the suite passes
#   again, so the next release finds no fault first.
#   tools/test_cli_releases.sh [BUILD]
#   QD_CLI_RELEASES="bullseye trixie"   the releases (default both)
#   QD_JOBS=N                           parallel compile jobs (default: the number of cores)
# Needs root (tools/fresh_machine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
fail() {
  echo "test_cli_releases.sh: $*" >&2
  exit 1
}

tools/setup.sh
tools/install_packages.sh mmdebstrap binutils file
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here
if [ -n "${1:-}" ]; then
  build="$(realpath "$1")"
else
  tools/packaging/build_tarball.sh build-tarball >/dev/null
  build="$(realpath build-tarball/build)"
fi
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
[ "$(cache QD_STATIC)" = ON ] && [ "$(cache QD_BUILD_GUI)" = OFF ] && [ "$(cache QD_BUILD_TESTS)" = ON ] \
  || fail "$build is not the static command line's build with its tests"
cmake --build "$build" -j "${QD_JOBS:-$(nproc)}" --target quorvale-decrypt qd_cli_tests

program="$build/app/quorvale-decrypt"
! grep -q '^Qt6' "$build/CMakeCache.txt" || fail "the command line's build looked for Qt"
! grep -E '"command": ".*[Qq]t6' "$build/compile_commands.json" || fail "code of the command line is compiled with Qt"
file -b "$program" | grep -q 'static-pie linked' || fail "$program is not static"
echo "built without the window: Qt never looked for, no compile command names it, a static PIE"
echo "symbol versions quorvale-decrypt asks for (objdump -T):"
objdump -T "$program" 2>&1 | sed 's/^/  /' | head -n 5

samples="$build/tests/signature-samples"
rm -rf "$samples"  # made anew: the generator refuses a folder holding files it did not make
python3 tools/make_signature_samples.py "$samples" >/dev/null
tests="$build/tests/qd_cli_tests"
static_run="ldd --version | head -n 1 && $tests --gtest_brief=1"
# Built in the root without the window, as its own packages give it (the samples copied in).
native_run="cmake -S . -B build-native -G Ninja -DCMAKE_BUILD_TYPE=Release -DQD_BUILD_GUI=OFF >/dev/null \
  && cmake --build build-native -j ${QD_JOBS:-$(nproc)} --target quorvale-decrypt qd_cli_tests \
  && cp -r $samples build-native/tests/ && build-native/tests/qd_cli_tests --gtest_brief=1"
for release in ${QD_CLI_RELEASES:-bullseye trixie}; do
  if [ "$release" = trixie ]; then
    echo "--- the command line's tests in a fresh Debian $release root, the static program's, then built there"
    QD_FRESH_SUITE="$release" QD_FRESH_INCLUDE=python3,cmake,ninja-build,g++,libgtest-dev,zlib1g-dev \
      QD_FRESH_BIND="$build" tools/fresh_machine.sh -- "$static_run && $native_run"
  else
    echo "--- the command line's tests in a fresh Debian $release root"
    QD_FRESH_SUITE="$release" QD_FRESH_INCLUDE=python3 QD_FRESH_BIND="$build" tools/fresh_machine.sh -- "$static_run"
  fi
done
built_there=""
[[ " ${QD_CLI_RELEASES:-bullseye trixie} " != *" trixie "* ]] || built_there=", and built on trixie passed them there"
echo "test_cli_releases.sh: the static command line passed its tests on ${QD_CLI_RELEASES:-bullseye trixie}$built_there" \
  "($((SECONDS - start)) s)"
