#!/usr/bin/env bash
# A stored parameter of 100,000,000 characters (line 43 of "settings.txt", the second strategy's):
# all digits, the same ending in "/" (a value holding a path separator, which the error keeps
# whole), and all single quotes (each a quote the box's walk must look at). Every spin gives the
# conversion error box and the next spin is handled; the settings page, which shows the
# parameter, opens and closes; the close saves the file with the parameter as loaded. The
# figures printed (from a spin sent to its box mapped, as the X server reports the map) compare
# the cases of one run; they are not checked. Usage: huge_parameter_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
send="$BUILD/bin/tallyfox-send"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The clock xtool.py watch stamps its events with.
boot_ms() { python3 -c 'import time; print(int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000))'; }

# Every map of an error box (a window titled "Tallyfox"), with its time.
events="$E2E_TMP/box-events.log"
python3 "$E2E_DIR/xtool.py" watch Tallyfox >"$events" 2>&1 &
E2E_PIDS+=("$!")
wait_for "the box watch did not start" grep -q '^ready$' "$events"

# box_mapped COUNT: true once more than COUNT boxes were mapped; MAPPED is the last one's time.
box_mapped() {
  [ "$(grep -c '^map ' "$events")" -gt "$1" ] || return 1
  MAPPED="$(grep '^map ' "$events" | tail -n 1 | cut -d' ' -f3)"
}

# spin_with_box WHAT: sends a spin, which raises the error box, and dismisses the box; the
# sender exits 0 once the box is gone.
spin_with_box() {
  local sender start box maps
  maps="$(grep -c '^map ' "$events" || true)"
  start="$(boot_ms)"
  "$send" 17 &
  sender=$!
  wait_for "no error box after $1" error_box
  box="$SEEN"
  wait_for "no map of the box after $1 was reported" box_mapped "$maps"
  echo "figures: $case, $1: the box mapped $((MAPPED - start)) ms after the spin was sent"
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

# parameter FILE N COUNT FILL LAST: line N (from 0) of a CR LF file becomes COUNT - 1 FILL
# characters and LAST.
parameter() {
  python3 - "$@" <<'EOF'
import sys
path, line, count, fill, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
lines = open(path, "rb").read().split(b"\r\n")
lines[line] = fill.encode() * (count - 1) + last.encode()
open(path, "wb").write(b"\r\n".join(lines))
EOF
}

# Each case: its name, the parameter's characters and its last one.
for spec in "digits:7:7" "digits ending in /:7:/" "single quotes:':'"; do
  IFS=: read -r case fill last <<<"$spec"
  DIR="$(stage_copy)"
  parameter "$DIR/settings.txt" 43 100000000 "$fill" "$last"
  cp "$DIR/settings.txt" "$E2E_TMP/settings.loaded"
  start_in "$DIR" ./brindlemoor.exe
  PID=$LAST_PID
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"

  spin_with_box "the first spin"
  for k in 2 3 4; do spin_with_box "spin $k"; done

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
