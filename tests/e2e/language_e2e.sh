#!/usr/bin/env bash
# In French the two switches of the settings page say which state they are in: the compactness
# switch, once pressed, reads "Est allumee" (on) beside "Est coupe" (off). Then a press on the
# German flag: the close stores language 4 in line 41 of settings.txt.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

dir="$(stage_copy)"
# Line 41 starts as anything but 4, so only the press can put 4 there.
sed -i '42s/^[^\r]*/1/' "$dir/settings.txt"
start_in "$dir" ./brindlemoor.exe
pid=$LAST_PID
win="$(wait_window "Tallyfox 1.0")"
handled "$win"

# The French flag (Image125 at 711, 8), the settings tab, then the compactness switch (Label262
# at 352, 73; the always-on-top switch, Label263, is below it at 352, 99).
click_client "$win" 718 13
click_client "$win" 189 14
click_client "$win" 360 80
# switch_word TOP TEXT: the switch word drawn on its row, in its colour (its underline crosses
# descenders, so a word to match has none: "Est cou" for "Est coupe").
switch_word() {
  window_geometry "$win"
  python3 "$E2E_DIR/xtool.py" word $((WIN_X + 340)) $((WIN_Y + $1 - 2)) 200 20 BFD72B 13 "$2" >/dev/null
}
wait_for "French: the compactness switch does not read \"Est allumee\" once on" switch_word 73 "Est allumee"
wait_for "French: the always-on-top switch does not read \"Est coupe\" while off" switch_word 99 "Est cou"
click_client "$win" 360 80
wait_for "French: the compactness switch does not read \"Est coupe\" once off" switch_word 73 "Est cou"

# The German flag: Image126 at client (727, 8), 14 x 11.
click_client "$win" 734 13
close_window "$win"
wait_exit "$pid"

line="$(settings_line "$dir/settings.txt" 41)"
[ "$line" = "4" ] || fail "settings.txt line 41 is \"$line\", not \"4\""
echo "language: ok"
