#!/usr/bin/env bash
# Makes kelvane.ico, the icon of kelvane.exe, from our hero's sheet: his head and shoulders (the
# 16 x 16 block at column 6, row 10 of frame 11, the standing pose) at 16, 32, 48, 64 and 256
# pixels, every pixel of the art a whole square block, the sheet's white transparent.
#   src/platform/win32/make_icon.sh [VANTOR_BMP]   (default: build/bin/vantor.bmp, made by the build)
# Needs ImageMagick. Run it after changing the hero's art, and commit the new kelvane.ico.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
SHEET=${1:-$ROOT/build/bin/vantor.bmp}
[ -f "$SHEET" ] || { echo "make_icon.sh: no $SHEET (build the data files first)" >&2; exit 1; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Frame 11 is the cell at (32, 32) of the sheet (ten 32 x 32 frames to a row).
convert "$SHEET" -crop 16x16+38+42 +repage -transparent white "$TMP/head.png"
sizes=()
for n in 1 2 3 4 16; do
    convert "$TMP/head.png" -filter point -resize "$((n * 100))%" -strip \
        -define png:exclude-chunks=date,time "$TMP/icon$n.png"
    sizes+=("$TMP/icon$n.png")
done
convert "${sizes[@]}" "$HERE/kelvane.ico"
echo "$HERE/kelvane.ico: $(identify -format '%wx%h ' "$HERE/kelvane.ico")"
