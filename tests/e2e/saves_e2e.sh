#!/usr/bin/env bash
# The real assistant where its folder refuses new files, run as a user who is not root: with the
# files handed over to that user the close writes them in place and the program ends; with the
# files read-only too the close shows the error box and then asks whether to close without
# saving: No (Escape, or Return for the default) keeps the window, Yes ends the program with the
# files byte for byte as they were. And a temporary file left by a killed save is gone after a
# start and a close.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
# Folders without their write bit must get it back to be removed.
trap 'chmod -R u+w "$E2E_TMP" 2>/dev/null || true; e2e_cleanup' EXIT

files=(settings.txt casi1.txt casi2.txt casi3.txt casi4.txt)
sums() { (cd "$1" && sha256sum "${files[@]}"); }
owners() { (cd "$1" && stat -c '%n %i %u %a' "${files[@]}"); }

# As root the program runs as nobody in a folder of root's, the five files handed over to
# nobody; otherwise as ourselves in our own folder without its write bit.
if [ "$(id -u)" -eq 0 ]; then
  USER_ID=65534
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  USER_ID="$(id -u)"
  AS_USER=()
fi
# The user's own home and runtime folder (the message endpoint wants a private one it owns),
# reachable through the test's temporary folder.
chmod 711 "$E2E_TMP"
USER_HOME="$E2E_TMP/user-home"
USER_RUN="$E2E_TMP/user-run"
mkdir -p "$USER_HOME/.config" "$USER_HOME/.local/share" "$USER_HOME/Desktop" "$USER_RUN"
chown -R "$USER_ID" "$USER_HOME" "$USER_RUN"
chmod 700 "$USER_RUN"

# refusing_folder DIR: the installed files, settings changed so that the close must write them;
# the folder refuses new files to the user, the files are the user's.
refusing_folder() {
  local dir="$1"
  cp -a "$BUILD/stage/Brindlemoor" "$dir"
  sed -i '40s/.*/12345\r/;41s/.*/54321\r/;42s/.*/7\r/' "$dir/settings.txt"
  (cd "$dir" && chown "$USER_ID" "${files[@]}" && chmod 644 "${files[@]}")
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] || chmod 555 "$dir"
}

start_as_user() {
  local dir="$1"
  (cd "$dir" && exec "${AS_USER[@]}" env HOME="$USER_HOME" XDG_CONFIG_HOME="$USER_HOME/.config" \
    XDG_DATA_HOME="$USER_HOME/.local/share" XDG_RUNTIME_DIR="$USER_RUN" \
    BRINDLEMOOR_REGISTRY="$USER_HOME/registry.reg" ./brindlemoor.exe) >>"$E2E_TMP/program.log" 2>&1 &
  PID=$!
  E2E_PIDS+=("$PID")
  WIN="$(wait_window "Tallyfox 1.0")"
  no_error_box "the start"
}

# close_asks: the close shows the error box, then the question; sets QUESTION.
close_asks() {
  local box
  close_window "$WIN"
  box="$(wait_window "Tallyfox")"
  close_window "$box"  # the error box has only OK
  wait_for "no second box after the error box" error_box "$box"
  QUESTION="$SEEN"
  handled "$QUESTION"
}

# answer KEY...: keys to the question, which has the focus; returns once the program has
# handled them (or ended).
answer() {
  xdotool windowfocus --sync "$QUESTION" 2>/dev/null || true
  xdotool key --delay 100 "$@"
  handled "$WIN"
}

window_kept() {
  kill -0 "$PID" 2>/dev/null || fail "$1: the assistant ended"
  xdotool search --onlyvisible --name '^Tallyfox 1\.0$' >/dev/null || fail "$1: the window closed"
  ! xdotool search --onlyvisible --name '^Tallyfox$' >/dev/null 2>&1 || fail "$1: a box is still open"
}

no_temp_left() {
  ! ls -A "$1" | grep -q '^\.~save\.' || fail "$2: a temporary file was left: $(ls -A "$1" | grep '^\.~save\.')"
}

# ---- the files handed over: written in place, and the program ends ------------------------------
DIR="$E2E_TMP/handed-over"
refusing_folder "$DIR"
before="$(owners "$DIR")"
start_as_user "$DIR"
close_window "$WIN"
wait_exit "$PID"
no_error_box "the close"
[ "$(owners "$DIR")" = "$before" ] || fail "a file was replaced or lost its owner or mode: $(owners "$DIR")"
[ "$(wc -l <"$DIR/settings.txt")" -eq 50 ] || fail "settings.txt has $(wc -l <"$DIR/settings.txt") lines"
[ "$(settings_line "$DIR/settings.txt" 41)" = 2 ] || fail "settings.txt was not saved"
[ "$(settings_line "$DIR/settings.txt" 42)" = 5 ] || fail "the stored parameter changed"
no_temp_left "$DIR" "the save in place"
echo "figures: a folder refusing new files: the close wrote the five files in place (same files, owner and mode) and the program ended"

# ---- folder and files read-only: the error, then the question -----------------------------------
DIR="$E2E_TMP/read-only"
refusing_folder "$DIR"
(cd "$DIR" && chmod 444 "${files[@]}")
before="$(sums "$DIR")"
start_as_user "$DIR"
close_asks
answer Escape
window_kept "Escape to the question"
close_asks
answer Return
window_kept "Return to the question (No is the default)"
[ "$(sums "$DIR")" = "$before" ] || fail "a file changed while the window stayed"
close_asks
answer alt+y
wait_exit "$PID"
[ "$(sums "$DIR")" = "$before" ] || fail "a file changed when the program ended without saving"
no_temp_left "$DIR" "closing without saving"
echo "figures: nothing could be saved: error box, then the question; Escape and Return kept the window, Yes ended the program, files byte-identical"

# ---- a temporary file left by a killed save ------------------------------------------------------
DIR="$(stage_copy)"
printf 'half a save' >"$DIR/.~save.k1LL3d"
mkdir "$DIR/.~save.folder"
start_in "$DIR" ./brindlemoor.exe
PID=$LAST_PID
WIN="$(wait_window "Tallyfox 1.0")"
[ ! -e "$DIR/.~save.k1LL3d" ] || fail "the start left the temporary file of a killed save"
close_window "$WIN"
wait_exit "$PID"
[ -d "$DIR/.~save.folder" ] || fail "a folder with the name of a temporary file was removed"
[ -z "$(find "$DIR" -maxdepth 1 -type f -name '.~save.*')" ] || fail "a temporary file is left after the close"
[ "$(settings_line "$DIR/settings.txt" 41)" = 2 ] || fail "settings.txt was not saved"
echo "figures: the temporary file of a killed save was gone after the start; after the close none is left"
echo "saves: ok"
