#!/usr/bin/env bash
# Runs the command line's whole acceptance suite (qd_cli_tests) against the static quorvale-decrypt,
# the one the .tar.gz ships, inside fresh minimal roots of Debian 11 (bullseye, glibc 2.31) and
# Debian 13 (trixie): the program must run on the releases administrators have, older and newer than
# the build machine's. Both the program and the tests are linked statically (QD_STATIC=ON, in
# build-static/), so the roots need nothing of this machine but python3, which one test runs.
# The signature samples the tests read are made here, by this machine's tools, into the build folder.
#   QD_CLI_RELEASES="bullseye trixie"   the releases (default both)
#   QD_JOBS=N                           parallel compile jobs (default: the number of cores)
# Needs root (tools/fresh_machine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

tools/setup.sh
tools/install_packages.sh mmdebstrap binutils file
build=build-static
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQD_STATIC=ON -DQD_BUILD_GUI=OFF \
  -DQD_SANITIZE= >/dev/null
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up and configured: the clean-root check stops here
cmake --build "$build" -j "${QD_JOBS:-$(nproc)}" --target quorvale-decrypt qd_cli_tests
samples="$(realpath "$build")/tests/signature-samples"
rm -rf "$samples"  # made anew: the generator refuses a folder holding files it did not make
python3 tools/make_signature_samples.py "$samples" >/dev/null

program="$build/app/quorvale-decrypt"
file -b "$program" | grep -q 'static-pie linked' || { echo "test_cli_releases.sh: $program is not static" >&2; exit 1; }
echo "symbol versions quorvale-decrypt asks for (objdump -T):"
objdump -T "$program" 2>&1 | sed 's/^/  /' | head -n 5
tests="$(realpath "$build/tests/qd_cli_tests")"
for release in ${QD_CLI_RELEASES:-bullseye trixie}; do
  echo "--- the command line's tests in a fresh Debian $release root"
  QD_FRESH_SUITE="$release" QD_FRESH_INCLUDE=python3 QD_FRESH_BIND="$(realpath "$build")" \
    tools/fresh_machine.sh -- "ldd --version | head -n 1 && $tests --gtest_brief=1"
done
echo "test_cli_releases.sh: the static command line passed its tests on ${QD_CLI_RELEASES:-bullseye trixie}" \
  "($((SECONDS - start)) s)"
