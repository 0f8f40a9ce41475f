#!/bin/sh
# The command line on a terminal, as a person sees it: a run in a tmux pane over a file large
# enough to take a while. The pane shows the one progress line with its figures; Ctrl-C makes it
# say at once that it is stopping and how many files in work it is finishing; a second Ctrl-C says
# again what it waits for; the file in work is finished whole, and the summary says "aborted"
# (exit 130). Standard output goes to a file, so the pane holds standard error alone.
# Usage: cli_terminal_test.sh PROGRAM. Exit code 77 (skipped) without tmux.
set -u
program=$(realpath "$1")
command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux is not installed"; exit 77; }

work=$(mktemp -d)
session="qd-terminal-$$"
socket="$work/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; echo "--- the pane:"; tmux -S "$socket" capture-pane -p -t "$session" 2>/dev/null; exit 1; }

# The key repeated is what zeros encrypt to: the restored file must be all zeros. Large enough
# that a restore takes seconds, whatever the disk (3 GiB), with small files before and after it
# in the walk.
mkdir -p "$work/tree/a" "$work/tree/b"
python3 - "$work/tree" <<'PY' || fail "cannot make the tree"
import sys
key = bytes.fromhex("5A17C3E9046BD28F")
block = key * (1 << 17)  # 1 MiB
with open(sys.argv[1] + "/a/huge.bin.zonk", "wb") as out:
    for _ in range(3 << 10):
        out.write(block)
for name in [f"{folder}/small{i}.txt" for folder in "ab" for i in range(10)]:
    with open(sys.argv[1] + "/" + name + ".zonk", "wb") as out:
        out.write(bytes(b ^ key[i % 8] for i, b in enumerate(b"small file\n" * 100)))
PY
size=$(stat -c %s "$work/tree/a/huge.bin.zonk")

tmux -S "$socket" new-session -d -s "$session" -x 150 -y 12 \
  "'$program' --key 5A17C3E9046BD28F --jobs 1 '$work/tree' >'$work/out.txt'; echo \"EXIT=\$?\"; sleep 60" \
  || fail "tmux did not start"

# Waits up to $2 tenths of a second for the pane to show a line matching $1; prints the pane.
await() {
  i=0
  while [ $i -lt "$2" ]; do
    pane=$(tmux -S "$socket" capture-pane -p -t "$session")
    if printf '%s\n' "$pane" | grep -Eq "$1"; then printf '%s\n' "$pane"; return 0; fi
    sleep 0.1; i=$((i + 1))
  done
  return 1
}

# The progress line, with bytes moving inside the large file before it ends (the small files
# come to kibibytes only).
pane=$(await '[0-9.]+ (MiB|GiB) of (at least )?[0-9.]+ GiB, [0-9]+%, ' 600) || fail "no progress line"
line=$(printf '%s\n' "$pane" | grep -E ' of (at least )?[0-9]+ files?, ' | tail -n 1)
echo "progress line: $line"
printf '%s\n' "$line" | grep -Eq '^[0-9]+ of (at least )?[0-9]+ files?, .*/s, ' || fail "the progress line lacks its figures"
[ "$(printf '%s\n' "$pane" | grep -c ' files\?, ')" -eq 1 ] || fail "more than one progress line"

# The second Ctrl-C follows closely, while the large file is surely still in work.
tmux -S "$socket" send-keys -t "$session" C-c
pane=$(await 'stopping: finishing the 1 file in work' 30) || fail "no stopping message after Ctrl-C"
tmux -S "$socket" send-keys -t "$session" C-c
pane=$(await 'still stopping: waiting for the 1 file in work to be finished' 30) || fail "nothing said at the second Ctrl-C"
printf '%s\n' "$pane" | grep -q '^quorvale-decrypt: stopping: .*$' || fail "the first message is gone"
echo "$pane" | grep -E 'stopping'

pane=$(await 'EXIT=' 1200) || fail "the run did not end"
printf '%s\n' "$pane" | grep -Eq '^Summary: .*, aborted$' || fail "the summary does not say aborted"
printf '%s\n' "$pane" | grep -q 'EXIT=130' || fail "the exit code is not 130"
printf '%s\n' "$pane" | grep -E '^Summary'

# The file in work was finished whole; no file was started after the stop.
[ "$(stat -c %s "$work/tree/a/huge.bin")" = "$size" ] || fail "the file in work was not finished"
cmp -s -n "$size" "$work/tree/a/huge.bin" /dev/zero || fail "the file in work was not restored right"
after=$(sed -n '/^Encrypted file: .*huge.bin.zonk$/,$p' "$work/out.txt" | grep -c '^Encrypted file: ')
[ "$after" -eq 1 ] || fail "files were started after the stop ($((after - 1)))"
echo "PASS: progress line, stopping messages, aborted summary"
