#!/usr/bin/env bash
# A stored parameter of 100,000,000 characters (line 43 of "settings.txt", the second strategy's):
# all digits, and the same ending in "/" (a value holding a path separator, which the error
# keeps whole). Every spin gives the conversion error box and the next spin is handled; the
# settings page, which shows the parameter, opens and closes; the close saves the file with the
# parameter as loaded. Usage: huge_parameter_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
send="$BUILD/bin/tallyfox-send"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# spin_with_box WHAT: sends a spin, which raises the error box, and dismisses the box; the
# sender exits 0 once the box is gone.
spin_with_box() {
  local sender start box
  start="$(now_ms)"
  "$send" 17 &
  sender=$!
  wait_for "no error box after $1" error_box
  box="$SEEN"
  echo "figures: $case, $1: the box seen after $(($(now_ms) - start)) ms"
  close_window "$box"
  timeout "$E2E_HANG" tail --pid="$sender" -f /dev/null || fail "$1: the sender still waits after the box closed"
  wait "$sender" || fail "$1: the sender did not exit 0"
}

# answered WHAT: a message that enters nothing is answered, so the window is free.
answered() {
  local start
  start="$(now_ms)"
  timeout "$E2E_HANG" "$send" abc || fail "the window did not answer after $1"
  echo "figures: $case, $1: the window answered after $(($(now_ms) - start)) ms"
  no_error_box "$1"
}

# Each case: its name and the parameter's last character.
for last in 7 /; do
  case="digits"
  [ "$last" = 7 ] || case="digits ending in $last"
  DIR="$(stage_copy)"
  settings_digits "$DIR/settings.txt" 43 100000000 "$last"
  cp "$DIR/settings.txt" "$E2E_TMP/settings.loaded"
  start_in "$DIR" ./brindlemoor.exe
  PID=$LAST_PID
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"

  spin_with_box "the first spin"
  spin_with_box "the next spin"

  click_client "$WIN" 189 13  # the settings tab
  answered "the settings page opened"
  spin_with_box "a spin on the settings page"
  click_client "$WIN" 63 13  # the strategies tab
  answered "the settings page closed"

  close_window "$WIN"
  wait_exit "$PID"
  # The close writes the window's place, the language and the feed mode; every other line goes
  # back as it was loaded.
  python3 - "$E2E_TMP/settings.loaded" "$DIR/settings.txt" <<'PY' || fail "$case: the close changed the stored lines"
import sys
loaded = open(sys.argv[1], "rb").read().split(b"\r\n")
saved = open(sys.argv[2], "rb").read().split(b"\r\n")
if len(saved) != len(loaded):
    sys.exit(f"{len(saved)} lines saved, {len(loaded)} loaded")
changed = [i for i in range(len(loaded)) if loaded[i] != saved[i] and i not in (39, 40, 41, 47)]
if changed:
    sys.exit(f"lines {changed} changed")
PY
  rm -rf "$DIR" "$E2E_TMP/settings.loaded"
done
echo "PASS"
