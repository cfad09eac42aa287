#!/usr/bin/env bash
# The real installer under Xvfb: consent and Install pressed with the mouse, the package laid out
# in a temporary Program Files folder whose path holds a blank and a "%", the desktop launcher
# written, the assistant started by the installer and again through the launcher as a desktop
# built on GLib starts it (gio launch). The package lies in a folder whose name holds a quote,
# blanks, an apostrophe, a "$" and a ";", with a stand-in Flash set-up beside the installer.
source "$(dirname "$0")/lib.sh"
[ -x "$2/package/installer" ] && [ -d "$2/package/files" ] ||
  { echo "FAIL: no package at $2/package (build the 'package' target first)" >&2; exit 1; }
e2e_init "$1" "$2"

PF="$E2E_TMP/Program Files 100%"
INST="$PF/Brindlemoor"
mkdir -p "$PF"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"ProgramFilesDir"="%s"\r\n' \
  "$PF" >"$BRINDLEMOOR_REGISTRY"

PKG="$E2E_TMP/-my \"package\" it's \$HOME;x"
cp -a "$BUILD/package" "$PKG"
nfiles="$(find "$PKG/files" -type f | wc -l)"
[ "$nfiles" -eq 242 ] || fail "the package holds $nfiles files, not 242"

# The Flash set-up stand-in: one line per start with its folder, its path and its arguments.
cat >"$PKG/flash.exe" <<'EOF'
#!/bin/sh
line="$(pwd -P)|$0|"
for a in "$@"; do line="$line[$a]"; done
printf '%s\n' "$line" >>"$E2E_TMP/flash-starts"
EOF
chmod +x "$PKG/flash.exe"
export E2E_TMP

# --- the installer ----------------------------------------------------------------------------
start_in "$PKG" ./installer
installer_pid=$LAST_PID
win="$(wait_window "Tallyfox Installer")"
handled "$win"
window_geometry "$win"
[ "$WIN_W" = 497 ] && [ "$WIN_H" = 355 ] || fail "client area is ${WIN_W}x${WIN_H}, not 497x355"

# The terms are black on white: mostly white, and pure black where the letters' strokes are
# whole pixels.
read -r white black <<<"$(python3 "$E2E_DIR/xtool.py" count $((WIN_X + 4)) $((WIN_Y + 60)) 480 200 FFFFFF 000000)"
[ "$white" -gt 48000 ] && [ "$black" -ge 5 ] ||
  fail "the terms are not black on white ($white white, $black black pixels)"

# Install does nothing before consent.
click_client "$win" 240 340
kill -0 "$installer_pid" 2>/dev/null || fail "the installer ended without consent"
[ ! -e "$INST" ] || fail "installed without consent"

# Tick "I Agree with the License", then press "Install  >>>".
click_client "$win" 14 289
click_client "$win" 240 340
wait_exit "$installer_pid"
wait "$installer_pid" || fail "the installer ended with status $?"

# --- the installed folder ---------------------------------------------------------------------
for d in "" temp pics skins; do
  [ -d "$INST/$d" ] || fail "folder missing: $INST/$d"
done
[ -z "$(ls -A "$INST/temp")" ] || fail "temp is not empty"
ninst="$(find "$INST" -type f | wc -l)"
[ "$ninst" -eq 242 ] || fail "installed $ninst files, not 242"
while IFS= read -r -d '' f; do
  cmp -s "$PKG/files/$f" "$INST/$f" || fail "not installed as shipped: $f"
done < <(cd "$PKG/files" && find . -type f -print0)
[ -x "$INST/splash.exe" ] || fail "the installed launcher is not executable"

# --- the Flash set-up: started once, as the program beside the installer, with "/s" ------------
wait_for "the Flash set-up was not started" test -s "$E2E_TMP/flash-starts"
[ "$(cat "$E2E_TMP/flash-starts" 2>/dev/null)" = "$PKG|$PKG/flash.exe|[/s]" ] ||
  fail "the Flash set-up was started as: $(cat "$E2E_TMP/flash-starts" 2>/dev/null)"

# --- the desktop launcher ---------------------------------------------------------------------
launcher="$HOME/Desktop/Tallyfox.desktop"
[ -f "$launcher" ] || fail "no desktop launcher"
grep -qx 'Name=Tallyfox' "$launcher" || fail "the launcher is not named Tallyfox"
path_line="$(sed -n 's/^Path=//p' "$launcher")"
[ "${path_line%/}" = "$INST" ] || fail "launcher Path is: $path_line"

# --- the assistant, started by the installer --------------------------------------------------
app="$(wait_window "Tallyfox 1.0")"
close_assistant "$app"

# --- and through the desktop launcher, in the installed folder (where its close saves) ----------
touch -d 2000-01-01 "$INST/settings.txt"
old="$(stat -c %Y "$INST/settings.txt")"
gio launch "$launcher" >>"$E2E_TMP/program.log" 2>&1 ||
  fail "gio cannot start the launcher: $(cat "$launcher")"
app="$(wait_window "Tallyfox 1.0")"
close_assistant "$app"
saved() { [ "$(stat -c %Y "$INST/settings.txt")" -gt "$old" ]; }
wait_for "the assistant started by the launcher saved nothing in $INST" saved

echo "installer: ok"
