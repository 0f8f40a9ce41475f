#!/bin/sh
# End to end, out of process: starts the real windowed program under Xvfb as a person would,
# answers its boxes with xdotool and checks the exit codes (no pair: 1; terms declined: 0;
# window closed: 0), one full run from the window over a demo tree, and that every box and
# dialog shows exactly its caption in its title bar (_NET_WM_NAME, which the toolkit formats).
# On Linux a second run, with a key from one encrypted file and deletion asked for, shows a
# mismatch, a refusal and a file kept in the saved log, and leaves the fresh HOME it ran under
# empty (no record of the folders its dialogs showed); QD_E2E_SCREENSHOT names where its
# Results page is saved as a picture. Under Wine the full run's dialogs leave no key of their
# settings store in the registry that was not there before, and keep one that was.
# Usage: end_to_end.sh PROGRAM CLOSE-HELPER, or end_to_end.sh --wine PROGRAM.exe CLOSE-HELPER.exe
# DROP-HELPER.exe for the Windows build under Wine (paths handed to it in Windows form). Under Wine
# the demo tree lies in a folder named in Cyrillic, outside code page 1252: the shell's folder
# browser is opened and cancelled, the folder is dropped onto the window as WM_DROPFILES
# (DROP-HELPER, tests/gui/win_drop_files.cpp), decrypted, and the log is saved into it; the saved
# log's lines must read with "\" throughout. Exit code 77 (skipped) without xvfb-run, xdotool,
# xauth or xprop.
set -u
launcher=""
program=$1
closer=$2
dropper=""
if [ "$1" = "--wine" ]; then
  launcher=wine
  program=$2
  closer=$3
  dropper=$4
fi
# Names outside ASCII pass the command line as UTF-8 (Wine reads arguments in the locale's set).
export LC_ALL=C.UTF-8

if [ -z "${QD_E2E_INSIDE_XVFB:-}" ]; then
  for tool in xvfb-run xdotool xauth xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  QD_E2E_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" sh "$0" "$@"
fi
unset QT_QPA_PLATFORM
# On a loaded machine the server may take a moment before it takes connections (-noreset above:
# otherwise it starts over each time its last client, such as this probe, leaves).
i=0
until xprop -root >/dev/null 2>&1; do
  i=$((i + 1))
  [ $i -lt 200 ] || { echo "FAIL: the X server on $DISPLAY does not answer"; exit 1; }
  sleep 0.1
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program starts in the test's own folder, where its folder picker opens: a small folder is
# listed at once (Wine's picker is slow to list a big one and takes no typing meanwhile).
cd "$work"
# A path as the program takes it.
path_of() { if [ -n "$launcher" ]; then winepath -w "$1" 2>/dev/null; else echo "$1"; fi; }
# Starts the program in the background with the arguments given.
start() { $launcher "$program" "$@" & }
# Asks window $1, titled $2, to close as its close button does: the Windows helper finds it by
# its title.
close_window() {
  if [ -n "$launcher" ]; then $launcher "$closer" "$2"; else "$closer" "$1"; fi
}
# The shell's folder browser shows the program's title above its tree and a caption of its own.
picker_title="^Please select the folder your want to add:$"
[ -z "$launcher" ] || picker_title="^Browse for Folder$"
# The demo tree's folder: under Wine one named in Cyrillic ("Documents").
demo=demo
[ -z "$launcher" ] || demo=$(printf '\320\224\320\276\320\272\321\203\320\274\320\265\320\275\321\202\321\213')
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits up to 30 s for a shown window whose title matches $1; prints its id.
wait_window() {
  i=0
  while [ $i -lt 300 ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# Checks that the title bar of window $1 reads exactly $2: the UTF-8 title that window managers
# show, not only the Latin-1 WM_NAME that xdotool searches.
expect_title() {
  shown=$(xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
  [ "$shown" = "$2" ] || fail "title bar reads '$shown', expected '$2'"
}

# Focuses the window $1 and presses the key $2.
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.2
  xdotool key "$2"
}

# Clicks at client position ($2, $3) of window $1, focused first (under Wine the first click on
# a window that is not active only activates it).
click_at() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.1
  xdotool click 1
}

# Waits for process $1 and checks its exit code against $2.
expect_exit() {
  wait "$1"
  code=$?
  [ "$code" -eq "$2" ] || fail "$3: exit code $code, expected $2"
}

# A pair and a demo tree, encrypted with the key 0102030405060708.
python3 - "$work" "$demo" <<'PY' || { echo "python3 is needed to build the demo files"; exit 1; }
import os, random, sys
work = sys.argv[1]
demo = sys.argv[2]
key = bytes(range(1, 9))
def encrypt(data): return bytes(b ^ key[i % 8] for i, b in enumerate(data))
def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(data)
random.seed(3)
for name in ['pair/photo.jpg', demo + '/report.pdf', demo + '/sub/letter.doc', demo + '/sub/deeper/table.xls']:
    plain = bytes(random.getrandbits(8) for _ in range(5000))
    write(os.path.join(work, 'expected', name), plain)
    write(os.path.join(work, name + '.zonk'), encrypt(plain))
write(os.path.join(work, 'pair/photo.jpg'), open(os.path.join(work, 'expected/pair/photo.jpg'), 'rb').read())
PY

echo "1. no pair: the no-key box, exit code 1, no window"
start
pid=$!
if box=$(wait_window "^No key found$"); then
  xdotool search --name "^Tervane Decrypter for" >/dev/null 2>&1 && fail "a window was shown without a key"
  expect_title "$box" "No key found"
  press "$box" Return
else
  fail "no 'No key found' box"; kill "$pid"
fi
expect_exit "$pid" 1 "no pair"

echo "2. terms declined: key box, terms question, exit code 0, no window"
start "$(path_of "$work/pair/photo.jpg.zonk")" "$(path_of "$work/pair/photo.jpg")"
pid=$!
if box=$(wait_window "^Decryption key found$"); then press "$box" Return; else fail "no key box"; fi
if box=$(wait_window "^Terms of use$"); then
  expect_title "$box" "Terms of use"
  press "$box" Escape
else
  fail "no terms question"
fi
expect_exit "$pid" 0 "terms declined"

echo "3. terms accepted: a run over the demo tree from the window, then the window closed"
if [ -n "$launcher" ]; then
  # The dialogs' settings store is the registry of this build's own prefix: it starts without it.
  # A key there before a dialog stays; one that the dialog's store made is removed again.
  wine reg delete 'HKCU\Software\QtProject' /f >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\QtProject\Kept' /v mark /d before /f >/dev/null 2>&1 || fail "could not make a key before the run"
fi
# Under Wine the program starts in the demo folder, where its save dialog opens.
[ -z "$launcher" ] || cd "$work/$demo"
start "$(path_of "$work/pair/photo.jpg.zonk")" "$(path_of "$work/pair/photo.jpg")"
pid=$!
cd "$work"
if box=$(wait_window "^Decryption key found$"); then
  expect_title "$box" "Decryption key found"
  press "$box" Return
else
  fail "no key box"
fi
if box=$(wait_window "^Terms of use$"); then
  expect_title "$box" "Terms of use"
  press "$box" Return
else
  fail "no terms question"
fi
if window=$(wait_window "^Tervane Decrypter for Quorvale$"); then
  expect_title "$window" "Tervane Decrypter for Quorvale"
  sleep 1
  click_at "$window" 335 370   # Clear object(s): the drive list goes
  click_at "$window" 82 370    # Add folder
  if picker=$(wait_window "$picker_title"); then
    sleep 1
    xdotool windowfocus --sync "$picker" 2>/dev/null || true
    if [ -z "$launcher" ]; then
      expect_title "$picker" "Please select the folder your want to add:"
      xdotool type --delay 20 "$work/$demo"
      sleep 0.3
      press "$picker" Return
    else
      # The shell's browser has no box to type a path into: cancelled (Escape until it has gone,
      # as it takes no keys while it fills its tree), which leaves the list empty and Decrypt
      # disabled; the folder then comes as the shell drops it.
      tries=0
      while [ $tries -lt 10 ] && xdotool search --onlyvisible --name "$picker_title" >/dev/null 2>&1; do
        press "$picker" Escape
        sleep 1
        tries=$((tries + 1))
      done
      xdotool search --onlyvisible --name "$picker_title" >/dev/null 2>&1 && fail "the folder browser did not close"
      sleep 0.5
      wine reg query 'HKCU\Software\QtProject\Kept' /v mark 2>/dev/null | grep -q before ||
        fail "a dialog removed a key of the settings store that was there before it"
      wine reg delete 'HKCU\Software\QtProject' /f >/dev/null 2>&1 || fail "could not remove the key made before"
      sleep 0.5
      $launcher "$dropper" "Tervane Decrypter for Quorvale" "$(path_of "$work/$demo")" || fail "could not drop the folder"
      # The drop is a posted message: handled once the window's queue reaches it.
      sleep 1
    fi
    sleep 0.5
  else
    fail "no folder picker"
  fi
  click_at "$window" 507 370   # Decrypt
  if [ -n "$launcher" ]; then
    # Under Wine the first click after a dialog has closed may only activate the window again.
    i=0
    while [ $i -lt 50 ] && [ ! -f "$work/$demo/sub/deeper/table.xls" ]; do sleep 0.1; i=$((i + 1)); done
    [ -f "$work/$demo/sub/deeper/table.xls" ] || click_at "$window" 507 370
  fi
  i=0
  while [ $i -lt 600 ]; do
    [ -f "$work/$demo/sub/deeper/table.xls" ] && [ -f "$work/$demo/report.pdf" ] && [ -f "$work/$demo/sub/letter.doc" ] && break
    sleep 0.1
    i=$((i + 1))
  done
  sleep 0.5
  for name in "$demo/report.pdf" "$demo/sub/letter.doc" "$demo/sub/deeper/table.xls"; do
    cmp -s "$work/$name" "$work/expected/$name" || fail "$name was not decrypted"
    [ -f "$work/$name.zonk" ] || fail "$name.zonk was deleted although it is kept by default"
  done
  sleep 0.5
  click_at "$window" 81 370    # Save log, on the Results page that the run left showing
  if dialog=$(wait_window "^Save log file as$"); then
    expect_title "$dialog" "Save log file as"
    tries=0
    if [ -z "$launcher" ]; then
      press "$dialog" Escape
    else
      # It opens in the program's working folder, the Cyrillic one. Wine's dialog takes no keys
      # until it has filled its views: the name is typed until the dialog takes it.
      while [ $tries -lt 10 ] && xdotool search --onlyvisible --name "^Save log file as$" >/dev/null 2>&1; do
        press "$dialog" ctrl+a
        xdotool type --delay 20 "log.txt"
        sleep 0.3
        press "$dialog" Return
        sleep 1
        tries=$((tries + 1))
      done
      log="$work/$demo/log.txt"
      i=0
      while [ $i -lt 50 ] && [ ! -s "$log" ]; do sleep 0.1; i=$((i + 1)); done
      if [ -f "$log" ]; then
        # In code page 1252 the Cyrillic name reads as question marks; the separators are "\".
        grep -q 'Decrypted file: Z:\\.*\\sub\\deeper\\table\.xls' "$log" || fail "the saved log lacks the line of table.xls with backslashes: $(cat "$log")"
        grep -q '/' "$log" && fail "a line of the saved log holds a '/': $(cat "$log")"
        grep -q '^Finished!' "$log" || fail "the saved log does not end the run with Finished!"
      else
        fail "no log saved into the folder named in Cyrillic"
      fi
    fi
    # A Return that reached the window after the dialog had gone opens it again (its focused
    # button is Save log): cancelled until none is left.
    tries=0
    while [ $tries -lt 10 ] && dialog=$(xdotool search --onlyvisible --name "^Save log file as$" 2>/dev/null | head -n 1) &&
      [ -n "$dialog" ]; do
      press "$dialog" Escape
      sleep 1
      tries=$((tries + 1))
    done
    if [ -n "$launcher" ]; then
      # Once no save dialog is open (a late Return may have opened one again), no key of the
      # store is left either.
      tries=0
      while [ $tries -lt 10 ] && wine reg query 'HKCU\Software\QtProject' >/dev/null 2>&1; do
        dialog=$(xdotool search --onlyvisible --name "^Save log file as$" 2>/dev/null | head -n 1)
        [ -z "$dialog" ] || press "$dialog" Escape
        sleep 1
        tries=$((tries + 1))
      done
      wine reg query 'HKCU\Software\QtProject' >/dev/null 2>&1 &&
        fail "the save dialog left a settings key that was not there before: $(wine reg query 'HKCU\Software\QtProject' /s 2>&1 | tr -d '\r' | tr '\n' ' ')"
    fi
  else
    fail "no save dialog"
  fi
  sleep 0.5
  if [ -z "$launcher" ]; then
    click_at "$window" 30 101  # the first tab, which takes the keyboard focus
    xdotool key Right Right    # the Options page
  else
    # Under Wine the first click after a dialog closes only activates the window again.
    click_at "$window" 30 101
    click_at "$window" 30 101  # the first tab, which takes the keyboard focus
    xdotool key Right Right    # the Options page
  fi
  sleep 0.3
  click_at "$window" 200 150   # the text of "Keep encrypted files": selects it only
  xdotool key space            # unticks it: the confirmation question
  if box=$(wait_window "^Please confirm$"); then
    expect_title "$box" "Please confirm"
    press "$box" Escape        # No: the option stays on
  else
    fail "no confirmation question"
  fi
  sleep 0.5
  close_window "$window" "Tervane Decrypter for Quorvale" || fail "could not ask the window to close"
else
  fail "no main window"; kill "$pid"
fi
expect_exit "$pid" 0 "window closed"

if [ -z "$launcher" ]; then
  echo "4. a key from one encrypted file: a mismatch, a refusal and a file kept, as the log tells them"
  # The key from a PNG alone (not proven), a text named .png (a mismatch), a folder in the way of
  # an output (a refusal) and a text kept although deletion is asked for; under a fresh HOME,
  # which the dialogs must leave as empty as they found it.
  python3 - "$work" <<'PY' || { echo "python3 is needed to build the demo files"; exit 1; }
import os, struct, sys, zlib
work = sys.argv[1]
key = bytes(range(1, 9))
def encrypt(data): return bytes(b ^ key[i % 8] for i, b in enumerate(data))
def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\0' + bytes((x * 7 + y * 3) % 256 for x in range(48)) for y in range(40))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 48, 40, 8, 0, 0, 0, 0)) + \
      chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
for name, data in [('key/picture.png', png), ('outcomes/notes.png', b'shopping list: bread, milk\n' * 40),
                   ('outcomes/letter.txt', b'Dear all, the files are back.\n'), ('outcomes/blocked.txt', b'in the way')]:
    os.makedirs(os.path.join(work, os.path.dirname(name)), exist_ok=True)
    open(os.path.join(work, name + '.zonk'), 'wb').write(encrypt(data))
os.makedirs(os.path.join(work, 'outcomes/blocked.txt'))
PY
  home="$work/home"
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="" "$program" "$work/key/picture.png.zonk" &
  pid=$!
  if box=$(wait_window "^Decryption key found$"); then press "$box" Return; else fail "no key box from one file"; fi
  if box=$(wait_window "^Terms of use$"); then press "$box" Return; else fail "no terms question"; fi
  if window=$(wait_window "^Tervane Decrypter for Quorvale$"); then
    sleep 1
    click_at "$window" 30 101  # the first tab, which takes the keyboard focus
    xdotool key Right Right    # the Options page
    sleep 0.3
    click_at "$window" 200 150
    xdotool key space          # unticks "Keep encrypted files": the confirmation question
    if box=$(wait_window "^Please confirm$"); then press "$box" Return; else fail "no confirmation question"; fi
    sleep 0.5
    click_at "$window" 30 101  # back to the Decrypter page
    sleep 0.3
    click_at "$window" 335 370 # Clear object(s)
    click_at "$window" 82 370  # Add folder
    if picker=$(wait_window "$picker_title"); then
      sleep 1
      xdotool windowfocus --sync "$picker" 2>/dev/null || true
      xdotool type --delay 20 "$work/outcomes"
      sleep 0.3
      press "$picker" Return
      sleep 0.5
    else
      fail "no folder picker"
    fi
    click_at "$window" 507 370 # Decrypt
    i=0
    while [ $i -lt 300 ] && { [ ! -f "$work/outcomes/letter.txt" ] || [ ! -f "$work/outcomes/notes.png" ]; }; do
      sleep 0.1
      i=$((i + 1))
    done
    sleep 2
    # What the user reads: the Results page at the run's end.
    shot="${QD_E2E_SCREENSHOT:-$work/outcomes.png}"
    command -v import >/dev/null 2>&1 && import -window "$window" "$shot" 2>/dev/null
    click_at "$window" 81 370  # Save log
    if dialog=$(wait_window "^Save log file as$"); then
      sleep 1
      press "$dialog" ctrl+a
      xdotool type --delay 20 "$work/outcomes-log.txt"
      sleep 0.3
      press "$dialog" Return
      i=0
      while [ $i -lt 50 ] && [ ! -s "$work/outcomes-log.txt" ]; do sleep 0.1; i=$((i + 1)); done
    else
      fail "no save dialog"
    fi
    log="$work/outcomes-log.txt"
    if [ -f "$log" ]; then
      for line in "Status: Check failed! The decrypted file does not hold what a PNG file holds" \
                  "The decrypted file was written but contradicts its type; the encrypted file is kept." \
                  "Not decrypted: its output $work/outcomes/blocked.txt exists and cannot be replaced" \
                  "Encrypted file kept: the key was not proven by a pair" \
                  "Summary: 1 decrypted (0 verified, 1 unchecked), 1 mismatched, 1 failed, 0 skipped" \
                  "1 encrypted files kept although deletion was asked for"; do
        grep -qF "$line" "$log" || fail "the log lacks '$line': $(cat "$log")"
      done
      [ "$(grep -c 'Successfully processed!' "$log")" -eq 1 ] || fail "a file not restored reads as a success: $(cat "$log")"
    else
      fail "no log saved"
    fi
    [ -f "$work/outcomes/notes.png.zonk" ] || fail "the encrypted file of a mismatch was deleted"
    [ -f "$work/outcomes/letter.txt.zonk" ] || fail "an encrypted file was deleted with a key no pair proved"
    close_window "$window" "Tervane Decrypter for Quorvale" || fail "could not ask the window to close"
  else
    fail "no main window"; kill "$pid"
  fi
  expect_exit "$pid" 0 "window closed"
  left=$(find "$home" -mindepth 1 2>/dev/null)
  [ -z "$left" ] || fail "the window left a record in its HOME: $left"
fi

[ "$failures" -eq 0 ] && echo "PASS" && exit 0
exit 1
