#!/usr/bin/env bash
# The Windows game under wine in a private Xvfb: its window's client area, its still picture
# pixel for pixel against kelvane-replay, and a clean exit when its window is closed.
#   wine_window.sh KELVANE_EXE REPLAY CLOSE_TOOL
# The data files lie next to KELVANE_EXE; the replay reads the same ones.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wine.sh"
EXE=$(realpath "$1")
REPLAY=$(realpath "$2")
CLOSE=$(realpath "$3")
DATA="$(dirname "$EXE")/"

start_xvfb
replay_hashes "$REPLAY" "$DATA" ".*600" $(seq 150 345) >"$E2E_TMP/still.txt"
wine_setup

mkdir -p "$E2E_TMP/cwd"
(cd "$E2E_TMP/cwd" && exec "$WINE" "$EXE") >"$E2E_TMP/out.txt" 2>&1 &
GAME=$!
E2E_PIDS+=("$GAME")

W=$(wait_window Kelvane 60) || { cat "$E2E_TMP/out.txt" >&2; fail "no window captioned Kelvane"; }
[ "$(window_size "$W")" = 256x224 ] || fail "client area is $(window_size "$W"), not 256x224"
wait_picture "$W" "$E2E_TMP/still.txt" 20 >/dev/null || fail "the standing hero's picture never matched the replay"
echo "still picture matches the replay"

"$CLOSE" "$W" || fail "could not send the close request"
wait_exit "$GAME" 20 || fail "the game still runs 20 s after its window was closed"
[ "$EXIT_STATUS" = 0 ] || { cat "$E2E_TMP/out.txt" >&2; fail "exit status $EXIT_STATUS after closing the window"; }
echo "closed: exit status 0"
echo "PASS"
