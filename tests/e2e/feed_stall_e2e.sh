#!/usr/bin/env bash
# A feed server that takes every request and never answers: while the assistant's feed run
# waits on it, spin messages are answered at once and entered, and the window still takes
# clicks. Usage: feed_stall_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

# --- a server that accepts, reads the request and then says nothing --------------------------
requests="$E2E_TMP/requests.log"
: >"$requests"
cat >"$E2E_TMP/stall_server.py" <<'PY'
import socket, sys, threading, time

log, portfile = sys.argv[1:3]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
import os
os.rename(portfile + ".tmp", portfile)

held = []
def hold(conn):
    data = conn.recv(4096).split(b"\r\n", 1)[0].decode(errors="replace")
    with open(log, "a") as f:
        f.write("%.3f\t%s\n" % (time.time(), data))
    held.append(conn)  # open and silent until the client gives up

while True:
    conn, _ = server.accept()
    threading.Thread(target=hold, args=(conn,), daemon=True).start()
PY
python3 "$E2E_TMP/stall_server.py" "$requests" "$E2E_TMP/port" &
E2E_PIDS+=("$!")
for _ in $(seq 50); do [ -s "$E2E_TMP/port" ] && break; sleep 0.1; done
[ -s "$E2E_TMP/port" ] || fail "the stalling server did not start"
export BRINDLEMOOR_FEED_HOST="127.0.0.1:$(cat "$E2E_TMP/port")"

start_assistant
history0="$(client_colour "$WIN" 700 107 65 90)"

# The first run starts 10 s after the start; its first request then waits for the time-out.
for _ in $(seq 1 200); do grep -q "/aff/pm.txt" "$requests" && break; sleep 0.1; done
grep -q "/aff/pm.txt" "$requests" || fail "the feed never asked the server"

# Spin messages sent while the request hangs: each is answered within half a second.
python3 - "$BUILD/bin/tallyfox-send" "$requests" >"$E2E_TMP/sends.txt" <<'PY' || fail "$(cat "$E2E_TMP/sends.txt")"
import subprocess, sys, time

send, log = sys.argv[1:3]
asked = float(open(log).read().split("\t", 1)[0])
worst = 0.0
for spin in ["17", "3", "0", "36"]:
    started = time.time()
    subprocess.run([send, spin], check=True, timeout=30)
    took = time.time() - started
    worst = max(worst, took)
    if took > 0.5:
        sys.exit("the spin message %s took %.2f s while the feed waited" % (spin, took))
    time.sleep(0.4)
# All of them while the first request still hung (its time-out is 5 s).
if time.time() - asked > 5:
    sys.exit("the sends ended %.1f s after the request: not inside the run" % (time.time() - asked))
print("figures: 4 spin messages during a stalled feed request, slowest answered in %.0f ms" % (worst * 1000))
PY
cat "$E2E_TMP/sends.txt"
no_error_box "the spin messages"
# The spins reached the history.
sleep 0.5
[ "$(client_colour "$WIN" 700 107 65 90)" != "$history0" ] || fail "the history did not change"

# The next run comes one interval (10 s) after this one gave up (5 s), not 10 s after it began.
asked="$(head -n 1 "$requests" | cut -f 1)"
# after_request SECONDS: sleeps until that long after the first request.
after_request() { python3 -c "import sys, time; time.sleep(max(0, float(sys.argv[1]) + float(sys.argv[2]) - time.time()))" "$asked" "$1"; }
after_request 13
[ "$(grep -c "/aff/pm.txt" "$requests")" -eq 1 ] || fail "the next run started before the interval after the stalled one"
after_request 17
[ "$(grep -c "/aff/pm.txt" "$requests")" -eq 2 ] || fail "no next run one interval after the stalled one"
echo "feed_stall: ok"
