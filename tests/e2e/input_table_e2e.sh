#!/usr/bin/env bash
# Clicks on the input table of the running assistant enter numbers: the pressed cell changes
# its look, the previous one gets its normal look back, and each spin adds a line in its
# colour to the history. Usage: input_table_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

start_assistant
dir="$DIR"
pid=$PID
win="$WIN"

# Client rectangles (left top width height).
cell3="67 372 33 43"     # Image20, number 3 (red)
cell2="67 415 33 43"     # Image34, number 2 (black)
cell00="31 372 36 67"    # Image17, double zero
history="700 107 65 90"  # the first lines of the history

colour() { client_colour "$win" $1; }
red() { echo $((16#${1:0:2})); }
green() { echo $((16#${1:2:2})); }


h0="$(colour "$history")"
c3u="$(colour "$cell3")"
c2u="$(colour "$cell2")"
c00u="$(colour "$cell00")"

# 2: its cell turns pressed and a line enters the black history.
click_client "$win" 83 436
wait_for "cell 2 kept its look after the press" colour_not "$win" $cell2 "$c2u"
wait_for "the history did not change after 2" colour_not "$win" $history "$h0"
h1="$SEEN"
no_error_box "the press on 2"

# 3: cell 2 back to normal, cell 3 pressed, a red line.
click_client "$win" 83 393
wait_for "cell 3 kept its look after the press" colour_not "$win" $cell3 "$c3u"
wait_for "cell 2 did not return to its normal look" colour_is "$win" $cell2 "$c2u"
wait_for "the history did not change after 3" colour_not "$win" $history "$h1"
h2="$SEEN"
[ $(($(red "$h2") - $(red "$h1"))) -gt $(($(green "$h2") - $(green "$h1"))) ] \
  || fail "the line of 3 is not red ($h1 -> $h2)"
no_error_box "the press on 3"

# 00 on the American table the window starts with, pressed with the right button: a green line.
click_client "$win" 49 405 3
wait_for "the double-zero cell kept its look after the press" colour_not "$win" $cell00 "$c00u"
wait_for "cell 3 did not return to its normal look" colour_is "$win" $cell3 "$c3u"
wait_for "the history did not change after 00" colour_not "$win" $history "$h2"
h3="$SEEN"
[ $(($(green "$h3") - $(green "$h2"))) -gt $(($(red "$h3") - $(red "$h2"))) ] \
  || fail "the line of 00 is not green ($h2 -> $h3)"
no_error_box "the press on 00"

kill -0 "$pid" 2>/dev/null || fail "the assistant ended"
close_window "$win"
wait_exit "$pid"
echo "input table: ok"
