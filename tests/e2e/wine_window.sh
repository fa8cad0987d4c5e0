#!/usr/bin/env bash
# The Windows game under wine in a private Xvfb: its window's client area, its still picture
# pixel for pixel against kelvane-replay, its sound (waveOut: at most one line when wine has no
# sound system), and a clean exit when its window is closed.
#   wine_window.sh KELVANE_EXE REPLAY CLOSE_TOOL
# The data files lie next to KELVANE_EXE; the replay reads the same ones.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wine.sh"
EXE=$(realpath "$1")
REPLAY=$(realpath "$2")
CLOSE=$(realpath "$3")
DATA="$(dirname "$EXE")/"

start_xvfb
still_pictures "$REPLAY" "$DATA"
wine_setup
start_game "$E2E_TMP/out.txt" "$WINE" "$EXE"
expect_still_picture 20
close_game "$CLOSE" "$E2E_TMP/out.txt" 20
sound=$(grep -c "sound" "$E2E_TMP/out.txt" || true)
[ "$sound" -le 1 ] || { cat "$E2E_TMP/out.txt" >&2; fail "$sound lines about the sound, not at most one"; }
echo "sound: $(grep "sound" "$E2E_TMP/out.txt" || echo "a sound device opened")"
echo "PASS"
