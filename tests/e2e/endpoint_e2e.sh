#!/usr/bin/env bash
# Spin messages with real windows. Two assistants on one display: the first takes the
# messages; killed, the second takes them over within a second, plus what the machine's load
# adds to its wake-ups. A sender whose spin raises an error box (a strategy parameter that is no
# number) waits through the box, while the box's loop still answers other messages, and exits 0
# once it is closed. A second display with an assistant of its own: a message sent on one
# display reaches only the window on that one.
# Usage: endpoint_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
send="$BUILD/bin/tallyfox-send"
caption="Tallyfox 1.0"

# assistant NAME [failing]: starts the assistant in a copy of its own; a failing one has a
# second strategy parameter that is no number, so every spin raises the error box. Sets LAST_PID.
assistant() {
  local dir="$E2E_TMP/$1"
  cp -a "$BUILD/stage/Brindlemoor" "$dir"
  [ "${2:-}" != failing ] || sed -i '44s/.*/x\r/' "$dir/settings.txt"
  start_in "$dir" ./brindlemoor.exe
}

# wait_windows N: waits until N assistant windows show on this display and their programs are
# through their start.
wait_windows() {
  local id
  wait_for "fewer than $1 assistant windows on $DISPLAY" windows_shown "$1"
  for id in $(xdotool search --onlyvisible --name "^$caption\$"); do handled "$id"; done
}
windows_shown() { [ "$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | wc -l)" -ge "$1" ]; }

# box_on DISPLAY: the id of the error box shown there, or nothing.
box_on() { DISPLAY="$1" xdotool search --onlyvisible --name '^Tallyfox$' 2>/dev/null | head -n 1 || true; }

# wait_box DISPLAY: the id of the error box once it shows there.
wait_box() {
  DISPLAY="$1" wait_for "no error box on $1" error_box
  echo "$SEEN"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

display_a="$DISPLAY"
assistant first
first=$LAST_PID
wait_windows 1
assistant second failing
second=$LAST_PID
wait_windows 2
grep -q "go to another window for now" "$E2E_TMP/program.log" || fail "the second assistant did not stand by"

# The first takes the messages: a spin that the second would answer with an error box.
timeout "$E2E_HANG" "$send" 5 || fail "the first assistant did not take a spin"
[ -z "$(box_on "$display_a")" ] || fail "the standing-by assistant took the spin"

# The take-over waits on a few wake-ups (the standing-by window's timer and loop, the sender's
# retry and start); beside it a reference process that only sleeps 10 ms at a time measures how
# late this machine lets a waiting process wake. The take-over must come within a second plus
# that lateness for each of those four wake-ups.
python3 - "$E2E_TMP/lag" <<'PY' &
import os, sys, time
path, worst = sys.argv[1], 0.0
open(path, "w").write("0\n")
while True:
    t = time.monotonic()
    time.sleep(0.01)
    late = (time.monotonic() - t - 0.01) * 1000
    if late > worst:
        worst = late
        with open(path + ".tmp", "w") as f:
            f.write("%d\n" % worst)
        os.replace(path + ".tmp", path)
PY
lag=$!
E2E_PIDS+=("$lag")
wait_for "the reference process did not start" test -s "$E2E_TMP/lag"
kill -9 "$first"
wait "$first" 2>/dev/null || true
start=$(now_ms)
deadline=$((SECONDS + E2E_HANG))
until "$send" probe 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the second assistant did not take over"
  sleep 0.02
done
took=$(($(now_ms) - start))
late="$(cat "$E2E_TMP/lag")"
kill "$lag"
echo "figures: take-over after the first assistant was killed: $took ms (a waiting process woke up to $late ms late meanwhile)"
[ "$took" -le $((1000 + 4 * late)) ] || fail "the take-over took $took ms, beyond 1000 + 4 x $late ms"

# A spin that raises the error box: its sender waits while the box is open, past every
# deadline of the endpoint, and the box's loop answers another message meanwhile.
"$send" 17 &
waiting=$!
box="$(wait_box "$display_a")"
timeout "$E2E_HANG" "$send" undo || fail "a message sent during the error box was not answered"
# Past the endpoint's 2 s deadline for a sender, and then a message through the window, which
# drops the senders past their deadline before it reads anything.
sleep 3
timeout "$E2E_HANG" "$send" probe || fail "a message sent past the deadline during the error box was not answered"
kill -0 "$waiting" 2>/dev/null || fail "the sender did not wait for the error box"
close_window "$box"
wait "$waiting" || fail "the sender of the spin that raised the error box did not exit 0"
[ -z "$(box_on "$display_a")" ] || fail "an error box is left on $display_a"

# A second display with an assistant of its own.
start_xvfb
display_b="$DISPLAY"
assistant third failing
wait_windows 1
for pair in "$display_b $display_a" "$display_a $display_b"; do
  read -r on other <<<"$pair"
  DISPLAY="$on" "$send" 9 &
  waiting=$!
  box="$(wait_box "$on")"
  [ -z "$(box_on "$other")" ] || fail "a spin sent on $on reached the assistant on $other"
  DISPLAY="$on" close_window "$box"
  wait "$waiting" || fail "the spin sent on $on was not answered"
done
kill -0 "$second" 2>/dev/null || fail "the second assistant ended"
echo "endpoint: ok"
