#!/usr/bin/env bash
# The real assistant killed (SIGKILL) during its close, while it saves settings.txt and the four
# casino tables, at a stage of the saves chosen at random: held at the opening of a save's
# temporary file, at that file's first write, or once a save has renamed it over its file (the
# fifth: after every save). The kill follows the saves as the folder shows them, so it lands
# there on any machine: every file is always whole, either as it was or as the close writes it;
# the temporary file a killed save leaves is gone once the program has started again, and none
# is left after that start's close. The lines nobody reads are made long, so that the saves take
# long enough to be hit at their first write too. (Kills while teaching: the behaviour test
# SaveFaults.*.)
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

# kill_at.py E2E_DIR FOLDER PID WINDOW STAGE K GUARD: closes the window and kills its program at
# the stage of the K-th save (1 to 5, in the order the close saves the files): "open" while the
# program opens the save's temporary file, held there by a permission watch (fanotify) where the
# system allows one, else as soon as the file appears; "written" at the file's first write;
# "replaced" once the save has renamed it over its file. Prints whether the kill was held.
cat >"$E2E_TMP/kill_at.py" <<'PY'
import ctypes, os, select, signal, struct, sys, time
sys.path.insert(0, sys.argv[1])
import xtool

folder, pid, win, stage, k, guard = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], \
    int(sys.argv[6]), float(sys.argv[7])
targets = {"settings.txt", "casi1.txt", "casi2.txt", "casi3.txt", "casi4.txt"}
libc = ctypes.CDLL(None, use_errno=True)
IN_MODIFY, IN_MOVED_TO, IN_CREATE = 0x2, 0x80, 0x100
FAN_CLOEXEC, FAN_CLASS_CONTENT, FAN_MARK_ADD = 0x1, 0x4, 0x1
FAN_OPEN_PERM, FAN_EVENT_ON_CHILD, FAN_ALLOW = 0x10000, 0x08000000, 1

watch = libc.inotify_init1(os.O_CLOEXEC)
if watch < 0 or libc.inotify_add_watch(watch, folder.encode(), IN_CREATE | IN_MODIFY | IN_MOVED_TO) < 0:
    sys.exit("no inotify watch on %s" % folder)
holder = -1
if stage == "open":
    libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int, ctypes.c_char_p]
    holder = libc.fanotify_init(FAN_CLOEXEC | FAN_CLASS_CONTENT, os.O_RDONLY)
    if holder >= 0 and libc.fanotify_mark(holder, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, -100,
                                          folder.encode()) != 0:
        os.close(holder)
        holder = -1

def kill():
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass

def running():
    try:
        return open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False

temps, replaced, opened, held = [], 0, 0, False
xtool.close(win)
deadline = time.monotonic() + guard
done = False
while not done:
    ready, _, _ = select.select([watch] + ([holder] if holder >= 0 else []), [], [], 0.5)
    if not ready:
        if not running():
            sys.exit("the program ended before the %s stage of save %d (%d saved)" % (stage, k, replaced))
        if time.monotonic() > deadline:
            sys.exit("the close did not reach the %s stage of save %d in %d s" % (stage, k, guard))
    if watch in ready:
        data = os.read(watch, 65536)
        at = 0
        while at < len(data):
            _, mask, _, size = struct.unpack_from("iIII", data, at)
            name = data[at + 16:at + 16 + size].rstrip(b"\0").decode()
            at += 16 + size
            if mask & IN_CREATE and name.startswith(".~save."):
                temps.append(name)
                done = done or (stage == "open" and holder < 0 and len(temps) == k)
            if mask & IN_MODIFY and stage == "written" and len(temps) >= k and name == temps[k - 1]:
                done = True
            if mask & IN_MOVED_TO and name in targets:
                replaced += 1
                done = done or (stage == "replaced" and replaced == k)
        if done:
            kill()
    if holder in ready:
        data = os.read(holder, 65536)
        at = 0
        while at < len(data):
            length, _, _, _, _, fd, opener = struct.unpack_from("IBBHQii", data, at)
            at += length
            name = os.path.basename(os.readlink("/proc/self/fd/%d" % fd))
            if opener == pid and name.startswith(".~save."):
                opened += 1
                if opened == k:
                    # Killed while its open waits here: the file exists, nothing written to it.
                    kill()
                    gone = time.monotonic() + guard
                    while running():
                        if time.monotonic() > gone:
                            sys.exit("the program still runs %d s after its kill" % guard)
                        time.sleep(0.01)
                    held = done = True
            try:
                os.write(holder, struct.pack("iI", fd, FAN_ALLOW))
            except OSError:
                pass  # the opener is gone
            os.close(fd)
print("held" if held else "not held")
PY

stage_name() {
  case "$1" in
  open) echo "opening the temporary file of save $2" ;;
  written) echo "the first write of save $2" ;;
  replaced) echo "save $2 renamed over its file" ;;
  esac
}

seed="${BRINDLEMOOR_KILL_SEED:-$RANDOM}"
RANDOM="$seed"
echo "figures: stages drawn with seed $seed (BRINDLEMOOR_KILL_SEED)"
interrupted=0
removed=0
held=0
outcomes=()
for round in $(seq 1 "$ROUNDS"); do
  # The first round inside a save, the second after every save, the others anywhere.
  case "$round" in
  1) stage=open k=$((RANDOM % 5 + 1)) ;;
  2) stage=replaced k=5 ;;
  *)
    kinds=(open written replaced)
    stage="${kinds[RANDOM % 3]}" k=$((RANDOM % 5 + 1))
    ;;
  esac
  dir="$E2E_TMP/round$round"
  cp -a "$orig" "$dir"
  inodes="$(cd "$dir" && stat -c %i settings.txt casi1.txt casi2.txt casi3.txt casi4.txt | tr '\n' ' ')"
  start_in "$dir" ./brindlemoor.exe
  pid=$LAST_PID
  win="$(wait_window "Tallyfox 1.0")"
  handled "$win"
  how="$(python3 "$E2E_TMP/kill_at.py" "$E2E_DIR" "$dir" "$pid" "$win" "$stage" "$k" "$E2E_HANG" 2>&1)" ||
    fail "round $round, $(stage_name "$stage" "$k"): $how"
  wait "$pid" 2>/dev/null || true
  temps="$(ls -A "$dir" | grep -c '^\.~save\.' || true)"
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
  replaced="$(cat "$E2E_TMP/replaced")"
  outcomes+=("$replaced")
  echo "figures: round $round: killed at $(stage_name "$stage" "$k") ($how): $replaced of 5 files replaced, $temps temporary file(s) left"
  # The saves go in order, so the stage tells how many were done at least; a kill held at an
  # open is inside that save, exactly; one after the fifth save is after every save.
  case "$stage" in
  open | written) least=$((k - 1)) ;;
  replaced) least=$k ;;
  esac
  [ "$replaced" -ge "$least" ] || fail "round $round: $replaced files replaced, though save $k had begun"
  if [ "$how" = held ]; then
    held=$((held + 1))
    [ "$replaced" -eq $((k - 1)) ] && [ "$temps" -eq 1 ] ||
      fail "round $round: held at save $k's temporary file, yet $replaced replaced and $temps left"
  fi
  [ "$stage $k" != "replaced 5" ] || [ "$temps" -eq 0 ] || fail "round $round: a temporary file left after every save"
  if [ "$temps" -gt 0 ]; then
    interrupted=$((interrupted + 1))
    # The next start removes what the killed save left.
    start_in "$dir" ./brindlemoor.exe
    pid=$LAST_PID
    win="$(wait_window "Tallyfox 1.0")"
    ! ls -A "$dir" | grep -q '^\.~save\.' || fail "round $round: the next start left the killed save's temporary file"
    close_window "$win"
    wait_exit "$pid"
    ! ls -A "$dir" | grep -q '^\.~save\.' || fail "round $round: a temporary file is left after the next close"
    removed=$((removed + 1))
  fi
  rm -rf "$dir"
done
echo "figures: $ROUNDS kills of the real assistant during its close ($held held at the opening of a temporary file), $interrupted inside a save (a temporary file was left, each removed by the next start: $removed); files replaced when killed: ${outcomes[*]} (of 5); every file whole each time"
echo "fault_kill: ok"
