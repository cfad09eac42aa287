# Shared helpers of the end-to-end tests: a private Xvfb display, a private home, the staged
# installed folder, windows found by caption, clicks at client coordinates, screen colours.
# Source it, then call e2e_init "$1" "$2" (the source and build folders).

set -euo pipefail

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_PIDS=()
# How long one wait may last before it counts as a hang: far more than any step takes on a busy
# machine, so that only a program that stopped (or never does what is awaited) runs into it.
E2E_HANG=300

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

# wait_for WHAT COMMAND [ARGS...]: runs COMMAND until it succeeds; fails saying WHAT did not
# happen once that has taken E2E_HANG seconds, with what COMMAND last put in SEEN.
wait_for() {
  local what="$1" deadline=$((SECONDS + E2E_HANG))
  shift
  SEEN=""
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what${SEEN:+ ($SEEN)} (still so after ${E2E_HANG}s)"
    sleep 0.1
  done
}

start_xvfb() {
  # Xvfb picks a free display itself and writes its number once it takes connections, so runs
  # in parallel never meet on one display.
  local numfile pid
  numfile="$(mktemp "$E2E_TMP/display.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >>"$E2E_TMP/xvfb.log" 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid")
  wait_for "Xvfb did not start" xvfb_up "$numfile" "$pid"
  export DISPLAY=":$(head -n 1 "$numfile")"
}

# xvfb_up NUMFILE PID: true once Xvfb wrote its display number; fails when it ended instead.
xvfb_up() {
  [ -s "$1" ] && return 0
  kill -0 "$2" 2>/dev/null || fail "Xvfb ended: $(tail -n 3 "$E2E_TMP/xvfb.log")"
  return 1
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

# shown PATTERN [OLD]: true when a visible window whose caption matches PATTERN (other than OLD)
# shows; SEEN is its id, else the last lines of the programs' log.
shown() {
  SEEN="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-}" | head -n 1 || true)"
  [ -n "$SEEN" ] && return 0
  SEEN="log: $(tail -n 5 "$E2E_TMP/program.log" 2>/dev/null)"
  return 1
}

# wait_window CAPTION: prints the id of the visible window with that caption, once there is one.
wait_window() {
  wait_for "no window \"$1\"" shown "^$1\$"
  echo "$SEEN"
}

# handled ID: returns once the program of the window has handled everything sent to the window
# before (clicks, keys, the close box) and what that set off, or once the window is gone.
handled() {
  python3 "$E2E_DIR/xtool.py" handled "$1" "$E2E_HANG" || fail "the window $1 stopped answering"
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

# click_client ID X Y [BUTTON]: clicks at client coordinates of the window and waits until the
# program has handled the click.
click_client() {
  window_geometry "$1"
  xdotool mousemove --sync $((WIN_X + $2)) $((WIN_Y + $3)) click "${4:-1}"
  handled "$1"
}

# park_pointer ID: moves the pointer off every window (the screen's corner) and waits until the
# program of window ID has handled its leaving.
park_pointer() {
  xdotool mousemove --sync 1275 1020
  handled "$1"
}

# close_window ID: the close box (WM_DELETE_WINDOW).
close_window() { python3 "$E2E_DIR/xtool.py" close "$1"; }

# wait_exit PID: waits until the process has ended.
wait_exit() { wait_for "process $1 did not end" ended "$1"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# client_colour ID X Y W H: the mean colour (RRGGBB) of a client rectangle of the window.
client_colour() {
  window_geometry "$1"
  python3 "$E2E_DIR/xtool.py" region $((WIN_X + $2)) $((WIN_Y + $3)) "$4" "$5"
}

# colour_is / colour_not ID X Y W H COLOUR: the mean colour of the client rectangle (in SEEN)
# is / is not COLOUR.
colour_is() { SEEN="$(client_colour "$1" "$2" "$3" "$4" "$5")" && [ "$SEEN" = "$6" ]; }
colour_not() { SEEN="$(client_colour "$1" "$2" "$3" "$4" "$5")" && [ "$SEEN" != "$6" ]; }

# settings_line FILE N: line N (from 0) of a CR LF file.
settings_line() { sed -n "$(($2 + 1))p" "$1" | tr -d '\r'; }

# settings_digits FILE N COUNT [LAST]: line N (from 0) of a CR LF file becomes COUNT digits,
# however many, or COUNT characters that are digits but for the LAST one.
settings_digits() {
  python3 - "$@" <<'EOF'
import sys
path, line, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
last = sys.argv[4].encode() if len(sys.argv) > 4 else b"7"
lines = open(path, "rb").read().split(b"\r\n")
lines[line] = b"7" * (count - 1) + last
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
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"
}

# close_assistant ID: closes the assistant's window (started by another program, so no PID to
# wait for) and waits until it is gone.
close_assistant() {
  close_window "$1"
  wait_for "the assistant did not close" no_window '^Tallyfox 1\.0$'
}

# no_window PATTERN: true when no visible window has a caption matching PATTERN.
no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# error_box [OLD]: true when an error box (a window titled "Tallyfox") other than OLD shows;
# SEEN is its id.
error_box() { shown '^Tallyfox$' "${1:-}"; }

# no_error_box WHAT [ID]: fails when an error box (titled "Tallyfox") is on the screen once the
# program of window ID (default $WIN) has handled everything sent to it before.
no_error_box() {
  local win="${2:-${WIN:-}}"
  [ -z "$win" ] || handled "$win"
  no_window '^Tallyfox$' || fail "an error box appeared after $1"
}
