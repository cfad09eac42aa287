#!/usr/bin/env bash
# Every word of the window on the screen, clear of its neighbours: the last word of the leaders'
# tip inside its panel in French, German, Russian and Italian, with a clear row between its
# fourth line and the panel's lower edge; background between the Italian option captions and
# their switch words, and between the two French links; the box of the totals with its lower edge
# below its last row; a spin message of 99 characters on its light well up to the window's right
# edge, on every page, in the normal and the compact window. Usage: every_word_e2e.sh SRC BUILD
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

# tip_rows: "LOWEST EDGE", client rows of the tip's panel (frame06 at 512,126, 184 x 100): the
# lowest row holding a pixel of the tip's white text, and the panel's lower edge: the first row
# from the text's last line down with nine in ten pixels across the label within 14 of the
# edge's colour.
tip_rows() {
  window_geometry "$WIN"
  python3 - "$E2E_DIR" $((WIN_X + 518)) $((WIN_Y + 160)) <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import xtool

x, y = int(sys.argv[2]), int(sys.argv[3])
rows = xtool.grab(x, y, 168, 66)  # the label's columns, from its top to the panel's last row
edge = (0x4A, 0x52, 0x5C)
lowest = max(j for j, r in enumerate(rows) if (255, 255, 255) in r)
below = [j for j in range(lowest - 12, len(rows))
         if sum(all(abs(p[k] - edge[k]) <= 14 for k in range(3)) for p in rows[j]) >= 0.9 * len(rows[j])]
print(160 + lowest, 160 + below[0] if below else "none")
PY
}

# tip_word WORD: the word is drawn in the tip's white inside its panel.
tip_word() {
  window_geometry "$WIN"
  xtool word $((WIN_X + 515)) $((WIN_Y + 129)) 178 96 "$WHITE" 13 "$1" >/dev/null
}

# --- the leaders' tip -------------------------------------------------------------------------
# Flags at client x 679 + 16 (k - 1) for language k: 686 Russian, 718 French, 734 German, 750
# Italian; the leaders are the fourth item of the strategy menu. Each spin runs the leaders, which
# write their tip in the current language: four lines in each of these, the French, German and
# Russian ones with descenders ("p", "ф") on the fourth.
click_client "$WIN" 718 13
click_client "$WIN" 570 43
spin=0
for case in "718 French fiches" "734 German markiert" "686 Russian фишками" "750 Italian fiches"; do
  read -r flag language word <<<"$case"
  click_client "$WIN" "$flag" 13
  spin=$((spin + 1))
  "$BUILD/bin/tallyfox-send" "$spin" || fail "spin message $spin was not taken"
  handled "$WIN"
  # Inside the tip's panel (frame06 at 512,126, 184 x 100, within its edge: rows 129 to 224).
  wait_for "$language: the tip's last word \"$word\" is not inside its panel" tip_word "$word"
  # The label's fourth line starts at 208; a clear row lies between its lowest pixel and the edge.
  read -r lowest edge <<<"$(tip_rows)"
  echo "$language tip: lowest text row $lowest, panel edge at row $edge"
  [ "$lowest" -ge 208 ] || fail "$language: the tip takes fewer than four lines (lowest text row $lowest)"
  [ "$edge" != none ] && [ $((edge - lowest)) -ge 2 ] ||
    fail "$language: no clear row between the tip's lowest text row $lowest and its panel's edge ($edge)"
done

# --- the French links -------------------------------------------------------------------------
click_client "$WIN" 718 13
# Both links on their row inside the panel (frame09 at 512,226, 184 x 60): each underlined, so
# each one run of columns; two runs mean background between them.
two_links() {
  SEEN="columns $(client_runs 512 230 184 17 "$LINK")"
  read -r -a runs <<<"${SEEN#columns }"
  [ "${#runs[@]}" -eq 2 ]
}
wait_for "French: the two links are not two texts apart on their row" two_links
links="${SEEN#columns }"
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
# option_row TOP: the row shows a caption and a switch word; sets captions and switches.
option_row() {
  captions="$(client_runs 240 "$1" 260 16 "$WHITE")"
  switches="$(client_runs 240 "$1" 260 16 "$LINK")"
  [ -n "$captions" ] && [ -n "$switches" ]
}
for top in 73 99; do
  wait_for "Italian: no caption or no switch word on the row at $top" option_row "$top"
  last="${captions##* }"
  first="${switches%% *}"
  [ $((${last#*-} + 1)) -lt "${first%-*}" ] ||
    fail "Italian: the caption at $top runs into its switch word (caption columns $captions, switch $switches)"
done

# --- the spin message on its well --------------------------------------------------------------
# Label1 (680, 464; black, the -11 strike's cells 13 rows high) shows the whole of a long message;
# what the window shows of it, up to its right edge, lies on the light well on every page.
# message_band: checks Label1's line, columns 680 to the client's right edge: every pixel not of
# the text is the well's, and the text reads on it at 4.5 : 1 at least; prints the first and last
# columns the text reaches and the least contrast between a text pixel and the well around it.
message_band() {
  window_geometry "$WIN"
  python3 - "$E2E_DIR" $((WIN_X + 680)) $((WIN_Y + 464)) $((WIN_W - 680)) <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import xtool

x, y, w = (int(a) for a in sys.argv[2:5])
rows = xtool.grab(x, y, w, 13)
well = (0xE2, 0xE6, 0xEC)

luminance = xtool.luminance

# Text: the label's black (the strike is drawn without smoothing); all else on the line must be
# the well itself, around every letter.
text = {(i, j) for j, r in enumerate(rows) for i, p in enumerate(r) if p == (0, 0, 0)}
if not text:
    sys.exit("no text on the message's line")
off = [(680 + i, 464 + j, "%02X%02X%02X" % p) for j, r in enumerate(rows) for i, p in enumerate(r)
       if (i, j) not in text and any(abs(p[k] - well[k]) > 16 for k in range(3))]
if off:
    sys.exit("background off the well at %d pixels, first at %s" % (len(off), off[:3]))
dark = max(luminance(rows[j][i]) for i, j in text)
light = min(luminance(p) for j, r in enumerate(rows) for i, p in enumerate(r) if (i, j) not in text)
ratio = (light + 0.05) / (dark + 0.05)
if ratio < 4.5:
    sys.exit("the text reads at %.2f : 1 on the well" % ratio)
print(680 + min(i for i, _ in text), 680 + max(i for i, _ in text), "%.2f" % ratio)
PY
}

band_shown() { SEEN="$(message_band 2>&1)"; }
# shorter_than H: the window's client area is less than H high.
shorter_than() {
  window_geometry "$WIN"
  SEEN="$WIN_H high"
  [ "$WIN_H" -lt "$1" ]
}

# A message of 99 characters, mixed letters with descenders, far longer than the window is wide.
message="$(printf 'WAgjpqy Tallyfox %.0s' $(seq 1 7) | cut -c1-99)"
[ "${#message}" -eq 99 ] || fail "the message is ${#message} characters, not 99"
"$BUILD/bin/tallyfox-send" "$message" || fail "the long spin message was not taken"
# The tabs: settings, statistics, recognizer, strategies; then the compactness switch (settings
# page) and the four pages again in the shorter window.
for height in normal compact; do
  if [ "$height" = compact ]; then
    click_client "$WIN" 189 14
    click_client "$WIN" 360 80
    wait_for "the compactness switch left the window as high as it was" shorter_than 659
    echo "compact window: client area $WIN_W x $WIN_H"
  fi
  for page in "189 settings" "315 statistics" "490 recognizer" "63 strategies"; do
    read -r tab name <<<"$page"
    click_client "$WIN" "$tab" 14
    wait_for "$height window, $name page: the spin message" band_shown
    read -r first last ratio <<<"$SEEN"
    echo "$height window, $name page: message text from column $first to $last, contrast $ratio : 1"
    # Past the end of a shorter well (a gap between two words is a few columns at most).
    [ "$last" -ge $((WIN_W - 8)) ] || fail "$height window, $name page: the message stops at column $last"
  done
done

no_error_box "the looks"
close_window "$WIN"
wait_exit "$PID"
echo "every word: ok"
