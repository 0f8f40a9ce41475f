#!/bin/sh
# Takes one screenshot of each page of the window under Xvfb: the real program started with a
# key pair, a demo tree decrypted from the window, then the Decrypter, Results, Options and
# About pages, saved as PNGs; under Wine also the folder browser of Add folder, elsewhere also
# the Results page during a run over a large file (progress.png).
# Needs xvfb-run, xdotool, ImageMagick (import) and python3.
# Usage: tools/gui/take_screenshots.sh PROGRAM [OUTPUT-FOLDER]   (default docs/screenshots), or
#        tools/gui/take_screenshots.sh --wine PROGRAM DROP-HELPER [OUTPUT-FOLDER] for the Windows
# build under Wine (WINEPREFIX as set; DROP-HELPER is tests/gui/win_drop_files.cpp built). There
# the demo folders lie where a user's would, in C:\users\Public of the prefix, and are added as
# the shell drops them (the folder browser has no box to type a path into).
set -eu
launcher=""
dropper=""
if [ "$1" = "--wine" ]; then
  launcher=wine
  dropper=$(realpath "$3")
  program=$(realpath "$2")
  shift 3
else
  program=$(realpath "$1")
  shift
fi
out=$(realpath -m "${1:-$(dirname "$0")/../../docs/screenshots}")
mkdir -p "$out"

if [ -z "${QD_SHOTS_INSIDE_XVFB:-}" ]; then
  if [ -n "$launcher" ]; then
    QD_SHOTS_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" --wine "$program" "$dropper" "$out"
  fi
  QD_SHOTS_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$program" "$out"
fi
unset QT_QPA_PLATFORM
export LC_ALL=C.UTF-8

work=$(mktemp -d)
cd "$work"   # where the folder picker opens
path_of() { if [ -n "$launcher" ]; then winepath -w "$1" 2>/dev/null; else echo "$1"; fi; }
# The demo folders: under Wine in the prefix's public user folder (removed again afterwards).
folders="$work"
if [ -n "$launcher" ]; then
  folders="$(winepath -u 'C:\users\Public' 2>/dev/null)"
  [ -d "$folders" ] || { echo "take_screenshots.sh: no C:\users\Public in the Wine prefix" >&2; exit 1; }
fi
trap 'rm -rf "$work" "$folders/Documents/report.pdf"* "$folders/Documents/Invoices" "$folders/Pictures/beach.png"*' EXIT
python3 - "$work" "$folders" <<'PY'
import os, random, sys
work = sys.argv[1]
folders = sys.argv[2]
key = bytes([0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x12, 0xF0, 0x68])
random.seed(11)
for name in ['pair/holiday.jpg', 'Documents/report.pdf', 'Documents/Invoices/2026-03.pdf', 'Pictures/beach.png']:
    plain = bytes(random.getrandbits(8) for _ in range(4000))
    path = os.path.join(work if name.startswith('pair/') else folders, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path + '.zonk', 'wb').write(bytes(b ^ key[i % 8] for i, b in enumerate(plain)))
    if name.startswith('pair/'):
        open(path, 'wb').write(plain)
PY

wait_window() {
  i=0
  while [ $i -lt 200 ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1; i=$((i + 1))
  done
  echo "take_screenshots.sh: no window '$1'" >&2
  return 1
}
press() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.2; xdotool key "$2"; }
click_at() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool mousemove --window "$1" "$2" "$3"; sleep 0.1; xdotool click 1; sleep 0.3
}
add_folder() {
  click_at "$window" 82 370
  if [ -z "$launcher" ]; then
    picker=$(wait_window "^Please select the folder your want to add:$")
    sleep 0.5
    xdotool type --delay 10 "$1"
    sleep 0.3
    press "$picker" Return
  else
    # The shell's folder browser: shot once, cancelled, and the folder dropped instead.
    picker=$(wait_window "^Browse for Folder$")
    sleep 2
    [ -f "$out/picker.png" ] && [ -n "${picker_shot:-}" ] || { import -window "$picker" "$out/picker.png"; picker_shot=1; echo "wrote $out/picker.png"; }
    while xdotool search --onlyvisible --name "^Browse for Folder$" >/dev/null 2>&1; do
      press "$picker" Escape
      sleep 1
    done
    $launcher "$dropper" "Tervane Decrypter for Quorvale" "$(path_of "$1")"
    sleep 1
  fi
  sleep 0.5
}
shot() { sleep 0.4; import -window "$window" "$out/$1.png"; echo "wrote $out/$1.png"; }

$launcher "$program" "$(path_of "$work/pair/holiday.jpg.zonk")" "$(path_of "$work/pair/holiday.jpg")" &
pid=$!
press "$(wait_window '^Decryption key found$')" Return
press "$(wait_window '^Terms of use$')" Return
window=$(wait_window '^Tervane Decrypter for Quorvale$')
sleep 0.5

click_at "$window" 335 370   # Clear object(s)
add_folder "$folders/Documents"
add_folder "$folders/Pictures"
shot decrypter

click_at "$window" 507 370   # Decrypt: the Results page shows the run
sleep 1.5
shot results

if [ -z "$launcher" ]; then
  click_at "$window" 30 101  # the first tab, which takes the keyboard focus
  xdotool key Right Right
  shot options
  xdotool key Right
  shot about
else
  click_at "$window" 177 101
  click_at "$window" 177 101 # Options (the first click only activates the window under Wine)
  shot options
  click_at "$window" 236 101 # About
  shot about
fi

if [ -z "$launcher" ]; then
  # A run in progress: one large file (2 GiB) takes the worker long enough to show the status
  # line's figures and the thin bar under the log.
  mkdir -p "$folders/Large"
  python3 - "$folders/Large/backup.bin.zonk" <<'PY'
import sys
key = bytes([0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x12, 0xF0, 0x68])
with open(sys.argv[1], "wb") as out:
    block = key * (1 << 17)
    for _ in range(2 << 10):
        out.write(block)
PY
  click_at "$window" 30 101   # the Decrypter tab
  click_at "$window" 335 370  # Clear object(s)
  add_folder "$folders/Large"
  click_at "$window" 507 370  # Decrypt
  sleep 1
  shot progress
  rm -f "$folders/Large/backup.bin"
fi

kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
