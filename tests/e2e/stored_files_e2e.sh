#!/usr/bin/env bash
# A start that stopped at a missing or unreadable file: the files the window never read keep
# their bytes through the close and through Teach!; a named pipe in place of "settings.txt"
# gives the error box at once instead of a start that never ends.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

sums() { (cd "$DIR" && sha256sum "$@"); }

# start_broken WHAT: starts the assistant in $DIR, dismisses the one error box of its start
# and waits for its window; sets PID and WIN.
start_broken() {
  local box
  start_in "$DIR" ./brindlemoor.exe
  PID=$LAST_PID
  box="$(wait_window "Tallyfox")"
  close_window "$box"
  WIN="$(wait_window "Tallyfox 1.0")"
  no_error_box "$1: the start"
}

close_and_wait() {
  close_window "$WIN"
  wait_exit "$PID"
}

# ---- "casi3.txt" missing: "casi4.txt" was never read ------------------------------------------
for how in close teach; do
  DIR="$(stage_copy)"
  rm "$DIR/casi3.txt"
  before="$(sums casi4.txt)"
  start_broken "casi3.txt missing ($how)"
  if [ "$how" = teach ]; then
    click_client "$WIN" 440 14  # the recognizer tab
    click_client "$WIN" 717 444  # Teach!
    close_window "$(wait_window 'What this digit is \?')"
    no_error_box "Teach!"
    [ "$(sums casi4.txt)" = "$before" ] || fail "Teach! replaced the unread casi4.txt"
    [ -f "$DIR/casi3.txt" ] || fail "Teach! did not create the missing casi3.txt"
  fi
  close_and_wait
  [ "$(sums casi4.txt)" = "$before" ] || fail "the close after $how replaced the unread casi4.txt"
  # What was read is saved as before: the language line shows the start stopped before English.
  [ "$(settings_line "$DIR/settings.txt" 41)" = 0 ] || fail "settings.txt was not saved ($how)"
  rm -rf "$DIR"
done

# ---- "settings.txt" missing: none of the tables was read ----------------------------------------
DIR="$(stage_copy)"
rm "$DIR/settings.txt"
before="$(sums casi1.txt casi2.txt casi3.txt casi4.txt)"
start_broken "settings.txt missing"
close_and_wait
[ "$(sums casi1.txt casi2.txt casi3.txt casi4.txt)" = "$before" ] || fail "the close replaced unread tables"
[ "$(wc -l <"$DIR/settings.txt")" -eq 39 ] || fail "the close did not write the 39 design lines"
rm -rf "$DIR"

# ---- "settings.txt" a named pipe: an error box, not a start that waits for a writer ------------
DIR="$(stage_copy)"
rm "$DIR/settings.txt"
mkfifo "$DIR/settings.txt"
before="$(sums casi1.txt casi2.txt casi3.txt casi4.txt)"
start_in "$DIR" ./brindlemoor.exe
PID=$LAST_PID
box="$(wait_window "Tallyfox")"
close_window "$box"
WIN="$(wait_window "Tallyfox 1.0")"
close_and_wait
[ -p "$DIR/settings.txt" ] || fail "the close replaced the named pipe"
[ "$(sums casi1.txt casi2.txt casi3.txt casi4.txt)" = "$before" ] || fail "the close replaced unread tables"
echo "stored_files: ok"
