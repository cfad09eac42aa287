#!/usr/bin/env bash
# A tab picture far too large for the memory left: "pics/menu2_01.jpg" of 16000 x 4194 pixels
# (268 MB decoded, as much again for the screen's copy), and the running assistant's address
# space capped a little above what it uses, so that the decode fits and the screen's copy does
# not. The click on the settings tab gives the error box; once it is closed the window goes on
# and answers a spin. Each cap in a fresh program. Usage: picture_memory_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
send="$BUILD/bin/tallyfox-send"
command -v prlimit >/dev/null || fail "no prlimit (util-linux)"

# grey_jpeg FILE WIDTH HEIGHT: a baseline greyscale JPEG of one flat grey. Every 8 x 8 block is
# a DC difference of 0 and an end of block, each a one-bit code, so its data are zero bytes.
grey_jpeg() {
  python3 - "$@" <<'EOF'
import struct, sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
seg = lambda marker, body: struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body
one_code = b"\x01" + b"\x00" * 15 + b"\x00"  # one code of one bit, for symbol 0
out = b"\xFF\xD8" + seg(0xDB, b"\x00" + b"\x01" * 64)
out += seg(0xC0, struct.pack(">BHHB", 8, h, w, 1) + b"\x01\x11\x00")
out += seg(0xC4, b"\x00" + one_code) + seg(0xC4, b"\x10" + one_code)
out += seg(0xDA, b"\x01\x01\x00\x00\x3F\x00")
bits = 2 * ((w + 7) // 8) * ((h + 7) // 8)
data = bytearray(bits // 8) + (bytes([0xFF >> (bits % 8)]) if bits % 8 else b"")
open(path, "wb").write(out + bytes(data) + b"\xFF\xD9")
EOF
}

vm_kb() { awk '/^VmSize:/ { print $2 }' "/proc/$1/status"; }

# vm_still PID: true once the address space of PID has stayed the same over ten looks (the
# browser engine has settled); SEEN is the last size.
vm_still() {
  local i was now
  was="$(vm_kb "$1")"
  for i in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.3
    now="$(vm_kb "$1")"
    SEEN="$now kB"
    [ "$now" = "$was" ] || return 1
  done
}

picture="$E2E_TMP/menu2_01.jpg"
grey_jpeg "$picture" 16000 4194

for extra_mb in 380 420 460; do
  DIR="$(stage_copy)"
  cp "$picture" "$DIR/pics/menu2_01.jpg"
  start_in "$DIR" ./brindlemoor.exe
  PID=$LAST_PID
  WIN="$(wait_window "Tallyfox 1.0")"
  handled "$WIN"
  wait_for "the address space never settled" vm_still "$PID"
  vm="$(vm_kb "$PID")"
  prlimit --pid "$PID" --as=$(((vm + extra_mb * 1024) * 1024)) || fail "prlimit on $PID"
  echo "figures: address space $((vm / 1024)) MB, capped $extra_mb MB above"

  click_client "$WIN" 189 14  # the settings tab
  wait_for "no error box after the click, $extra_mb MB above" error_box
  box="$SEEN"
  kill -0 "$PID" 2>/dev/null || fail "the assistant ended after the click, $extra_mb MB above"
  close_window "$box"
  timeout "$E2E_HANG" "$send" 17 || fail "no answer to a spin after the box, $extra_mb MB above"
  kill -0 "$PID" 2>/dev/null || fail "the assistant ended after the spin, $extra_mb MB above"
  no_error_box "the spin after the box, $extra_mb MB above"

  close_window "$WIN"
  wait_exit "$PID"
  rm -rf "$DIR"
done
echo "PASS"
