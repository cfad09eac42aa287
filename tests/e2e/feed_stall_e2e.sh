#!/usr/bin/env bash
# A feed server that takes every request and never answers: while the assistant's feed run
# waits on it, spin messages are answered and entered, and the window still takes clicks; the
# next run comes one interval (10 s) after the stalled one gave up (its time-out is 5 s), not
# 10 s after it began. Usage: feed_stall_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

# --- a server that accepts, reads the request and then says nothing, and the checks on it ------
# It holds every connection open, so it knows from the kernel whether the window has given up a
# request (its end of the connection closed) at any moment; each request's time is the kernel's,
# of its arrival. Once "$E2E_TMP/go" exists it sends spin messages while a request hangs, each
# counted only when answered before the window gave up that request (one answered later is sent
# again while a later run hangs), and then waits for the next run.
cat >"$E2E_TMP/stall_server.py" <<'PY'
import os, socket, struct, subprocess, sys, threading, time

send, portfile, go, guard = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
SO_TIMESTAMPNS = 35  # also the control message's type (Linux)
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)  # the accepted connections inherit it
server.bind(("127.0.0.1", 0))
server.listen(16)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(portfile + ".tmp", portfile)

requests = []  # (arrival in seconds, first line, connection), in the order they came
lock = threading.Lock()

def hold(conn):
    data, ancillary, _, _ = conn.recvmsg(4096, socket.CMSG_SPACE(16))
    arrival = next((struct.unpack("qq", d[:16]) for level, kind, d in ancillary
                    if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS), None)
    arrival = arrival[0] + arrival[1] / 1e9 if arrival else time.time()
    with lock:
        requests.append((arrival, data.split(b"\r\n", 1)[0].decode(errors="replace"), conn))

def serve():
    while True:
        conn, _ = server.accept()
        threading.Thread(target=hold, args=(conn,), daemon=True).start()

def hanging(conn):
    """The window still waits on this request: its end of the connection is open."""
    try:
        return conn.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False

def feed_requests():
    with lock:
        return [r for r in requests if "/aff/pm.txt" in r[1]]

threading.Thread(target=serve, daemon=True).start()
deadline = time.monotonic() + guard
def waiting(what):
    if time.monotonic() > deadline:
        sys.exit("%s (still so after %d s)" % (what, guard))
    time.sleep(0.05)

while not feed_requests():
    waiting("the feed never asked the server")
while not os.path.exists(go):
    waiting("the test did not start the spins")
pending, answers, late = ["17", "3", "0", "36"], [], 0
while pending:
    open_now = [c for _, _, c in feed_requests() if hanging(c)]
    if not open_now:
        waiting("spin %s was never answered while a feed request hung (%d answers came after the "
                "request was given up)" % (pending[0], late))
        continue
    started = time.monotonic()
    subprocess.run([send, pending[0]], check=True, timeout=guard)
    if hanging(open_now[0]):
        answers.append(time.monotonic() - started)
        pending.pop(0)
    else:
        late += 1
print("figures: 4 spin messages answered while a feed request hung, slowest in %.0f ms (%d answers "
      "came only after the window gave a request up, and were sent again)" % (max(answers) * 1000, late))

# The next run: a run 10 s after the last one began would come 10 s after its request, one
# interval after it gave up 15 s after; halfway between tells them apart, and load only delays.
first = feed_requests()[0][0]
while not [r for r in feed_requests() if r[0] > first]:
    waiting("no next run after the stalled one")
later = min(r[0] for r in feed_requests() if r[0] > first) - first
print("figures: the next run's request came %.1f s after the stalled one" % later)
if later < 12.5:
    sys.exit("the next run started %.1f s after the stalled one: before the interval after it gave up" % later)
PY
python3 "$E2E_TMP/stall_server.py" "$BUILD/bin/tallyfox-send" "$E2E_TMP/port" "$E2E_TMP/go" "$E2E_HANG" \
  >"$E2E_TMP/stall.txt" 2>&1 &
server=$!
E2E_PIDS+=("$server")
wait_for "the stalling server did not start" test -s "$E2E_TMP/port"
export BRINDLEMOOR_FEED_HOST="127.0.0.1:$(cat "$E2E_TMP/port")"

start_assistant
history0="$(client_colour "$WIN" 700 107 65 90)"
touch "$E2E_TMP/go"
wait "$server" || fail "$(cat "$E2E_TMP/stall.txt")"
cat "$E2E_TMP/stall.txt"
no_error_box "the spin messages"
# The spins reached the history.
wait_for "the history did not change" colour_not "$WIN" 700 107 65 90 "$history0"
echo "feed_stall: ok"
