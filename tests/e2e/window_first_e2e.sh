#!/usr/bin/env bash
# The window comes first and the browser's engine after it: the engine's first process starts
# after the window was mapped, by itself; the recognizer page opened 3 s after the start shows
# the help page loaded in the background; and the window stays the same X window all the while
# (never unmapped, never made anew). Usage: window_first_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

dir="$(stage_copy)"
# What help.htm shows: its page colour and the colour of its heading.
page="$(sed -n 's/.*body { background: #\([0-9a-fA-F]\{6\}\);.*/\1/p' "$dir/help.htm")"
heading="$(sed -n 's/.*h1 { color: #\([0-9a-fA-F]\{6\}\);.*/\1/p' "$dir/help.htm")"
[ -n "$page" ] && [ -n "$heading" ] || fail "cannot read the colours of help.htm"

# Every map, unmap and destruction of the window, from its first map on.
events="$E2E_TMP/window-events.log"
python3 "$E2E_DIR/xtool.py" watch "Tallyfox 1.0" >"$events" 2>&1 &
watcher=$!
E2E_PIDS+=("$watcher")
wait_for "the window watch did not start" grep -q '^ready$' "$events"

started=$(date +%s%N)
start_in "$dir" ./brindlemoor.exe
pid=$LAST_PID
win="$(wait_window "Tallyfox 1.0")"
read -r _ first mapped_ms < <(grep '^map ' "$events")
[ "$first" = "$win" ] || fail "the first window mapped was not $win: $(tr '\n' ' ' <"$events")"

# The engine starts without the page being opened, after the window was mapped: its first helper
# process starts then (start times count in clock ticks since boot, hence the one-tick margin).
engine_started() { pgrep -P "$pid" -f QtWebEngineProcess >/dev/null; }
wait_for "the browser's engine did not start" engine_started
helpers="$(pgrep -P "$pid" -f QtWebEngineProcess)"
tick_ms=$((1000 / $(getconf CLK_TCK)))
engine_ms="$(for h in $helpers; do echo $(($(cut -d' ' -f22 "/proc/$h/stat") * tick_ms)); done | sort -n | head -1)"
[ $((engine_ms + tick_ms)) -ge "$mapped_ms" ] \
  || fail "the engine started $((mapped_ms - engine_ms)) ms before the window was mapped"

# The recognizer page, 3 s after the start; the browser's area (client 0, 32, 633 x 473) shows
# help.htm: mostly its page colour, and its heading at the top left.
now=$(date +%s%N)
wait_ms=$((3000 - (now - started) / 1000000))
[ "$wait_ms" -le 0 ] || sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
xdotool mousemove 1275 1020
click_client "$win" 440 14
park_pointer "$win"
window_geometry "$win"
help_shown() {
  local page_share heading_share
  page_share="$(python3 "$E2E_DIR/xtool.py" share "$WIN_X" $((WIN_Y + 32)) 633 473 "$page" 2)"
  heading_share="$(python3 "$E2E_DIR/xtool.py" share "$WIN_X" $((WIN_Y + 32)) 320 60 "$heading" 2)"
  SEEN="page colour $page_share, heading $heading_share per 1000"
  [ "$page_share" -ge 500 ] && [ "$heading_share" -ge 10 ]
}
wait_for "the recognizer page does not show help.htm" help_shown
no_error_box "opening the recognizer page" "$win"

# Still the same window, mapped once and never unmapped or destroyed since.
kill -0 "$watcher" 2>/dev/null || fail "the window watch ended: $(tr '\n' ' ' <"$events")"
[ "$(xdotool search --onlyvisible --name '^Tallyfox 1.0$' | head -n 1)" = "$win" ] \
  || fail "the window is not $win any more"
[ "$(grep -v '^ready$' "$events" | cut -d' ' -f1,2)" = "map $win" ] \
  || fail "the window changed: $(grep -v '^ready$' "$events" | tr '\n' ' ')"

close_window "$win"
wait_exit "$pid"
echo "window first: ok"
