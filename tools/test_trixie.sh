#!/usr/bin/env bash
# Sets up, builds and runs the project's tests without the window (QD_BUILD_GUI=OFF tools/test.sh:
# the engine, the run, the command line and its acceptance suite) in a fresh minimal Debian 13
# (trixie) root, so that the next release's compiler, libraries and tools find no fault first.
# Needs root (tools/fresh_machine.sh). Prints the time it took, the root's making included.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
tools/install_packages.sh mmdebstrap
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here
QD_FRESH_SUITE=trixie tools/fresh_machine.sh -- "QD_BUILD_GUI=OFF tools/test.sh"
echo "test_trixie.sh: set-up, build and tests without the window passed on Debian 13 ($((SECONDS - start)) s)"
