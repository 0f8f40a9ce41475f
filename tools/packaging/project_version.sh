#!/usr/bin/env bash
# Prints the one version of the project: the VERSION of project() in CMakeLists.txt, which the
# programs, the manual pages and every package take.
set -euo pipefail
sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../../CMakeLists.txt"
