#!/usr/bin/env bash
# The states of the skinned controls on the real screen: the casino list on the recognizer page
# shows its drop-down arrow and, open, the row the arrow key moved to; the recognised number on OK
# reads, bold, in each colour of its blink; and the installer's ticked box shows a tick where its
# unticked box shows none, until the player ticks it. Usage: control_states_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
[ -x "$2/package/installer" ] || { echo "FAIL: no $2/package/installer: build first" >&2; exit 1; }
e2e_init "$1" "$2"

# marks KIND WINDOW X Y W H: looks at a client rectangle of the window.
#   arrow: prints "arrow" when the pixels that read against the rectangle's face (contrast at
#          least 4.5 : 1) form a triangle pointing down, else what they form.
#   tick:  the rectangle holds a check box's square on the window's face; prints how many pixels
#          inside the square's border read against the square (4.5 : 1).
#   rows:  a band across an open list; prints where its current row starts, the contrast of that
#          row's background with the other rows', that of its text with its background and how
#          many pixels its text has: the current row is the one band a row high whose lines are
#          not in the other rows' colour, with rows of the list above and below it.
#   caption: a button of the recognised number; prints the colour its number is drawn in (one of
#          the blink's), the contrast of that colour with the face around it, and the width of the
#          number's upright strokes (the middle of the widths, at half coverage, across the middle
#          of its height).
marks() {
  local kind="$1"
  window_geometry "$2"
  python3 - "$E2E_DIR" "$kind" $((WIN_X + $3)) $((WIN_Y + $4)) "$5" "$6" <<'EOF'
import collections, sys
sys.path.insert(0, sys.argv[1])
import xtool

kind = sys.argv[2]
x, y, w, h = (int(a) for a in sys.argv[3:7])
rows = xtool.grab(x, y, w, h)

contrast = xtool.contrast

def commonest(pixels):
    return collections.Counter(pixels).most_common(1)[0][0]

def standing_out(rect_rows, ratio):
    face = commonest([p for r in rect_rows for p in r])
    return [[i for i, p in enumerate(r) if contrast(p, face) >= ratio] for r in rect_rows]

if kind == "arrow":
    spans = [(j, xs[0], xs[-1], len(xs)) for j, xs in enumerate(standing_out(rows, 4.5)) if xs]
    if len(spans) < 3:
        sys.exit(print("no arrow: %d rows of marks" % len(spans)))
    for (j0, a0, b0, _), (j1, a1, b1, n1) in zip(spans, spans[1:]):
        if j1 != j0 + 1 or n1 != b1 - a1 + 1 or not (a1 > a0 and b1 < b0) or abs((a1 + b1) - (a0 + b0)) > 1:
            sys.exit(print("not a triangle pointing down: rows %s" % [(s[1], s[2]) for s in spans]))
    print("arrow")
elif kind == "rows":
    lines = [commonest(r) for r in rows]
    base = commonest(lines)
    bands, j = [], 0
    while j < len(lines):
        k = j
        while k < len(lines) and lines[k] != base:
            k += 1
        if k > j and j > 0 and k < len(lines) and 12 <= k - j <= 30:
            bands.append((j, k))
        j = k + 1
    if len(bands) != 1:
        sys.exit(print("no current row: bands %s" % bands))
    top, bottom = bands[0]
    fill = commonest([p for r in rows[top:bottom] for p in r])
    text = collections.Counter(p for r in rows[top + 1:bottom - 1] for p in r if p != fill).most_common(1)
    if not text:
        sys.exit(print("no text in the current row"))
    print(y + top, "%.2f %.2f %d" % (contrast(fill, base), contrast(text[0][0], fill), text[0][1]))
elif kind == "caption":
    inside = [r[3:-3] for r in rows[3:-3]]
    face = commonest([p for r in inside for p in r])
    blink = [(0, 128, 0), (255, 0, 0), (0, 0, 0)]
    counts = {c: sum(p == c for r in inside for p in r) for c in blink}
    ink = max(blink, key=counts.get)
    if counts[ink] < 20:
        sys.exit(print("no number in a colour of the blink on %02x%02x%02x" % face))
    k = max(range(3), key=lambda i: abs(face[i] - ink[i]))
    cover = [[(p[k] - face[k]) / (ink[k] - face[k]) >= 0.5 for p in r] + [False] for r in inside]
    ys = [j for j, r in enumerate(cover) if any(r)]
    widths = []
    for j in range(ys[0] + (ys[-1] - ys[0]) * 3 // 10, ys[0] + (ys[-1] - ys[0]) * 7 // 10 + 1):
        run = 0
        for on in cover[j]:
            if on:
                run += 1
            elif run:
                widths.append(run)
                run = 0
    print("%02x%02x%02x %.2f %d" % (ink + (contrast(ink, face), sorted(widths)[len(widths) // 2])))
else:
    # The square: what differs from the window's face at the rectangle's corner.
    face = rows[0][0]
    inside = [(i, j) for j, r in enumerate(rows) for i, p in enumerate(r) if p != face]
    left, right = min(i for i, _ in inside), max(i for i, _ in inside)
    top, bottom = min(j for _, j in inside), max(j for _, j in inside)
    square = [r[left + 2:right - 1] for r in rows[top + 2:bottom - 1]]
    print(sum(len(xs) for xs in standing_out(square, 4.5)))
EOF
}

# --- the casino list ------------------------------------------------------------------------------
start_assistant
click_client "$WIN" 440 14   # the recognizer page
park_pointer "$WIN"
# The list is 121 x 21 at 656, 120; its button lies inside the right end of its border.
arrow_shown() { SEEN="$(marks arrow "$WIN" 757 121 19 19)" && [ "$SEEN" = arrow ]; }
wait_for "the casino list shows no arrow on its button" arrow_shown

# Open, the list shows the row the arrow key moves to: its background stands out from the other
# rows' at 3 : 1 or more, its text reads on it at 4.5 : 1 or more. The list opens with its chosen
# item over the box; the rows lie in a band across the list's width.
click_client "$WIN" 716 130
park_pointer "$WIN"
xdotool key Down
handled "$WIN"
row_shown() { SEEN="$(marks rows "$WIN" 660 100 115 160)" && [[ "$SEEN" =~ ^[0-9]+\ [0-9.]+\ [0-9.]+\ [0-9]+$ ]]; }
wait_for "the open casino list shows no current row" row_shown
read -r row_top row_ratio text_ratio text_pixels <<<"$SEEN"
# Closed before the next click, which the list's hold on the pointer would take otherwise.
xdotool key Escape
handled "$WIN"
window_geometry "$WIN"
echo "casino list: current row at y $((row_top - WIN_Y)), $row_ratio : 1 against the other rows," \
  "its text $text_ratio : 1"
python3 -c "import sys; sys.exit(not ($row_ratio >= 3 and $text_ratio >= 4.5 and $text_pixels >= 40))" ||
  fail "the current row does not stand out ($row_ratio : 1) or its text does not read ($text_ratio : 1)"

# Recognize shows the recognised number on OK, which blinks red and black every 750 ms. With the
# pointer away, each colour reads on OK's face (large bold text: 3 : 1; black 4.5 : 1), and the
# number is bold (the regular face's strokes are 3 pixels wide at this size).
click_client "$WIN" 722 314
park_pointer "$WIN"
# At least 25 looks, and as many more as it takes to see both colours of the blink.
declare -A least=()
samples=0
deadline=$((SECONDS + E2E_HANG))
while [ "$samples" -lt 25 ] || [ -z "${least[ff0000]:-}" ] || [ -z "${least[000000]:-}" ]; do
  [ "$SECONDS" -lt "$deadline" ] || break
  seen="$(marks caption "$WIN" 688 280 69 69)"
  [[ "$seen" =~ ^[0-9a-f]{6}\ [0-9.]+\ [0-9]+$ ]] || fail "OK shows no number ($seen)"
  read -r colour ratio stroke <<<"$seen"
  [ "$stroke" -ge 4 ] || fail "OK's number in #$colour is not bold: strokes $stroke pixels wide"
  if [ -z "${least[$colour]:-}" ] || python3 -c "import sys; sys.exit(not $ratio < ${least[$colour]})"; then
    least[$colour]=$ratio
  fi
  samples=$((samples + 1))
  sleep 0.1
done
for colour in "${!least[@]}"; do echo "OK's number in #$colour: ${least[$colour]} : 1 at the least"; done
[ -n "${least[ff0000]:-}" ] && [ -n "${least[000000]:-}" ] || fail "OK did not blink red and black (${!least[*]})"
green="${least[008000]:-}"
python3 -c "import sys; sys.exit(not (${least[ff0000]} >= 3 and ${least[000000]} >= 4.5 and ${green:-3} >= 3))" ||
  fail "OK's number does not read on its face: red ${least[ff0000]}, black ${least[000000]}, green ${green:-unseen}"
close_window "$WIN"
wait_exit "$PID"

# --- the installer's boxes ------------------------------------------------------------------------
start_in "$BUILD/package" ./installer
installer_pid=$LAST_PID
win="$(wait_window "Tallyfox Installer")"
handled "$win"
# The squares lie at the left end of the boxes (8, 280 and 8, 304; 19 high), before the captions.
ticks() { marks tick "$win" 8 "$1" 17 19; }
# ticked TOP: the box at TOP shows a tick (8 pixels or more read against its square).
ticked() { SEEN="$(ticks "$1")" && [ "$SEEN" -ge 8 ]; }
wait_for "the ticked \"Install Macromedia Flash\" box shows no tick" ticked 304
flash="$SEEN"
agree="$(ticks 280)"
[ "$agree" -eq 0 ] || fail "the unticked \"I Agree with the License\" box shows a mark ($agree pixels)"

click_client "$win" 14 289
park_pointer "$win"
wait_for "the consent box shows no tick once ticked" ticked 280
[ "$(ticks 304)" = "$flash" ] || fail "ticking the consent box changed the Flash box"

close_window "$win"
wait_exit "$installer_pid"
echo "PASS: control states"
