#!/usr/bin/env bash
# Prints the checkout's source files as they stand, NUL-separated and relative to its top: git's
# list (committed, changed and new files, nothing ignored) in a git checkout; elsewhere (a copy of
# the sources without .git, as CI's fresh root holds) every file but build folders, the demo's
# output and caches.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  exec git ls-files -z --cached --others --exclude-standard
fi
find . \( -path ./.git -o -path './build*' -o -path ./out -o -name __pycache__ \) -prune -o -type f -print0 |
  sed -z 's|^\./||'
