#!/usr/bin/env bash
# Tests deploy/ansible/restore.yml against this machine as four hosts (connection local), each with
# its own tree of encrypted files: "pair" learns the key from a file pair on the host (qd_pair),
# "key" is given it (qd_key), "find" finds it (qd_find_key), and "wrong" is given a wrong key.
# Checks, in order: variables that do not fit stop the play before anything is copied; check mode
# is a dry run that writes nothing and calls the hosts that would restore files "changed"; the
# first run restores every tree but the wrong key's, which fails alone; the controller holds each
# host's report, messages, exit code and the summary; nothing is left staged on a host; a second
# run over the restored trees reports no change and no failure; ansible-lint finds nothing.
#
# Usage: tools/test_ansible.sh [PROGRAM]   (default: build-release/app/quorvale-decrypt; CI may give
#        the static one of the .tar.gz, build-tarball/.../quorvale-decrypt)
set -euo pipefail
cd "$(dirname "$0")/.."
# The role uses only ansible.builtin modules: ansible-core runs it, without the 250 MB of community
# collections that the package "ansible" adds.
tools/install_packages.sh ansible-core ansible-lint
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here
program=$(realpath "${1:-build-release/app/quorvale-decrypt}")
[[ -x $program ]] || { echo "test_ansible.sh: $program missing (tools/test.sh builds it)" >&2; exit 1; }
start=$SECONDS

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=0123456789ABCDEF
python3 - "$work" "$key" <<'PY'
import os, sys, zlib, struct
work, key = sys.argv[1], bytes.fromhex(sys.argv[2])
def xor(data):
    return bytes(b ^ key[i % 8] for i, b in enumerate(data))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
def png(width):
    rows = b"".join(b"\x00" + bytes(range(width)) for _ in range(width))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, width, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
text = b"Quarterly figures, kept for the auditors.\n" * 40
trees = {
    "pair": {"a.png": png(30), "sub/b.txt": text, "proof.txt": text * 2},
    "key": {"c.png": png(31), "sub/d.txt": text},
    "find": {f"e{i}.png": png(32 + i) for i in range(4)},
    # Only files whose type is checked: a wrong key then restores nothing (a text would be written,
    # unchecked, as the command line does with any key it is given).
    "wrong": {"f.png": png(33), "g.png": png(34)},
}
for host, files in trees.items():
    for name, data in files.items():
        path = os.path.join(work, "trees", host, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".zonk", "wb") as f:
            f.write(xor(data))
        with open(os.path.join(work, "expected-" + host + "-" + name.replace("/", "_")), "wb") as f:
            f.write(data)
# The pair host's original lies outside the tree it restores.
os.makedirs(os.path.join(work, "originals"))
with open(os.path.join(work, "originals", "proof.txt"), "wb") as f:
    f.write(text * 2)
PY
cat >"$work/inventory.yml" <<INVENTORY
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    qd_work_parent: "$work/staged"
    qd_options: ["--jobs", "2"]
  hosts:
    pair:
      qd_paths: ["$work/trees/pair"]
      qd_pair: ["$work/trees/pair/proof.txt.zonk", "$work/originals/proof.txt"]
    key:
      qd_paths: ["$work/trees/key"]
      qd_key: "$key"
    find:
      qd_paths: ["$work/trees/find"]
      qd_find_key: true
    wrong:
      qd_paths: ["$work/trees/wrong"]
      qd_key: "FEDCBA9876543210"
INVENTORY
mkdir -p "$work/staged"

fail() { echo "test_ansible.sh: $*" >&2; [ ! -f "$work/playbook.txt" ] || cat "$work/playbook.txt" >&2; exit 1; }
# Runs the playbook with "$@" added; its output in playbook.txt, its exit status in $status.
# Run as root here, where there is no sudo: become is switched off (qd_become=false).
play() {
  rm -rf "$work/results"
  mkdir -p "$work/results"
  status=0
  ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ansible-playbook -i "$work/inventory.yml" \
    deploy/ansible/restore.yml -e qd_program="$program" -e qd_results="$work/results" \
    -e qd_become=false "$@" >"$work/playbook.txt" 2>&1 || status=$?
}
# recap HOST: "ok=N changed=N ... failed=N" of the play recap, as "changed=N failed=N".
recap() {
  sed -n "s/^$1 *: .*changed=\([0-9]*\) .*failed=\([0-9]*\) .*/changed=\1 failed=\2/p" "$work/playbook.txt"
}
restored() { find "$work/trees" -type f ! -name '*.zonk' | wc -l; }
nothing_staged() { [[ -z $(ls -A "$work/staged") ]] || fail "$1: left on the host: $(ls -A "$work/staged")"; }

# 1. Variables that do not fit: the play stops before anything is copied.
for bad in '{"qd_find_key": "maybe"}' '{"qd_paths": "/srv"}' '{"qd_find_key": true}' '{"qd_key": "0123"}'; do
  play --limit key -e "$bad"
  [[ $status -ne 0 ]] || fail "the play accepted $bad"
  grep -Eq 'Validating arguments against|Exactly one source of the key' "$work/playbook.txt" ||
    fail "$bad: not stopped by the check of the variables"
  ! grep -q 'TASK \[quorvale_restore : Copy the program\]' "$work/playbook.txt" || fail "$bad: the program was copied"
  nothing_staged "$bad"
done

# 2. Check mode: a dry run on every host; nothing written, "changed" where files would be restored.
play --check
[[ $status -eq 0 ]] || fail "check mode ended with $status"
[[ $(restored) -eq 0 ]] || fail "check mode wrote $(restored) files"
for host in pair key find wrong; do
  [[ $(recap $host) == "changed=1 failed=0" ]] || fail "check mode, $host: $(recap $host)"
  grep -q '^Dry run: ' "$work/results/$host.stderr" || fail "check mode, $host: no dry run"
done
nothing_staged "check mode"

# 3. The first run restores every tree but the wrong key's, which fails alone.
play
[[ $status -ne 0 ]] || fail "the playbook ended with 0 although the wrong key's host failed"
for host in pair key find; do
  [[ $(recap $host) == "changed=1 failed=0" ]] || fail "first run, $host: $(recap $host)"
  [[ $(cat "$work/results/$host.exit") == 0 ]] || fail "first run, $host: exit $(cat "$work/results/$host.exit")"
  grep -q '"check":"verified"' "$work/results/$host.report.jsonl" || fail "first run, $host: nothing verified"
  grep -q '^Summary: ' "$work/results/$host.stderr" || fail "first run, $host: no summary gathered"
  grep -q "^$host: exit 0: Summary: " "$work/results/summary.txt" || fail "first run: $host not summed up"
  for file in "$work"/expected-$host-*; do
    name=${file#"$work/expected-$host-"}
    cmp -s "$file" "$work/trees/$host/${name//_//}" || fail "first run, $host: $name not restored"
  done
done
[[ $(recap wrong) == "changed=0 failed=1" ]] || fail "first run, wrong: $(recap wrong)"
[[ $(cat "$work/results/wrong.exit") == 3 ]] || fail "wrong key: exit $(cat "$work/results/wrong.exit"), not 3"
grep -q '"check":"mismatch"' "$work/results/wrong.report.jsonl" || fail "wrong key: no mismatch reported"
grep -q '^wrong: exit 3: Summary: 0 decrypted.* 2 mismatched' "$work/results/summary.txt" || fail "wrong key: not summed up"
grep -q 'quorvale-decrypt ended with 3' "$work/playbook.txt" || fail "the wrong key's host gives no reason"
nothing_staged "first run"

# 4. A second run over the restored trees: no change, no failure.
play --limit pair,key,find
[[ $status -eq 0 ]] || fail "the second run ended with $status"
for host in pair key find; do
  [[ $(recap $host) == "changed=0 failed=0" ]] || fail "second run, $host: $(recap $host)"
done
nothing_staged "second run"

# 5. ansible-lint, in the log.
(cd deploy/ansible && ansible-lint --nocolor restore.yml roles/quorvale_restore) || fail "ansible-lint"
echo "test_ansible.sh: variables checked before copying, check mode a dry run, the first run restored" \
  "three hosts and failed the wrong key's alone, the second changed nothing ($((SECONDS - start)) s)"
