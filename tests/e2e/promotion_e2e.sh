#!/usr/bin/env bash
# The running assistant fetches the promotion feed from a local server: mode "1" brings up the
# Flash banners, mode "2" the GIF banners; with compactness on, a text link opens its tracking
# address in the browser. Usage: promotion_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

# --- a local feed server ------------------------------------------------------------------------
docroot="$E2E_TMP/feed"
mkdir -p "$docroot/aff"
requests="$E2E_TMP/requests.log"
: >"$requests"
cat >"$E2E_TMP/feed_server.py" <<'PY'
import http.server, os, sys

root, log, portfile = sys.argv[1:4]

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        path = os.path.normpath(os.path.join(root, self.path.split("?")[0].lstrip("/")))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        body = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
PY
python3 "$E2E_TMP/feed_server.py" "$docroot" "$requests" "$E2E_TMP/port" &
E2E_PIDS+=("$!")
wait_for "the feed server did not start" test -s "$E2E_TMP/port"
port="$(cat "$E2E_TMP/port")"
export BRINDLEMOOR_FEED_HOST="127.0.0.1:$port" BRINDLEMOOR_TRACKING_HOST="127.0.0.1:$port"

serve() {  # serve MODE: the mode file, four captions and four selectors
  printf '%s' "$1" >"$docroot/aff/pm.txt"
  local n
  for n in 1 2 3 4; do
    printf 'Casino number %s' "$n" >"$docroot/aff/${n}c.txt"
    printf '%s' "$n" >"$docroot/aff/${n}b.txt"
  done
}

# The browser: records the address it is given.
opened="$E2E_TMP/opened.txt"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$E2E_TMP/browser"
chmod +x "$E2E_TMP/browser"
export BROWSER="$E2E_TMP/browser"

# wait_feed: waits for the nine files of one run, in order, with the client's user agent.
wait_feed() {
  local want
  want="$(printf '%s\n' /aff/pm.txt /aff/1c.txt /aff/2c.txt /aff/3c.txt /aff/4c.txt \
    /aff/1b.txt /aff/2b.txt /aff/3b.txt /aff/4b.txt)"
  wait_for "the feed's run did not ask for nine files" nine_requests
  [ "$(cut -f1 "$requests" | head -n 9)" = "$want" ] \
    || fail "feed requests were: $(cut -f1 "$requests" | tr '\n' ' ')"
  [ "$(cut -f2 "$requests" | head -n 9 | sort -u)" = "Mozilla/3.0 (compatible; Indy Library)" ] \
    || fail "user agents were: $(cut -f2 "$requests" | sort -u | tr '\n' '|')"
}
nine_requests() { [ "$(wc -l <"$requests")" -ge 9 ]; }
# opened_file: the browser was given an address.
opened_file() { test -s "$opened"; }
# client_height H: the client area of the window is H high.
client_height() {
  window_geometry "$win"
  SEEN="$WIN_H high"
  [ "$WIN_H" = "$1" ]
}

dir="$(stage_copy)"
partner="$(settings_line "$dir/settings.txt" 46)"
[ -n "$partner" ] || fail "the staged settings carry no partner id"

# Client rectangles: a strip only a Flash banner covers (Flash banners from Top 526, GIF
# banners from 536), and the middle of the first GIF banner.
flash_strip=(620 527 110 8)
gif_middle=(70 550 70 70)

# --- mode "1": the Flash banners, then compactness and a text link -----------------------------
serve 1
start_in "$dir" ./brindlemoor.exe
pid=$LAST_PID
win="$(wait_window "Tallyfox 1.0")"
handled "$win"
strip_before="$(client_colour "$win" "${flash_strip[@]}")"
wait_feed
# The run arranges the row after its last answer.
wait_for "no Flash banner at Top 526 after the feed" colour_not "$win" "${flash_strip[@]}" "$strip_before"
strip_after="$SEEN"

click_client "$win" 152 6    # the settings tab
click_client "$win" 356 79   # the compactness switch, Label262
wait_for "the compact client area is not 554 high" client_height 554
wait_for "the Flash banners stayed in compact view" colour_not "$win" "${flash_strip[@]}" "$strip_after"
click_client "$win" 50 537   # LabelVarnel at Left 38, Top 528
wait_for "the text link opened nothing" opened_file
[ "$(cat "$opened" 2>/dev/null)" = "http://127.0.0.1:$port/?partner=$partner&casino=1" ] \
  || fail "the browser got '$(cat "$opened" 2>/dev/null)'"

close_window "$win"
wait_exit "$pid"
[ "$(settings_line "$dir/settings.txt" 47)" = 1 ] || fail "line 47 is '$(settings_line "$dir/settings.txt" 47)', not 1"

# --- mode "2": the GIF banners -------------------------------------------------------------------
serve 2
: >"$requests"
: >"$opened"
start_in "$dir" ./brindlemoor.exe
pid=$LAST_PID
win="$(wait_window "Tallyfox 1.0")"
handled "$win"
strip_before="$(client_colour "$win" "${flash_strip[@]}")"
gif_before="$(client_colour "$win" "${gif_middle[@]}")"
wait_feed
wait_for "no GIF banner at Top 536 after the feed" colour_not "$win" "${gif_middle[@]}" "$gif_before"
handled "$win"
[ "$(client_colour "$win" "${flash_strip[@]}")" = "$strip_before" ] || fail "a Flash banner shows in mode 2"
click_client "$win" 100 580  # Image190
wait_for "the GIF banner opened nothing" opened_file
[ "$(cat "$opened" 2>/dev/null)" = "http://$BRINDLEMOOR_QORMANDY_HOST/?$partner" ] \
  || fail "the GIF banner opened '$(cat "$opened" 2>/dev/null)'"

close_window "$win"
wait_exit "$pid"
echo "promotion: ok"
