#!/usr/bin/env bash
# Every word of the window on the screen, clear of its neighbours: the last word of the leaders'
# tip inside its panel in French, German and Italian; background between the Italian option
# captions and their switch words, and between the two French links; the box of the totals with
# its lower edge below its last row. Usage: every_word_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
xtool() { python3 "$E2E_DIR/xtool.py" "$@"; }

WHITE=FFFFFF
LINK=BFD72B  # the links and the switch words

# The leaders' parameter (line 45) at 1: one spin is enough for the tip that marks them.
start_assistant 45=1

# client_runs X Y W H COLOUR: the runs of client columns holding the colour ("FIRST-LAST" ...).
client_runs() {
  local runs run out=""
  window_geometry "$WIN"
  runs="$(xtool runs $((WIN_X + $1)) $((WIN_Y + $2)) "$3" "$4" "$5")"
  for run in $runs; do out="$out $((${run%-*} - WIN_X))-$((${run#*-} - WIN_X))"; done
  echo "${out# }"
}

# --- the leaders' tip -------------------------------------------------------------------------
# Flags at client x 711 (French), 727 (German), 743 (Italian); the leaders are the fourth item of
# the strategy menu. Each spin runs the leaders, which write their tip in the current language.
click_client "$WIN" 718 13
click_client "$WIN" 570 43
spin=0
for case in "718 French fiches" "734 German markiert" "750 Italian fiches"; do
  read -r flag language word <<<"$case"
  click_client "$WIN" "$flag" 13
  spin=$((spin + 1))
  "$BUILD/bin/tallyfox-send" "$spin" || fail "spin message $spin was not taken"
  sleep 0.5
  # Inside the tip's panel (frame06 at 512,126, 184 x 100, within its edge).
  window_geometry "$WIN"
  xtool word $((WIN_X + 515)) $((WIN_Y + 129)) 178 94 "$WHITE" 13 "$word" >/dev/null ||
    fail "$language: the tip's last word \"$word\" is not inside its panel"
done

# --- the French links -------------------------------------------------------------------------
click_client "$WIN" 718 13
sleep 0.5
# Both links on their row inside the panel (frame09 at 512,226, 184 x 60): each underlined, so
# each one run of columns; two runs mean background between them.
links="$(client_runs 512 230 184 17 "$LINK")"
read -r -a runs <<<"$links"
[ "${#runs[@]}" -eq 2 ] || fail "French: the two links are not two texts apart on their row (columns $links)"
[ "${runs[0]%-*}" -ge 515 ] && [ "${runs[1]#*-}" -le 692 ] ||
  fail "French: the links leave their panel (columns $links)"

# --- the box of the totals --------------------------------------------------------------------
# Rows of the box right of the counts: the box's face through the last row of totals (Top 382,
# 13 pixels), then its lower edge.
declare -A row
window_geometry "$WIN"
for y in $(seq 382 401); do row[$y]="$(xtool region $((WIN_X + 664)) $((WIN_Y + y)) 26 1)"; done
near() {  # near RRGGBB RRGGBB TOLERANCE
  local a="$1" b="$2" k
  for k in 0 2 4; do
    local d=$((16#${a:k:2} - 16#${b:k:2}))
    [ "${d#-}" -le "$3" ] || return 1
  done
}
FACE=2C323A EDGE=4A525C
for y in $(seq 382 395); do
  near "${row[$y]}" "$FACE" 10 || fail "the box of the totals is not plain behind its last row: row $y is ${row[$y]}"
done
edge=""
for y in $(seq 396 401); do near "${row[$y]}" "$EDGE" 14 && edge=$y && break; done
[ -n "$edge" ] || fail "the box of the totals has no lower edge below its last row (rows 396 to 401: $(for y in $(seq 396 401); do echo -n "${row[$y]} "; done))"

# --- the Italian option captions ----------------------------------------------------------------
click_client "$WIN" 750 13
click_client "$WIN" 189 14  # the settings tab
sleep 0.5
for top in 73 99; do
  captions="$(client_runs 240 "$top" 260 16 "$WHITE")"
  switches="$(client_runs 240 "$top" 260 16 "$LINK")"
  [ -n "$captions" ] && [ -n "$switches" ] || fail "Italian: no caption or no switch word on the row at $top"
  last="${captions##* }"
  first="${switches%% *}"
  [ $((${last#*-} + 1)) -lt "${first%-*}" ] ||
    fail "Italian: the caption at $top runs into its switch word (caption columns $captions, switch $switches)"
done

no_error_box "the looks"
close_window "$WIN"
wait_exit "$PID" 60
echo "every word: ok"
