#!/usr/bin/env bash
# A press on the German flag of the running assistant: the close then stores language 4 in
# line 41 of settings.txt. Usage: language_e2e.sh SRC BUILD
set -euo pipefail
SRC=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)

work=$(mktemp -d /tmp/brindlemoor-e2e-lang-XXXXXX)
xvfb_pid= app_pid=
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The installed folder: a copy of the staged one, else the built program beside the files it reads.
folder=$work/Brindlemoor
if [ -d "$BUILD/stage/Brindlemoor" ]; then
  cp -a "$BUILD/stage/Brindlemoor" "$folder"
  exe=$folder/brindlemoor.exe
  [ -x "$exe" ] || exe=$BUILD/bin/brindlemoor.exe
else
  echo "note: no staged folder in $BUILD/stage; using $BUILD/bin/brindlemoor.exe" >&2
  exe=$BUILD/bin/brindlemoor.exe
  mkdir -p "$folder"
  cp -a "$BUILD/art/pics" "$folder/pics"
  for i in $(seq 0 36); do printf '%d\r\n' $((100 + i)); done >"$folder/settings.txt"
  printf '%s\r\n' 625 215 0 0 2 5 5 5 50 0123456789abcdef0123456789abcdef "" 539 228 >>"$folder/settings.txt"
  for t in 1 2 3 4; do
    { for n in $(seq 0 36); do printf '%d\r\n' $((1000 * t + n)); done; printf '280\r\n380\r\n'; } >"$folder/casi$t.txt"
  done
fi
[ -x "$exe" ] || fail "no program at $exe"
[ "$(wc -l <"$folder/settings.txt")" -ge 50 ] || fail "settings.txt has fewer than 50 lines"
# Line 41 starts as anything but 4, so only the press can put 4 there.
sed -i '42s/^[^\r]*/1/' "$folder/settings.txt"

# A private X display, registry, runtime folder and home; feed servers that answer nothing.
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/home/data
export BRINDLEMOOR_REGISTRY=$work/registry.reg
export BRINDLEMOOR_FEED_HOST=127.0.0.1:9 BRINDLEMOOR_TRACKING_HOST=127.0.0.1:9
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

(cd "$folder" && exec "$exe") >"$work/app.log" 2>&1 &
app_pid=$!

win=
for _ in $(seq 150); do
  win=$(xdotool search --name '^Tallyfox 1\.0$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the assistant ended before its window appeared"; }
  sleep 0.2
done
[ -n "$win" ] || fail "no window \"Tallyfox 1.0\""
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"

# The German flag: Image126 at client (727, 8), 14 x 11.
xdotool mousemove --sync $((X + 734)) $((Y + 13)) click 1
sleep 1

# Ask the window to close as a window manager would (WM_DELETE_WINDOW); with no window
# manager there is none to do it for us.
python3 - "$win" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
ev = ClientMessage()
ev.type = 33  # ClientMessage
ev.window = int(sys.argv[1])
ev.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.format = 32
ev.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
ev.data[1] = 0  # CurrentTime
x.XSendEvent(d, ev.window, 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
PY

for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app_pid" 2>/dev/null; then cat "$work/app.log" >&2; fail "the assistant did not close"; fi
app_pid=

line=$(sed -n 42p "$folder/settings.txt" | tr -d '\r')
[ "$line" = "4" ] || fail "settings.txt line 41 is \"$line\", not \"4\""
echo "PASS: language 4 stored at close"
