#!/usr/bin/env bash
# The states of the skinned controls on the real screen: the casino list on the recognizer page
# shows its drop-down arrow, and the installer's ticked box shows a tick where its unticked box
# shows none, until the player ticks it. Usage: control_states_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
[ -x "$2/package/installer" ] || { echo "FAIL: no $2/package/installer: build first" >&2; exit 1; }
e2e_init "$1" "$2"

# marks KIND WINDOW X Y W H: looks at a client rectangle of the window.
#   arrow: prints "arrow" when the pixels that read against the rectangle's face (contrast at
#          least 4.5 : 1) form a triangle pointing down, else what they form.
#   tick:  the rectangle holds a check box's square on the window's face; prints how many pixels
#          inside the square's border read against the square (4.5 : 1).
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

def luminance(c):
    def ch(v):
        s = v / 255
        return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4
    return 0.2126 * ch(c[0]) + 0.7152 * ch(c[1]) + 0.0722 * ch(c[2])

def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)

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
xdotool mousemove --sync 1275 1020
# The list is 121 x 21 at 656, 120; its button lies inside the right end of its border.
seen=""
for i in $(seq 1 20); do
  seen="$(marks arrow "$WIN" 757 121 19 19)"
  [ "$seen" = arrow ] && break
  sleep 0.25
done
[ "$seen" = arrow ] || fail "the casino list shows no arrow on its button ($seen)"
close_window "$WIN"
wait_exit "$PID" 30

# --- the installer's boxes ------------------------------------------------------------------------
start_in "$BUILD/package" ./installer
installer_pid=$LAST_PID
win="$(wait_window "Tallyfox Installer" 60)"
sleep 1
# The squares lie at the left end of the boxes (8, 280 and 8, 304; 19 high), before the captions.
ticks() { marks tick "$win" 8 "$1" 17 19; }
flash="$(ticks 304)"
agree="$(ticks 280)"
[ "$flash" -ge 8 ] || fail "the ticked \"Install Macromedia Flash\" box shows no tick ($flash pixels)"
[ "$agree" -eq 0 ] || fail "the unticked \"I Agree with the License\" box shows a mark ($agree pixels)"

click_client "$win" 14 289
xdotool mousemove --sync 1275 1020
sleep 0.3
agree="$(ticks 280)"
[ "$agree" -ge 8 ] || fail "the consent box shows no tick once ticked ($agree pixels)"
[ "$(ticks 304)" = "$flash" ] || fail "ticking the consent box changed the Flash box"

close_window "$win"
wait_exit "$installer_pid" 30
echo "PASS: control states"
