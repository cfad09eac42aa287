#!/usr/bin/env bash
# A press on the German flag of the running assistant: the close then stores language 4 in
# line 41 of settings.txt.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

dir="$(stage_copy)"
# Line 41 starts as anything but 4, so only the press can put 4 there.
sed -i '42s/^[^\r]*/1/' "$dir/settings.txt"
start_in "$dir" ./brindlemoor.exe
pid=$LAST_PID
win="$(wait_window "Tallyfox 1.0" 90)"
sleep 1

# The German flag: Image126 at client (727, 8), 14 x 11.
click_client "$win" 734 13
sleep 0.5
close_window "$win"
wait_exit "$pid" 30

line="$(settings_line "$dir/settings.txt" 41)"
[ "$line" = "4" ] || fail "settings.txt line 41 is \"$line\", not \"4\""
echo "language: ok"
