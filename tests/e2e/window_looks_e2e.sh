#!/usr/bin/env bash
# The main window as the player sees it: the history is output only (a drag, a double click and
# a right click change nothing on the screen; the wheel still scrolls it), the OK caption blinks
# pure red and pure black, and the position saved at close is the window's outer corner, without
# a window manager and under openbox. Usage: window_looks_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
[ -x "$2/tests/test_qt" ] || { echo "FAIL: no $2/tests/test_qt: build first" >&2; exit 1; }
e2e_init "$1" "$2"
xtool() { python3 "$E2E_DIR/xtool.py" "$@"; }
screen() { xtool digest 0 0 1280 1024; }
# settled: the screen's digest once the program has handled the input so far and drawn.
settled() {
  handled "$WIN"
  screen
}
# scrolled: the screen is not as before.
scrolled() { [ "$(screen)" != "$before" ]; }

# at ID X Y: the screen point of a client point of the window.
at() {
  window_geometry "$1"
  echo $((WIN_X + $2)) $((WIN_Y + $3))
}

# saved_corner DIR: "TOP LEFT" as the close wrote them (lines 39 and 40).
saved_corner() { echo "$(settings_line "$1/settings.txt" 39) $(settings_line "$1/settings.txt" 40)"; }

# --- the history --------------------------------------------------------------------------------
start_assistant
for n in 3 2 0 17 00 36 1 14 25 8 11 30 7 19 22 5 28 33 9 12 16 4 27 20 31 6; do
  "$BUILD/bin/tallyfox-send" "$n" || fail "spin message $n was not taken"
done
read -r hx hy <<<"$(at "$WIN" 730 150)"
xdotool mousemove --sync "$hx" "$hy"
before="$(settled)"

xdotool mousedown 1
for dy in 20 60 120 200 260; do
  xdotool mousemove --sync "$hx" $((hy + dy))
  sleep 0.05
done
xdotool mouseup 1
[ "$(settled)" = "$before" ] || fail "a drag in the history changed the screen"

xdotool mousemove --sync "$hx" "$hy" click --repeat 2 --delay 80 1
[ "$(settled)" = "$before" ] || fail "a double click in the history changed the screen"

xdotool click 3
[ "$(settled)" = "$before" ] || fail "a right click in the history changed the screen (a menu?)"

xdotool click --repeat 3 --delay 100 4
handled "$WIN"
wait_for "the wheel did not scroll the history" scrolled
no_error_box "the mouse in the history"

# --- the OK blink ------------------------------------------------------------------------------
click_client "$WIN" 440 14   # the recognizer tab
button() { xtool digest $(at "$WIN" 690 282) 65 65; }
recognize="$(button)"
click_client "$WIN" 722 314  # Recognize: the number waits on OK, which blinks
park_pointer "$WIN"
button_changed() { [ "$(button)" != "$recognize" ]; }
wait_for "OK did not replace Recognize" button_changed
# Each sample: how many pixels of OK's face show the caption in pure red, pure black, the
# skin's text colour and the resting green. At least 30 samples, and as many more as it takes to
# see the caption change colour four times.
phases=""
samples=0
deadline=$((SECONDS + E2E_HANG))
while [ "$samples" -lt 30 ] || [ "${#phases}" -lt 4 ]; do
  [ "$SECONDS" -lt "$deadline" ] || break
  samples=$((samples + 1))
  read -r red black skin green <<<"$(xtool count $(at "$WIN" 690 282) 65 65 FF0000 000000 E6E6E6 008000)"
  if [ "$red" -gt 40 ] && [ "$black" -eq 0 ] && [ "$skin" -eq 0 ]; then
    phase=R
  elif [ "$black" -gt 40 ] && [ "$red" -eq 0 ] && [ "$skin" -eq 0 ]; then
    phase=B
  elif [ "$green" -gt 40 ] && [ -z "$phases" ]; then
    continue  # before the first tick
  else
    fail "OK's caption is neither pure red nor pure black (red $red, black $black, skin text $skin, green $green)"
  fi
  [ "${phases: -1}" = "$phase" ] || phases="$phases$phase"
  sleep 0.15
done
case "$phases" in
RBRB* | BRBR*) ;;
*) fail "OK's caption did not alternate between red and black: $phases" ;;
esac
no_error_box "the blink"

# Without a window manager there is no frame: the outer corner lies the design's caption of 24
# pixels above the client area.
window_geometry "$WIN"
expected="$((WIN_Y - 24)) $WIN_X"
close_window "$WIN"
wait_exit "$PID"
[ "$(saved_corner "$DIR")" = "$expected" ] ||
  fail "without a window manager the close saved Top Left $(saved_corner "$DIR"), not $expected"

# --- under openbox ---------------------------------------------------------------------------------
openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
E2E_PIDS+=("$!")
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "openbox did not start" wm_up

# frame_corner ID: "TOP LEFT" of the window's frame as the X server has it, after checking that
# the frame the window manager announces (_NET_FRAME_EXTENTS) is the one around the window.
frame_corner() {
  local extents fx fy fw fh cx cy cw ch l r t b
  extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')"
  [ -n "$extents" ] || fail "openbox gave the window no frame"
  IFS=', ' read -r l r t b <<<"$extents"
  read -r fx fy fw fh <<<"$(xtool frame "$1")"
  read -r cx cy cw ch <<<"$(xtool place "$1")"
  [ "$fx" -eq $((cx - l)) ] && [ "$fy" -eq $((cy - t)) ] && [ "$fw" -eq $((cw + l + r)) ] &&
    [ "$fh" -eq $((ch + t + b)) ] ||
    fail "the frame $fx,$fy ${fw}x$fh is not the announced one ($extents) around $cx,$cy ${cw}x$ch"
  echo "$fy $fx"
}

# settled_corner ID: the frame's corner (in SEEN) is where it was before the program and the
# window manager handled all that was sent to them (the window settles where its frame puts it).
settled_corner() {
  local before="$SEEN"
  xtool settled "$1" "$E2E_HANG" || fail "the window $1 or openbox stopped answering"
  SEEN="$(frame_corner "$1")"
  [ "$SEEN" = "$before" ]
}

# run_under_openbox FOLDER [MOVE_X MOVE_Y]: the assistant in its own copy of the staged folder,
# moved through the window manager when asked; the saved corner must be the frame's.
run_under_openbox() {
  local dir="$E2E_TMP/$1" pid win corner
  cp -a "$BUILD/stage/Brindlemoor" "$dir"
  start_in "$dir" ./brindlemoor.exe
  pid=$LAST_PID
  win="$(wait_window "Tallyfox 1.0")"
  if [ $# -eq 3 ]; then
    xtool settled "$win" "$E2E_HANG" || fail "the window $win or openbox stopped answering"
    xdotool windowmove --sync "$win" "$2" "$3"
  fi
  wait_for "the window under openbox does not stay in place" settled_corner "$win"
  corner="$SEEN"
  close_window "$win"
  wait_exit "$pid"
  [ "$(saved_corner "$dir")" = "$corner" ] ||
    fail "under openbox ($1) the close saved Top Left $(saved_corner "$dir"), the frame's corner is $corner"
}
run_under_openbox placed
run_under_openbox moved 180 90

# The backend's own test of the frame, on this display.
BRINDLEMOOR_QT_TEST_PLATFORM=xcb "$BUILD/tests/test_qt" \
  --gtest_filter=QtBackendTest.TheFormsPlaceIsTheOuterCornerOfTheFrameTheWindowGets >"$E2E_TMP/qt.log" 2>&1 ||
  fail "the backend's frame test failed under openbox: $(grep -A4 Failure "$E2E_TMP/qt.log")"

echo "window looks: ok"
