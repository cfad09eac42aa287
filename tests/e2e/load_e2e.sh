#!/usr/bin/env bash
# Load on the real assistant: 100,000 spin messages from two senders as fast as they can, a
# probe message timed every 20 ms while they run, then undo; then 10,000 messages that enter
# nothing. Every message is answered, the window answers the probe, the memory grows by what the
# spins hold (messages that enter nothing hold nothing), and the window still closes and saves.
# What the machine alone does to an answer is measured alongside: each probe of the window goes
# with one of a reference process that answers the same way and does nothing else (how late an
# answer can come), and a second reference works without pause in equal batches of arithmetic,
# as the window does under the load (how much slower the slowest batch ran than the fastest).
# The exact counts of such a load are checked by the behaviour test Load.* (test_reliability).
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
SPINS="${BRINDLEMOOR_LOAD_SPINS:-100000}"

start_assistant
sock="$XDG_RUNTIME_DIR/tallyfox-Tallyfox_1.0@${DISPLAY//[^A-Za-z0-9._-]/_}.sock"
[ -S "$sock" ] || fail "no message socket $sock"

python3 - "$sock" "$PID" "$SPINS" "$E2E_TMP/reference.sock" >"$E2E_TMP/load.txt" <<'EOF' || fail "load: $(cat "$E2E_TMP/load.txt")"
import os, random, socket, subprocess, sys, threading, time

path, pid, total, reference = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]

# The reference: reads each message to its end and answers it, one at a time, as the window does.
server = subprocess.Popen([sys.executable, "-c", """
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1] + ".tmp")
s.listen(64)
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    c, _ = s.accept()
    while c.recv(4096):
        pass
    c.sendall(b"\\0\\0\\0\\0")
    c.close()
""", reference])
while not os.path.exists(reference):
    if server.poll() is not None:
        sys.exit("the reference process ended")
    time.sleep(0.05)
# The working reference, until its input ends; then it prints its slowest batch over its fastest.
worker = subprocess.Popen([sys.executable, "-c", """
import select, sys, time
fastest, slowest = float("inf"), 0.0
while not select.select([sys.stdin], [], [], 0)[0]:
    t = time.monotonic()
    x = 0
    for i in range(1000000):  # some 50 ms, a span like the window's longest pauses
        x += i
    took = time.monotonic() - t
    fastest, slowest = min(fastest, took), max(slowest, took)
print(slowest / fastest)
"""], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

def rss_kb():
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])

def send(text, timeout=600, to=path):
    """One spin message: connect, write, end writing, wait for the 4-byte answer."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(timeout)
    try:
        s.connect(to)
        s.sendall(text.encode())
        s.shutdown(socket.SHUT_WR)
        got = b""
        while len(got) < 4:
            d = s.recv(4 - len(got))
            if not d:
                raise RuntimeError("the window dropped the message")
            got += d
        if got != b"\0\0\0\0":
            raise RuntimeError("answer %r" % got)
    finally:
        s.close()

def spin(v):
    return "0" if v == 37 else "00" if v == 38 else str(v)

failures, probes, references, running = [], [], [], [2]

def sender(seed):
    rnd = random.Random(seed)
    for _ in range(total // 2):
        try:
            send(spin(rnd.randint(1, 38)))
        except Exception as e:
            failures.append(str(e))
    running[0] -= 1

def timed(to):
    t0 = time.monotonic()
    send("probe", to=to)
    return (time.monotonic() - t0) * 1000

def prober():
    while running[0] > 0:
        window, alone = timed(path), timed(reference)
        if running[0] > 0:
            probes.append(window)
            references.append(alone)
        time.sleep(0.02)

rss0 = rss_kb()
threads = [threading.Thread(target=sender, args=(s,)) for s in (1, 2)] + [threading.Thread(target=prober)]
t0 = time.monotonic()
for t in threads:
    t.start()
for t in threads:
    t.join()
seconds = time.monotonic() - t0
worker.stdin.close()
slower = float(worker.stdout.read())
rss1 = rss_kb()
t0 = time.monotonic()
send("undo", 3600)
undo = time.monotonic() - t0
rss2 = rss_kb()

# Messages that enter nothing: after a first round to let the allocators settle, no growth.
for i in range(1000):
    send("x%d" % i)
rss3 = rss_kb()
nothing = 10000

def nothing_sender(first):
    for i in range(first, nothing, 2):
        try:
            send("n" * 120 if i % 3 == 0 else "37" if i % 3 == 1 else "y%d" % i)
        except Exception as e:
            failures.append(str(e))

threads = [threading.Thread(target=nothing_sender, args=(k,)) for k in (0, 1)]
t0 = time.monotonic()
for t in threads:
    t.start()
for t in threads:
    t.join()
nothing_seconds = time.monotonic() - t0
rss4 = rss_kb()
server.kill()

probes.sort()
worst = probes[-1] if probes else float("inf")
p99 = probes[int((len(probes) - 1) * 0.99)] if probes else float("inf")
alone = max(references, default=float("inf"))
print("figures: %d spin messages in %.1f s (%d a second), %d failed; %d probes answered during the load, "
      "slowest %.1f ms, 99th percentile %.1f ms (the reference's slowest %.1f ms, its slowest batch of work "
      "%.1f times its fastest); undo over %d spins %.2f s; "
      "memory %d MB before, %d MB after the load, %d MB after undo (%d bytes a spin); %d messages that enter "
      "nothing in %.1f s: %d MB -> %d MB"
      % (total, seconds, total / seconds, len(failures), len(probes), worst, p99, alone, slower, total - 1, undo,
         rss0 // 1024, rss1 // 1024, rss2 // 1024, (rss2 - rss0) * 1024 // total, nothing, nothing_seconds,
         rss3 // 1024, rss4 // 1024))
problems = []
if failures:
    problems.append("%d messages failed, first: %s" % (len(failures), failures[0]))
if not probes:
    problems.append("no probe was answered during the load")
# Not a timing test: only a window that stops answering for 2 s, as much longer as the machine
# made work take and twice as late as it made an answer come, fails here.
if worst > 2000 * slower + 2 * alone:
    problems.append("a probe waited %.0f ms (the reference at most %.0f ms, work %.1f times slower)"
                    % (worst, alone, slower))
# The history the window shows holds each spin (a line of a rich text document, well under
# 4 KB); more than that and a margin is memory the spins do not explain.
if (rss2 - rss0) > total * 4 + 64 * 1024:
    problems.append("memory grew by %d KB for %d spins" % (rss2 - rss0, total))
if rss4 - rss3 > 8 * 1024:
    problems.append("memory grew by %d KB for messages that enter nothing" % (rss4 - rss3))
if problems:
    print("; ".join(problems))
    sys.exit(1)
EOF
cat "$E2E_TMP/load.txt"

kill -0 "$PID" 2>/dev/null || fail "the assistant ended under the load"
no_error_box "the load"
close_window "$WIN"
wait_exit "$PID"
s="$DIR/settings.txt"
[ "$(wc -l <"$s")" -eq 50 ] || fail "settings.txt has $(wc -l <"$s") lines after the load"
[ "$(settings_line "$s" 41)" = 2 ] || fail "settings.txt was not saved at close"
echo "load: ok"
