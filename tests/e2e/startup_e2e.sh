#!/usr/bin/env bash
# The assistant opens its window in the staged installed folder, centred and in English, and
# writes its settings when it is closed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

dir="$(stage_copy)"
before="$(cat "$dir/settings.txt")"
start_in "$dir" ./brindlemoor.exe
pid=$LAST_PID
win="$(wait_window "Tallyfox 1.0")"
window_geometry "$win"
[ "$WIN_W" = 786 ] && [ "$WIN_H" = 659 ] || fail "client area is ${WIN_W}x${WIN_H}, not 786x659"
[ "$WIN_X" -ge 246 ] && [ "$WIN_X" -le 248 ] || fail "window not centred horizontally (x=$WIN_X)"
[ "$WIN_Y" -ge 150 ] && [ "$WIN_Y" -le 200 ] || fail "window not centred vertically (y=$WIN_Y)"

# The strategies tab is selected (light green) and the settings tab is not.
handled "$win"
tabs_differ() {
  SEEN="$(client_colour "$win" 20 4 60 16) and $(client_colour "$win" 146 4 60 16)"
  [ "${SEEN% and *}" != "${SEEN#* and }" ]
}
wait_for "selected and other tabs look the same" tabs_differ

close_window "$win"
wait_exit "$pid"

s="$dir/settings.txt"
[ "$(wc -l <"$s")" -eq 50 ] || fail "settings.txt has $(wc -l <"$s") lines"
[ "$(grep -c $'\r$' "$s")" -eq 50 ] || fail "settings.txt lines do not all end in CR LF"
[ "$(settings_line "$s" 41)" = 2 ] || fail "line 41 is '$(settings_line "$s" 41)', not 2"
for n in 42 43 44 45 46 48 49; do
  [ "$(settings_line "$s" "$n")" = "$(echo "$before" | sed -n "$((n + 1))p" | tr -d '\r')" ] \
    || fail "line $n changed"
done
echo "startup: ok"
