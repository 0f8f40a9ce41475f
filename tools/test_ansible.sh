#!/usr/bin/env bash
# Tests deploy/ansible/restore.yml against this machine as two hosts (connection local): one
# whose run restores everything, one whose run meets a file that fails its check. Checks what
# the controller gathered: reports, exit codes, and that the playbook itself reports the failure.
#
# Usage: tools/test_ansible.sh [PROGRAM]   (default: build-release/app/quorvale-decrypt)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v ansible-playbook >/dev/null || tools/install_packages.sh ansible
[ -z "${QD_CONFIGURE_ONLY:-}" ] || exit 0  # set up: the clean-root check stops here
program=$(realpath "${1:-build-release/app/quorvale-decrypt}")
[[ -x $program ]] || { echo "test_ansible.sh: $program missing (tools/test.sh builds it)" >&2; exit 1; }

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
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(b"\x00\x00")) + chunk(b"IEND", b""))
for host, files in {"good": {"a.png": png, "sub/b.txt": b"beta" * 100},
                    "bad": {"c.txt": b"gamma", "d.png": b"not a picture at all" * 10}}.items():
    for name, data in files.items():
        path = os.path.join(work, "trees", host, name + ".zonk")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(xor(data))
PY
cat >"$work/inventory.yml" <<INVENTORY
all:
  hosts:
    good:
      ansible_connection: local
      qd_paths: ["$work/trees/good"]
      qd_work: "$work/hosts/good"
    bad:
      ansible_connection: local
      qd_paths: ["$work/trees/bad"]
      qd_work: "$work/hosts/bad"
INVENTORY
mkdir -p "$work/results"
status=0
ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_NOCOLOR=1 ansible-playbook -i "$work/inventory.yml" \
  deploy/ansible/restore.yml -e qd_program="$program" -e qd_key=$key -e qd_results="$work/results" \
  -e '{"qd_options": ["--jobs", "2"]}' >"$work/playbook.txt" 2>&1 || status=$?

fail() { echo "test_ansible.sh: $*" >&2; cat "$work/playbook.txt" >&2; exit 1; }
[[ $status -ne 0 ]] || fail "the playbook ended with 0 although one host's run failed"
[[ $(cat "$work/results/good.exit") == 0 ]] || fail "good host: exit $(cat "$work/results/good.exit")"
[[ $(cat "$work/results/bad.exit") == 3 ]] || fail "bad host: exit $(cat "$work/results/bad.exit"), not 3"
[[ $(wc -l <"$work/results/good.report.jsonl") == 2 ]] || fail "good host: not two report lines"
[[ $(wc -l <"$work/results/bad.report.jsonl") == 2 ]] || fail "bad host: not two report lines"
grep -q '"check":"mismatch"' "$work/results/bad.report.jsonl" || fail "bad host: the mismatch is not in its report"
grep -q '"check":"verified"' "$work/results/good.report.jsonl" || fail "good host: the PNG did not verify"
grep -q '^Summary: 2 decrypted' "$work/results/good.stderr" || fail "good host: no summary gathered"
cmp -s <(python3 -c "import sys; sys.stdout.buffer.write(b'beta' * 100)") "$work/trees/good/sub/b.txt" ||
  fail "good host: sub/b.txt not restored"
grep -q 'quorvale-decrypt ended with 3' "$work/playbook.txt" || fail "the failed host's reason is not shown"
echo "test_ansible.sh: the playbook restored one host, reported the other's failure, and gathered both"
