#!/usr/bin/env bash
# Inputs of any size leave the window free. Line 42 of "settings.txt" (the first strategy's
# parameter) holds 2,000,000 digits: a spin gives the error box, the box fits the screen, and
# once it is dismissed the next spin gives its box as well. A spin message of 70,000 bytes sent
# with tallyfox-send is answered. Usage: input_bounds_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
send="$BUILD/bin/tallyfox-send"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# box_after WHAT: sets BOX to the error box (titled "Tallyfox") once it shows, and BOX_MS to
# when it was seen.
box_after() {
  local start
  start="$(now_ms)"
  wait_for "no error box after $1" error_box
  BOX="$SEEN"
  BOX_MS=$(($(now_ms) - start))
}

# spin_with_box WHAT: sends a spin, which raises the error box; checks the box and dismisses it;
# the sender exits 0 once the box is gone.
spin_with_box() {
  local sender bx by bw bh
  "$send" 17 &
  sender=$!
  box_after "$1"
  kill -0 "$sender" 2>/dev/null || fail "$1: the sender did not wait for the box"
  read -r bx by bw bh < <(python3 "$E2E_DIR/xtool.py" frame "$BOX")
  [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le "$screen_w" ] && [ $((by + bh)) -le "$screen_h" ] ||
    fail "$1: the box ($bx $by $bw x $bh) does not fit the screen ($screen_w x $screen_h)"
  close_window "$BOX"
  timeout "$E2E_HANG" tail --pid="$sender" -f /dev/null || fail "$1: the sender still waits after the box closed"
  wait "$sender" || fail "$1: the sender did not exit 0"
  echo "figures: $1: the box (${bw} x ${bh}) seen after ${BOX_MS} ms"
}

screen_w="$(xdotool getdisplaygeometry | cut -d' ' -f1)"
screen_h="$(xdotool getdisplaygeometry | cut -d' ' -f2)"

DIR="$(stage_copy)"
settings_digits "$DIR/settings.txt" 42 2000000
start_in "$DIR" ./brindlemoor.exe
PID=$LAST_PID
WIN="$(wait_window "Tallyfox 1.0")"
handled "$WIN"

rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$PID/status"; }
rss_before="$(rss_kb)"
spin_with_box "the first spin"
# The window is free again: the next spin gives its box as well.
spin_with_box "the next spin"
rss_after="$(rss_kb)"
echo "figures: resident memory ${rss_before} KiB before the spins, ${rss_after} KiB after"
[ $((rss_after - rss_before)) -lt 102400 ] || fail "the two boxes took $((rss_after - rss_before)) KiB"

# A message that enters nothing is answered without a box.
start="$(now_ms)"
timeout "$E2E_HANG" "$send" abc || fail "a short message after the boxes was not answered"
echo "figures: a message after the boxes answered in $(($(now_ms) - start)) ms"
no_error_box "a message that enters nothing"

# ---- a spin message of 70,000 bytes is answered -------------------------------------------------
long="$(head -c 70000 /dev/zero | tr '\0' 'q')"
start="$(now_ms)"
timeout "$E2E_HANG" "$send" "$long" || fail "the 70,000-byte message was not answered"
echo "figures: a 70,000-byte message answered in $(($(now_ms) - start)) ms"
no_error_box "the 70,000-byte message"

close_window "$WIN"
wait_exit "$PID"
[ "$(settings_line "$DIR/settings.txt" 42 | wc -c)" -eq 2000001 ] || fail "the close did not keep line 42 whole"
echo "PASS"
