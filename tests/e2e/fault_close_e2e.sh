#!/usr/bin/env bash
# The real assistant closed on a full disk and in a read-only folder: the error box shows, then
# the question whether to close without saving; No keeps the window open, no file changes and
# none is left half-written; once the fault is gone the next close saves what the window held.
#
# Where mounts can be made (a private mount namespace), the disk is a small tmpfs filled to the
# last byte and the folder a read-only bind mount. Elsewhere the full disk is a file size limit
# on the running program, and the read-only folder and files their permissions (not binding for
# root, so that part is then skipped and says so).
if [ -z "${BRINDLEMOOR_FAULT_NS:-}" ] && unshare -m --propagation private true 2>/dev/null; then
  BRINDLEMOOR_FAULT_NS=1 exec unshare -m --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
disk="$E2E_TMP/disk"
ro="$E2E_TMP/readonly"
trap 'umount -l "$disk" "$ro" 2>/dev/null || true; e2e_cleanup' EXIT

files=(settings.txt casi1.txt casi2.txt casi3.txt casi4.txt)
snapshot() { (cd "$1" && sha256sum "${files[@]}"); }

# close_refused DIR WHAT: the close of WIN shows the error box, then the question whether to close
# without saving; No keeps the window and nothing changes.
close_refused() {
  local dir="$1" what="$2" before box question
  before="$(snapshot "$dir")"
  close_window "$WIN"
  box="$(wait_window "Tallyfox")"
  handled "$box"
  kill -0 "$PID" 2>/dev/null || fail "$what: the assistant ended"
  xdotool search --onlyvisible --name '^Tallyfox 1\.0$' >/dev/null || fail "$what: the window closed"
  [ "$(snapshot "$dir")" = "$before" ] || fail "$what: a file changed"
  ! ls -A "$dir" | grep -q '^\.~save\.' || fail "$what: a half-written file was left"
  close_window "$box"  # the error box has only OK
  wait_for "$what: no question after the error box" error_box "$box"
  question="$SEEN"
  close_window "$question"  # closing the question answers No
  handled "$WIN"
  kill -0 "$PID" 2>/dev/null || fail "$what: the assistant ended with the error box"
  xdotool search --onlyvisible --name '^Tallyfox 1\.0$' >/dev/null || fail "$what: the window closed after No"
}

# close_saves DIR WHAT: with the fault gone, the close saves and the program ends.
close_saves() {
  local dir="$1" what="$2"
  close_window "$WIN"
  wait_exit "$PID"
  [ "$(wc -l <"$dir/settings.txt")" -eq 50 ] || fail "$what: settings.txt has $(wc -l <"$dir/settings.txt") lines"
  [ "$(settings_line "$dir/settings.txt" 41)" = 2 ] || fail "$what: settings.txt was not saved after the fault"
  echo "figures: $what: close refused with the error box, the question answered No, window kept, files unchanged; saved once the fault was gone"
}

# A private folder with the installed files, the settings changed so the close must write them.
prepare() {
  local dir="$1"
  cp -a "$BUILD/stage/Brindlemoor/." "$dir/"
  sed -i '40s/.*/12345\r/;41s/.*/54321\r/;42s/.*/7\r/' "$dir/settings.txt"
}

# ---- a full disk -----------------------------------------------------------------------------
mkdir -p "$disk"
if [ -n "${BRINDLEMOOR_FAULT_NS:-}" ] && mount -t tmpfs -o size=256m tmpfs "$disk" 2>/dev/null; then
  prepare "$disk"
  start_in "$disk" ./brindlemoor.exe
  PID=$LAST_PID
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"
  cat /dev/zero >"$disk/filler" 2>/dev/null || true
  python3 -c "
import sys
f = open(sys.argv[1], 'wb', buffering=0)
try:
    while True: f.write(b'f')
except OSError: pass" "$disk/filler2"
  [ "$(df --output=avail "$disk" | tail -n 1 | tr -d ' ')" = 0 ] || fail "the tmpfs is not full"
  close_refused "$disk" "full disk (tmpfs)"
  rm -f "$disk/filler" "$disk/filler2"
  close_saves "$disk" "full disk (tmpfs)"
else
  prepare "$disk"
  (cd "$disk" && trap '' XFSZ && exec ./brindlemoor.exe) >>"$E2E_TMP/program.log" 2>&1 &
  PID=$!
  E2E_PIDS+=("$PID")
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"
  prlimit --pid "$PID" --fsize=1:unlimited
  close_refused "$disk" "full disk (file size limit)"
  prlimit --pid "$PID" --fsize=unlimited:unlimited
  close_saves "$disk" "full disk (file size limit)"
fi

# ---- a read-only folder ----------------------------------------------------------------------
mkdir -p "$ro"
prepare "$ro"
if [ -n "${BRINDLEMOOR_FAULT_NS:-}" ] && mount --bind "$ro" "$ro" 2>/dev/null && mount -o remount,bind,ro "$ro" 2>/dev/null; then
  # Started after the mount, so the program's folder is the read-only one.
  start_in "$ro" ./brindlemoor.exe
  PID=$LAST_PID
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"
  close_refused "$ro" "read-only folder (bind mount)"
  mount -o remount,bind,rw "$ro"
  close_saves "$ro" "read-only folder (bind mount)"
elif [ "$(id -u)" -ne 0 ]; then
  start_in "$ro" ./brindlemoor.exe
  PID=$LAST_PID
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"
  # A folder that only refuses new files gets its files written in place: they refuse too.
  chmod a-w "$ro" "$ro"/{settings.txt,casi1.txt,casi2.txt,casi3.txt,casi4.txt}
  close_refused "$ro" "read-only folder and files (permissions)"
  chmod u+w "$ro" "$ro"/{settings.txt,casi1.txt,casi2.txt,casi3.txt,casi4.txt}
  close_saves "$ro" "read-only folder and files (permissions)"
else
  echo "figures: read-only folder skipped: a privileged user without mounts is not stopped by permissions"
fi
echo "fault_close: ok"
