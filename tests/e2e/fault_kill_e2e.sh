#!/usr/bin/env bash
# The real assistant killed (SIGKILL) at random moments of its close, while it writes
# settings.txt and the four casino tables: every file is always whole, either as it was or as
# the close writes it. The lines nobody reads are made long, so that the saves take long enough
# for the kills to land inside them; the temporary file a killed save leaves is gone once the
# program has started again. (Kills while teaching: the behaviour test SaveFaults.*.)
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
ROUNDS="${BRINDLEMOOR_KILL_ROUNDS:-6}"

orig="$E2E_TMP/orig"
mkdir -p "$orig"
cp -a "$BUILD/stage/Brindlemoor/." "$orig/"
python3 - "$orig" <<'EOF'
import sys
d = sys.argv[1]
def rewrite(name, change):
    lines = open(f"{d}/{name}", "rb").read().split(b"\r\n")[:-1]
    open(f"{d}/{name}", "wb").write(b"".join(l + b"\r\n" for l in change(lines)))
# Lines 0 to 36 of the settings and the lines after 38 of the tables are not read.
rewrite("settings.txt", lambda l: [bytes([97 + i % 26]) * 30000 for i in range(37)] + l[37:])
for t in range(1, 5):
    rewrite(f"casi{t}.txt", lambda l: l + [str(k % 10).encode() * 3000 for k in range(300)])
EOF

interrupted=0
removed=0
outcomes=()
for round in $(seq 1 "$ROUNDS"); do
  dir="$E2E_TMP/round$round"
  cp -a "$orig" "$dir"
  inodes="$(cd "$dir" && stat -c %i settings.txt casi1.txt casi2.txt casi3.txt casi4.txt | tr '\n' ' ')"
  start_in "$dir" ./brindlemoor.exe
  pid=$LAST_PID
  win="$(wait_window "Tallyfox 1.0" 90)"
  sleep 1
  # The close box and the kill from one process: a random moment up to 25 ms after the close
  # reaches the window (saving these files takes some tens of milliseconds).
  python3 - "$E2E_DIR" "$win" "$pid" "$RANDOM" <<'PY'
import os, random, signal, sys, time
sys.path.insert(0, sys.argv[1])
import xtool
win, pid = int(sys.argv[2]), int(sys.argv[3])
delay = random.Random(int(sys.argv[4])).uniform(0, 0.025)
xtool.close(win)
time.sleep(delay)
try:
    os.kill(pid, signal.SIGKILL)
except ProcessLookupError:
    pass
PY
  wait "$pid" 2>/dev/null || true
  left=0
  if ls -A "$dir" | grep -q '^\.~save\.'; then
    interrupted=$((interrupted + 1))
    left=1
  fi
  python3 - "$orig" "$dir" "$inodes" >"$E2E_TMP/replaced" <<'EOF' || fail "round $round: $(cat "$E2E_TMP/replaced")"
import os, sys
orig, d, inodes = sys.argv[1], sys.argv[2], [int(i) for i in sys.argv[3].split()]
replaced = 0
for k, name in enumerate(["settings.txt"] + [f"casi{t}.txt" for t in range(1, 5)]):
    old = open(f"{orig}/{name}", "rb").read()
    new = open(f"{d}/{name}", "rb").read()
    replaced += os.stat(f"{d}/{name}").st_ino != inodes[k]
    if new == old:
        continue
    # Only the close's own lines may differ: 39 and 40 (position), 41 (language).
    a, b = old.split(b"\r\n"), new.split(b"\r\n")
    bad = name != "settings.txt" or len(a) != len(b) or not new.endswith(b"\r\n")
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y and not (i in (39, 40, 41) and y.lstrip(b"-").isdigit()):
            bad = True
    if bad:
        print(f"{name} is neither as it was nor as the close writes it")
        sys.exit(1)
print(replaced)
EOF
  outcomes+=("$(cat "$E2E_TMP/replaced")")
  if [ "$left" = 1 ]; then
    # The next start removes what the killed save left.
    start_in "$dir" ./brindlemoor.exe
    pid=$LAST_PID
    win="$(wait_window "Tallyfox 1.0" 90)"
    ! ls -A "$dir" | grep -q '^\.~save\.' || fail "round $round: the next start left the killed save's temporary file"
    close_window "$win"
    wait_exit "$pid" 30
    ! ls -A "$dir" | grep -q '^\.~save\.' || fail "round $round: a temporary file is left after the next close"
    removed=$((removed + 1))
  fi
  rm -rf "$dir"
done
echo "figures: $ROUNDS kills of the real assistant during its close, $interrupted inside a save (a temporary file was left, each removed by the next start: $removed); files replaced when killed: ${outcomes[*]} (of 5); every file whole each time"
echo "fault_kill: ok"
