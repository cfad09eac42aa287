#!/usr/bin/env bash
# The recognizer reads a number picture from a page in the embedded browser: a local server
# plays the feed (so the tracking addresses exist) and the tracking server (the casino page).
# The page shows picture A or B where the shipped offsets point; teaching stores the CRC of
# "temp.bmp" for the chosen number; Recognize then finds A again among the signatures, and
# OK enters the numbers. Usage: recognizer_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

# --- the local server: the feed's nine files, the casino page and which picture it shows ---
www="$E2E_TMP/www"
mkdir -p "$www/aff"
echo -n 0 >"$www/aff/pm.txt"
for s in 1 2 3 4; do
  echo -n "Casino $s" >"$www/aff/${s}c.txt"
  echo -n 1 >"$www/aff/${s}b.txt"
done
echo -n A >"$www/state.txt"
# The shipped offsets (280, 380 from the outer corner) fall inside the number box.
cat >"$www/index.html" <<'HTML'
<!doctype html>
<html><head><style>
html, body { margin: 0; height: 100%; overflow: hidden; background: #404040; cursor: none; }
#box { position: absolute; left: 180px; top: 260px; width: 320px; height: 170px;
       font: bold 120px sans-serif; text-align: center; line-height: 170px; color: #ffffff; }
</style></head>
<body><div id="box"></div>
<script>
const looks = { A: ["#c01010", "7"], B: ["#1030c0", "8"] };
function show(state) {
  const look = looks[state] || looks.A;
  const box = document.getElementById("box");
  box.style.background = look[0];
  box.textContent = look[1];
}
async function poll() {
  try { show((await (await fetch("/state.txt", { cache: "no-store" })).text()).trim()); } catch (e) {}
  setTimeout(poll, 200);
}
poll();
</script></body></html>
HTML
cat >"$E2E_TMP/server.py" <<'PY'
import http.server, os, sys
root, log, portfile = sys.argv[1:4]
os.chdir(root)
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        with open(log, "a") as f:
            f.write(self.path + "\n")
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
PY
requests="$E2E_TMP/requests.log"
: >"$requests"
python3 "$E2E_TMP/server.py" "$www" "$requests" "$E2E_TMP/port" >>"$E2E_TMP/server.log" 2>&1 &
E2E_PIDS+=("$!")
wait_for "the local server did not start" test -s "$E2E_TMP/port"
port="$(cat "$E2E_TMP/port")"
export BRINDLEMOOR_FEED_HOST="127.0.0.1:$port" BRINDLEMOOR_TRACKING_HOST="127.0.0.1:$port"

# --- helpers ---
# requested PATTERN: the server saw a request matching PATTERN.
requested() { grep -q -- "$1" "$requests"; }
# The picture the Recognize button captures: 80 x 20 pixels, 280 and 380 from the window's outer
# corner, which lies the caption's 24 pixels above the client area (no window manager).
capture_x=280
capture_y=$((380 - 24))
# mostly WHERE CONDITION: WHERE (a capture file, or "screen" for what it captures) shows mostly
# one colour (R G B thresholds given as a Python condition on r, g, b); prints a capture file's
# signed CRC-32.
mostly() {
  window_geometry "$win"
  python3 - "$E2E_DIR" "$1" "$2" $((WIN_X + capture_x)) $((WIN_Y + capture_y)) 2>&1 <<'PY'
import sys, zlib
sys.path.insert(0, sys.argv[1])
import xtool
where, cond = sys.argv[2], sys.argv[3]
if where == "screen":
    px = [p for r in xtool.grab(int(sys.argv[4]), int(sys.argv[5]), 80, 20) for p in r]
else:
    data = open(where, "rb").read()
    if len(data) != 6454 or data[:2] != b"BM":
        sys.exit("temp.bmp is %d bytes" % len(data))
    px = [(data[i + 2], data[i + 1], data[i]) for i in range(54, 6454, 4)]
hits = sum(1 for r, g, b in px if eval(cond))
if hits < len(px) // 2:
    sys.exit("%s does not show the picture (%d of %d pixels match)" % (where, hits, len(px)))
if where != "screen":
    crc = zlib.crc32(data)
    print(crc - (1 << 32) if crc >= 1 << 31 else crc)
PY
}
# capture_signature CONDITION: the signature of temp.bmp, which must show mostly that colour.
capture_signature() { mostly "$dir/temp.bmp" "$1"; }
# page_shows CONDITION: the casino page shows its picture in that colour where Recognize looks.
page_shows() { SEEN="$(mostly screen "$1")"; }
RED='r > 150 and g < 90 and b < 90'
BLUE='b > 150 and r < 90 and g < 90'
# line_is FILE N VALUE: line N of FILE reads VALUE.
line_is() {
  SEEN="line $2 is '$(settings_line "$1" "$2")'"
  [ "$(settings_line "$1" "$2")" = "$3" ]
}
park_mouse() { park_pointer "$win"; }
# teach NUMBER X Y: Teach!, then the cell at (X, Y) of the number dialog.
teach() {
  click_client "$win" 717 444
  local dlg
  dlg="$(wait_window 'What this digit is \?')"
  handled "$dlg"
  click_client "$dlg" "$2" "$3"
  wait_for "the number dialog did not close" no_window '^What this digit is \?$'
}
button="690 282 65 65"  # Recognize / OK

# --- the run ---
start_assistant
dir="$DIR"
pid=$PID
win="$WIN"
park_mouse
history0="$(client_colour "$win" 700 107 65 90)"

# The feed's first run (10 s after start) makes the tracking addresses.
wait_for "the feed never asked for /aff/pm.txt" requested "^/aff/pm.txt"
wait_for "the feed's run did not finish" requested "^/aff/4b.txt"

# Recognizer page; the first casino (Fallowin, table 1) opens its tracking address.
click_client "$win" 440 14
click_client "$win" 716 130
xdotool key --delay 200 Down Return
wait_for "choosing the first casino did not open its tracking address" requested "casino=2"
wait_for "the casino page did not load" requested "^/state.txt"
wait_for "the casino page does not show picture A" page_shows "$RED"
no_error_box "choosing a casino"
park_mouse
idle="$(client_colour "$win" $button)"

# Picture A: Recognize, teach 7.
click_client "$win" 722 314
park_mouse
[ -f "$dir/temp.bmp" ] || fail "Recognize wrote no temp.bmp"
sigA="$(capture_signature "$RED")" || fail "picture A: $sigA"
wait_for "OK did not replace Recognize ($idle)" colour_not "$win" $button "$idle"
teach 7 117 113      # Image48
wait_for "casi1.txt did not get $sigA" line_is "$dir/casi1.txt" 7 "$sigA"
no_error_box "teaching 7"
click_client "$win" 722 314   # OK enters 7
park_mouse
wait_for "Recognize did not come back after OK" colour_is "$win" $button "$idle"

# Picture B: Recognize, teach 8.
echo -n B >"$www/state.txt"
wait_for "the casino page does not show picture B" page_shows "$BLUE"
click_client "$win" 722 314
park_mouse
sigB="$(capture_signature "$BLUE")" || fail "picture B: $sigB"
[ "$sigB" != "$sigA" ] || fail "pictures A and B gave the same signature"
teach 8 117 68       # Image36
wait_for "casi1.txt did not get $sigB" line_is "$dir/casi1.txt" 8 "$sigB"
[ "$(settings_line "$dir/casi1.txt" 7)" = "$sigA" ] || fail "teaching 8 changed line 7"
click_client "$win" 722 314   # OK enters 8

# A again: the capture matches line 7 exactly, so Recognize offers 7; OK enters it.
echo -n A >"$www/state.txt"
wait_for "the casino page does not show picture A again" page_shows "$RED"
before="$(stat -c %Y.%s "$dir/casi1.txt")"
click_client "$win" 722 314
park_mouse
sig="$(capture_signature "$RED")" || fail "picture A again: $sig"
[ "$sig" = "$sigA" ] || fail "picture A gave $sig the second time, $sigA the first"
wait_for "OK did not show after the second A" colour_not "$win" $button "$idle"
click_client "$win" 722 314
park_mouse
wait_for "Recognize did not come back after the last OK" colour_is "$win" $button "$idle"
[ "$(stat -c %Y.%s "$dir/casi1.txt")" = "$before" ] || fail "Recognize and OK wrote casi1.txt"
no_error_box "the confirmations"

# The three confirmed numbers reached the history of the strategies page.
click_client "$win" 60 14
park_mouse
wait_for "the history did not change" colour_not "$win" 700 107 65 90 "$history0"

kill -0 "$pid" 2>/dev/null || fail "the assistant ended"
close_window "$win"
wait_exit "$pid"
[ "$(settings_line "$dir/casi1.txt" 7)" = "$sigA" ] || fail "closing lost the taught signature"
echo "recognizer: ok"
