#!/usr/bin/env bash
# The real installer on a fresh account under Xvfb: no registry file, no ~/.local/share, no
# desktop folder. It installs the 242 files into ~/.local/share/Brindlemoor, makes the desktop
# launcher and starts the assistant, without a single box on the screen.
source "$(dirname "$0")/lib.sh"
[ -x "$2/package/installer" ] && [ -d "$2/package/files" ] ||
  { echo "FAIL: no package at $2/package (build the 'package' target first)" >&2; exit 1; }
e2e_init "$1" "$2"

rm -rf "$HOME"
mkdir -p "$HOME"
unset XDG_DATA_HOME
[ ! -e "$BRINDLEMOOR_REGISTRY" ] || fail "a registry file is there"
INST="$HOME/.local/share/Brindlemoor"

PKG="$E2E_TMP/package"
cp -a "$BUILD/package" "$PKG"

# Every box either program could show: the shell's copy error, the installer's and the
# assistant's error boxes.
# Each watch writes a file of its own: lines written to one file at once would mix.
boxes="$E2E_TMP/boxes"
mkdir "$boxes"
n=0
for caption in "Error Copying File or Folder" "Brindlemoor" "Tallyfox"; do
  n=$((n + 1))
  python3 "$E2E_DIR/xtool.py" watch "$caption" >"$boxes/$n" 2>&1 &
  E2E_PIDS+=("$!")
done
watching() { [ "$(cat "$boxes"/* | grep -c '^ready')" -eq 3 ]; }
wait_for "the box watches did not start" watching

start_in "$PKG" ./installer
installer_pid=$LAST_PID
win="$(wait_window "Tallyfox Installer")"
click_client "$win" 14 289  # "I Agree with the License"
click_client "$win" 240 340 # "Install  >>>"
# A box would hold the run: the installer ends only when none came.
wait_exit "$installer_pid"

ninst="$(find "$INST" -type f | wc -l)"
[ "$ninst" -eq 242 ] || fail "installed $ninst files, not 242"
[ "$(stat -c %a "$HOME/.local")" = 700 ] && [ "$(stat -c %a "$HOME/.local/share")" = 700 ] ||
  fail "the data folder was not made private: $(stat -c '%n %a' "$HOME/.local" "$HOME/.local/share")"
launcher="$HOME/Desktop/Tallyfox.desktop"
[ -f "$launcher" ] || fail "no desktop launcher in a desktop folder made for it"
path_line="$(sed -n 's/^Path=//p' "$launcher")"
[ "${path_line%/}" = "$INST" ] || fail "launcher Path is: $path_line"

app="$(wait_window "Tallyfox 1.0")"
handled "$app"
! cat "$boxes"/* | grep -q '^map' || fail "boxes appeared: $(cat "$boxes"/* | grep -c '^map')"
# A box holds its program until someone closes it, so one that came is still there.
for caption in "Error Copying File or Folder" "Brindlemoor" "Tallyfox"; do
  no_window "^$caption\$" || fail "a box \"$caption\" is on the screen"
done
close_assistant "$app"
echo "installer on a fresh account: ok"
