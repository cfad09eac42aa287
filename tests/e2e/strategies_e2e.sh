#!/usr/bin/env bash
# Five red numbers clicked on the input table: the first strategy (run of 5, selected at start)
# suggests black, so the BLACK cell and the black numbers of the highlight table show their lit
# pictures and the red numbers keep their normal ones. The screen is compared with the JPEG
# files themselves. Usage: strategies_e2e.sh SRC BUILD
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

# A small libjpeg reader: the mean colour (RRGGBB) of a rectangle of a JPEG file.
cat >"$E2E_TMP/jpegmean.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>
int main(int argc, char** argv) {
    if (argc != 6) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    int x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    struct jpeg_decompress_struct d;
    struct jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    JSAMPLE* row = malloc(d.output_width * 3);
    unsigned long sum[3] = {0, 0, 0}, n = 0;
    while (d.output_scanline < d.output_height) {
        int j = (int)d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
        if (j < y || j >= y + h) continue;
        for (int i = x; i < x + w && i < (int)d.output_width; ++i, ++n)
            for (int k = 0; k < 3; ++k) sum[k] += row[3 * i + k];
    }
    jpeg_finish_decompress(&d);
    if (!n) return 1;
    printf("%02lX%02lX%02lX\n", sum[0] / n, sum[1] / n, sum[2] / n);
    return 0;
}
EOF
cc -O1 -o "$E2E_TMP/jpegmean" "$E2E_TMP/jpegmean.c" -ljpeg || fail "cannot build the JPEG reader"

start_assistant
dir="$DIR"
pid=$PID
win="$WIN"

# Highlight cells: name, client left and top, picture number; compared over an inner
# rectangle (INSET pixels in from the cell's corner, W x H).
# BLACK (Image64), number 2 (Image83, black), number 1 (Image71, red), RED (Image63).
cells=("black 265 289 61 10 8 46 17" "n2 67 168 24 7 8 19 28" "n1 67 212 38 7 8 19 28" "red 199 289 60 10 8 46 17")

screen() { client_colour "$win" $(($2 + $5)) $(($3 + $6)) "$7" "$8"; }
picture() { "$E2E_TMP/jpegmean" "$dir/pics/$1" "$2" "$3" "$4" "$5" || fail "cannot read $dir/pics/$1"; }
# distance A B: the largest difference of one channel between two RRGGBB colours.
distance() {
  local k d m=0
  for k in 0 2 4; do
    d=$((16#${1:k:2} - 16#${2:k:2}))
    d=${d#-}
    [ "$d" -gt "$m" ] && m=$d
  done
  echo "$m"
}

# look NAME LEFT TOP NN X Y W H: "lit" or "normal", whichever picture the screen is near.
look() {
  local s lit normal dl dn
  s="$(screen "$@")"
  lit="$(picture "$4d.jpg" "$5" "$6" "$7" "$8")"
  normal="$(picture "$4u.jpg" "$5" "$6" "$7" "$8")"
  [ "$(distance "$lit" "$normal")" -ge 24 ] || fail "the lit and normal pictures of $1 look alike ($lit, $normal)"
  dl="$(distance "$s" "$lit")"
  dn="$(distance "$s" "$normal")"
  if [ "$dl" -le 12 ]; then echo lit
  elif [ "$dn" -le 12 ]; then echo normal
  else echo "neither (screen $s, lit $lit, normal $normal)"
  fi
}

# looks_as LOOK NAME LEFT TOP NN X Y W H: the cell shows that picture (SEEN: what it shows).
looks_as() {
  local want="$1"
  shift
  SEEN="$(look "$@")"
  [ "$SEEN" = "$want" ]
}

for c in "${cells[@]}"; do
  set -- $c
  wait_for "$1 does not look normal at start" looks_as normal "$@"
done

# 1, 3, 5, 7, 9 (client centres of their input cells).
for xy in "83 481" "83 393" "116 436" "149 481" "149 393"; do
  click_client "$win" $xy
done

# The change is drawn once the last entry has run.
want=(lit lit normal normal)
for i in "${!cells[@]}"; do
  set -- ${cells[$i]}
  wait_for "$1 should look ${want[$i]} after five reds" looks_as "${want[$i]}" "$@"
done

no_error_box "five reds"
kill -0 "$pid" 2>/dev/null || fail "the assistant ended"
close_window "$win"
wait_exit "$pid"
echo "strategies: ok"
