#!/usr/bin/env bash
# A stored parameter of 100,000,000 digits (line 43 of "settings.txt", the second strategy's):
# every spin gives the conversion error box and the next spin is handled; the settings page,
# which shows the parameter, opens and closes; the close saves the file with the parameter as
# loaded. Usage: huge_parameter_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
send="$BUILD/bin/tallyfox-send"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# spin_with_box WHAT: sends a spin, which raises the error box, and dismisses the box; the
# sender exits 0 once the box is gone. Ten seconds without a box means the window hangs.
spin_with_box() {
  local sender start box=""
  start="$(now_ms)"
  "$send" 17 &
  sender=$!
  while [ -z "$box" ]; do
    [ $(($(now_ms) - start)) -le 10000 ] || fail "no error box within 10 s of $1"
    sleep 0.02
    box="$(xdotool search --onlyvisible --name '^Tallyfox$' 2>/dev/null | head -n 1 || true)"
  done
  echo "figures: $1: the box seen after $(($(now_ms) - start)) ms"
  close_window "$box"
  timeout 10 tail --pid="$sender" -f /dev/null || fail "$1: the sender still waits after the box closed"
  wait "$sender" || fail "$1: the sender did not exit 0"
}

# answered WHAT: a message that enters nothing is answered, so the window is free.
answered() {
  local start
  start="$(now_ms)"
  timeout 10 "$send" abc || fail "the window did not answer after $1"
  echo "figures: $1: the window answered after $(($(now_ms) - start)) ms"
  no_error_box "$1"
}

DIR="$(stage_copy)"
settings_digits "$DIR/settings.txt" 43 100000000
cp "$DIR/settings.txt" "$E2E_TMP/settings.loaded"
start_in "$DIR" ./brindlemoor.exe
PID=$LAST_PID
WIN="$(wait_window "Tallyfox 1.0" 120)"
sleep 1

spin_with_box "the first spin"
spin_with_box "the next spin"

window_geometry "$WIN"
xdotool mousemove --sync $((WIN_X + 189)) $((WIN_Y + 13)) click 1  # the settings tab
answered "the settings page opened"
spin_with_box "a spin on the settings page"
xdotool mousemove --sync $((WIN_X + 63)) $((WIN_Y + 13)) click 1  # the strategies tab
answered "the settings page closed"

close_window "$WIN"
wait_exit "$PID" 120
# The close writes the window's place, the language and the feed mode; every other line goes
# back as it was loaded.
python3 - "$E2E_TMP/settings.loaded" "$DIR/settings.txt" <<'EOF' || fail "the close changed the stored lines"
import sys
loaded = open(sys.argv[1], "rb").read().split(b"\r\n")
saved = open(sys.argv[2], "rb").read().split(b"\r\n")
if len(saved) != len(loaded):
    sys.exit(f"{len(saved)} lines saved, {len(loaded)} loaded")
changed = [i for i in range(len(loaded)) if loaded[i] != saved[i] and i not in (39, 40, 41, 47)]
if changed:
    sys.exit(f"lines {changed} changed")
EOF
echo "PASS"
