#!/usr/bin/env bash
# Checks the archive for servers (tools/packaging/build_tarball.sh): what it holds, that its
# program needs no shared library (so no glibc symbol version of this build machine), that it
# says the one version and restores a file.
#   check_tarball.sh ARCHIVE VERSION
set -euo pipefail
tarball="$1"
version="$2"
fail() {
  echo "package check failed: $tarball: $*" >&2
  exit 1
}
name="$(basename "$tarball" .tar.gz)"
want="$(printf '%s\n' "$name/" "$name/LICENSE" "$name/README.txt" "$name/quorvale-decrypt" \
  "$name/quorvale-decrypt.1.gz")"
[ "$(tar -tzf "$tarball" | sort)" = "$want" ] || fail "holds $(tar -tzf "$tarball" | tr '\n' ' ')"
tar -tvzf "$tarball" | awk '$2 != "0/0" { bad = 1 } END { exit bad }' || fail "entries not owned by 0/0"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
tar -C "$unpacked" -xzf "$tarball"
program="$unpacked/$name/quorvale-decrypt"
# No interpreter, no dynamic section: the kernel runs it as it is, whatever the system's C library.
file -b "$program" | grep -q 'static-pie linked' || fail "the program is not a static PIE: $(file -b "$program")"
! readelf --dynamic "$program" | grep -q '(NEEDED)' || fail "the program needs shared libraries"
versions="$(objdump -T "$program" 2>&1 | grep -o 'GLIBC[A-Z]*_[0-9.]*' | sort -u | tr '\n' ' ' || true)"
[ -z "$versions" ] || fail "the program asks for symbol versions $versions"
readelf --program-headers "$program" | grep -q GNU_RELRO || fail "the program has no read-only relocations"
readelf --dynamic "$program" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "the program is not bound at start (now)"
! readelf --section-headers "$program" | grep -q '\.comment' || fail "the program keeps its .comment section"
[ "$("$program" --version)" = "Tervane Decrypter for Quorvale $version" ] || fail "--version says $("$program" --version)"
grep -q "^Tervane Decrypter for Quorvale $version" "$unpacked/$name/README.txt" || fail "README.txt names no version"
python3 "$(dirname "$0")/check_man_page.py" "$program" "$unpacked/$name/quorvale-decrypt.1.gz"
"$(dirname "$0")/check_restores.sh" "$program" "$unpacked/run"
echo "check_tarball.sh: $tarball holds a static program of version $version that restores a file"
