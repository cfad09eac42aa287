# Shared helpers of the end-to-end tests: a private Xvfb display, a private home, the staged
# installed folder, windows found by caption, clicks at client coordinates, screen colours.
# Source it, then call e2e_init "$1" "$2" (the source and build folders).

set -euo pipefail

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_PIDS=()

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${E2E_TMP:-}" ] && [ -n "${DISPLAY:-}" ]; then
    python3 "$E2E_DIR/xtool.py" shot "$E2E_TMP/failure.png" 2>/dev/null && echo "screen saved in $E2E_TMP/failure.png" >&2 || true
    E2E_KEEP=1
  fi
  exit 1
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${E2E_TMP:-}" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_TMP"; fi
}

# e2e_init SRC BUILD: checks the build, makes a private temporary world and starts Xvfb.
e2e_init() {
  SRC="$1"
  BUILD="$2"
  [ -x "$BUILD/bin/brindlemoor.exe" ] || fail "no $BUILD/bin/brindlemoor.exe: build first"
  [ -d "$BUILD/stage/Brindlemoor" ] || fail "no staged folder $BUILD/stage/Brindlemoor: build the package target"
  E2E_TMP="$(mktemp -d /tmp/brindlemoor-e2e.XXXXXX)"
  trap e2e_cleanup EXIT
  export HOME="$E2E_TMP/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_RUNTIME_DIR="$E2E_TMP/run"
  mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export BRINDLEMOOR_REGISTRY="$E2E_TMP/registry.reg"
  # Every server the programs talk to is a local one; nothing listens on port 9 unless a test
  # starts a server and points the setting at it.
  export BRINDLEMOOR_FEED_HOST="${BRINDLEMOOR_FEED_HOST:-127.0.0.1:9}"
  export BRINDLEMOOR_TRACKING_HOST="${BRINDLEMOOR_TRACKING_HOST:-127.0.0.1:9}"
  export BRINDLEMOOR_SITE_HOST="${BRINDLEMOOR_SITE_HOST:-127.0.0.1:9}"
  export BRINDLEMOOR_QORMANDY_HOST="${BRINDLEMOOR_QORMANDY_HOST:-127.0.0.1:9}"
  export BROWSER="${BROWSER:-true}"
  export QTWEBENGINE_DISABLE_SANDBOX=1
  export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox --disable-background-networking --disable-component-update"
  export LIBGL_ALWAYS_SOFTWARE=1
  unset WAYLAND_DISPLAY
  start_xvfb
}

start_xvfb() {
  # Xvfb picks a free display itself and writes its number once it takes connections, so runs
  # in parallel never meet on one display.
  local numfile i
  numfile="$(mktemp "$E2E_TMP/display.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >>"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=("$!")
  for i in $(seq 1 100); do
    if [ -s "$numfile" ]; then
      export DISPLAY=":$(head -n 1 "$numfile")"
      return 0
    fi
    sleep 0.1
  done
  fail "Xvfb did not start"
}

# stage_copy: a private copy of the staged installed folder; prints its path.
stage_copy() {
  local dir="$E2E_TMP/Brindlemoor"
  cp -a "$BUILD/stage/Brindlemoor" "$dir"
  echo "$dir"
}

# start_in DIR PROGRAM [ARGS...]: starts a program in a folder; sets LAST_PID.
start_in() {
  local dir="$1"
  shift
  (cd "$dir" && exec "$@") >>"$E2E_TMP/program.log" 2>&1 &
  LAST_PID=$!
  E2E_PIDS+=("$LAST_PID")
}

# wait_window CAPTION [SECONDS]: prints the id of the visible window with that caption.
wait_window() {
  local caption="$1" limit="${2:-60}" i id
  for i in $(seq 1 $((limit * 5))); do
    id="$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1 || true)"
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  fail "no window \"$caption\" after ${limit}s (log: $(tail -n 5 "$E2E_TMP/program.log" 2>/dev/null))"
}

# window_geometry ID: sets WIN_X WIN_Y WIN_W WIN_H (the window's client area on the screen).
window_geometry() {
  local out
  out="$(xdotool getwindowgeometry --shell "$1")"
  WIN_X="$(echo "$out" | sed -n 's/^X=//p')"
  WIN_Y="$(echo "$out" | sed -n 's/^Y=//p')"
  WIN_W="$(echo "$out" | sed -n 's/^WIDTH=//p')"
  WIN_H="$(echo "$out" | sed -n 's/^HEIGHT=//p')"
}

# click_client ID X Y [BUTTON]: clicks at client coordinates of the window.
click_client() {
  window_geometry "$1"
  xdotool mousemove --sync $((WIN_X + $2)) $((WIN_Y + $3)) click "${4:-1}"
  sleep 0.3
}

# close_window ID: the close box (WM_DELETE_WINDOW).
close_window() { python3 "$E2E_DIR/xtool.py" close "$1"; }

# wait_exit PID [SECONDS]
wait_exit() {
  local pid="$1" limit="${2:-30}" i
  for i in $(seq 1 $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "process $pid still running after ${limit}s"
}

# client_colour ID X Y W H: the mean colour (RRGGBB) of a client rectangle of the window.
client_colour() {
  window_geometry "$1"
  python3 "$E2E_DIR/xtool.py" region $((WIN_X + $2)) $((WIN_Y + $3)) "$4" "$5"
}

# settings_line FILE N: line N (from 0) of a CR LF file.
settings_line() { sed -n "$(($2 + 1))p" "$1" | tr -d '\r'; }

# settings_digits FILE N COUNT: line N (from 0) of a CR LF file becomes COUNT digits, however many.
settings_digits() {
  python3 - "$@" <<'EOF'
import sys
path, line, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = open(path, "rb").read().split(b"\r\n")
lines[line] = b"7" * count
open(path, "wb").write(b"\r\n".join(lines))
EOF
}

# start_assistant [LINE=VALUE...]: the assistant in a private copy of the staged folder, with
# those lines of its settings file (counted from 0) set first; sets DIR, PID and WIN (its window,
# once shown).
start_assistant() {
  local setting
  DIR="$(stage_copy)"
  for setting in "$@"; do sed -i "$((${setting%%=*} + 1))s/^[^\r]*/${setting#*=}/" "$DIR/settings.txt"; done
  start_in "$DIR" ./brindlemoor.exe
  PID=$LAST_PID
  WIN="$(wait_window "Tallyfox 1.0" 90)"
  sleep 1
}

# close_assistant ID: closes the assistant's window (started by another program, so no PID to
# wait for) and waits until it is gone.
close_assistant() {
  close_window "$1"
  local i
  for i in $(seq 1 150); do
    xdotool search --onlyvisible --name '^Tallyfox 1\.0$' >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "the assistant did not close"
}

# no_error_box WHAT: fails when an error box (titled "Tallyfox") is on the screen.
no_error_box() {
  local box
  box="$(xdotool search --onlyvisible --name '^Tallyfox$' 2>/dev/null | head -n 1 || true)"
  [ -z "$box" ] || fail "an error box appeared after $1"
}
