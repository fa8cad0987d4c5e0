#!/usr/bin/env bash
# The Linux game under a private Xvfb: its window, its picture pixel for pixel against
# kelvane-replay, the keyboard, a larger window, and closing it.
#   sdl_window.sh BIN_DIR CLOSE_TOOL
# BIN_DIR holds kelvane, kelvane-replay and the data files; CLOSE_TOOL sends a window the close
# request a window manager sends.
source "$(dirname "$0")/lib.sh"
BIN=$(cd "$1" && pwd)
CLOSE=$(realpath "$2")
REPLAY="$BIN/kelvane-replay"

start_xvfb

still_pictures "$REPLAY" "$BIN/"
echo "still pictures: $(wc -l <"$E2E_TMP/still.txt")"

# Started from another directory: the game finds its data next to itself.
start_game "$E2E_TMP/out.txt" "$BIN/kelvane"
[ "$(window_origin "$W")" = 222,124 ] || fail "window opened at $(window_origin "$W"), not 222,124"
expect_still_picture 15

# Right held for about a second, then released: the picture once still must be the replay's for
# Right held k frames, for some k around 60.
xdotool windowfocus --sync "$W"
sleep 0.2
xdotool keydown Right
sleep 1
xdotool keyup Right
: >"$E2E_TMP/walked.txt"
for k in $(seq 20 140); do
    # Before the key the hero has stood for a while (the count matters not: he stands still);
    # after it, samples 50 frames apart so that some show him with open eyes.
    start=$((200 + k))
    replay_hashes "$REPLAY" "$BIN/" ".*200
R*$k
.*300" $((start + 60)) $((start + 120)) $((start + 180)) | sed "s/\$/ $k/" >>"$E2E_TMP/walked.txt"
done
cut -d' ' -f1 "$E2E_TMP/walked.txt" >"$E2E_TMP/walked-hashes.txt"
h=$(wait_picture "$W" "$E2E_TMP/walked-hashes.txt" 10) || fail "after Right was held the picture matched no replay with Right held 20 to 140 frames"
grep -qx "$h" "$E2E_TMP/still.txt" && fail "the hero did not move while Right was held"
RIGHT_K=$(grep "^$h " "$E2E_TMP/walked.txt" | cut -d' ' -f2 | sort -n | head -n 1)
echo "after Right held: matches the replay with Right held $(grep "^$h " "$E2E_TMP/walked.txt" | cut -d' ' -f2 | tr '\n' ' ')frames"

# Then Left for a shorter while, where every frame held moves the hero to a new place: the
# picture pins down how many frames saw the key (about 24 for 0.4 s).
xdotool keydown Left
sleep 0.4
xdotool keyup Left
: >"$E2E_TMP/back.txt"
for k in $(seq 4 60); do
    start=$((200 + RIGHT_K + 100 + k))
    replay_hashes "$REPLAY" "$BIN/" ".*200
R*$RIGHT_K
.*100
L*$k
.*300" $((start + 60)) $((start + 120)) $((start + 180)) | sed "s/\$/ $k/" >>"$E2E_TMP/back.txt"
done
cut -d' ' -f1 "$E2E_TMP/back.txt" >"$E2E_TMP/back-hashes.txt"
h=$(wait_picture "$W" "$E2E_TMP/back-hashes.txt" 10) || fail "after Left was held the picture matched no replay with Left held 4 to 60 frames"
echo "after Left held: matches the replay with Left held $(grep "^$h " "$E2E_TMP/back.txt" | cut -d' ' -f2 | tr '\n' ' ')frames"

# A larger client area: the picture stays 256x224 at the top-left, unscaled, on the window's
# background colour (240, 240, 240).
xdotool windowsize --sync "$W" 300 260 2>/dev/null || xdotool windowsize "$W" 300 260
sleep 0.5
[ "$(window_size "$W")" = 300x260 ] || fail "the window did not grow (it is $(window_size "$W"))"
h=$(wait_picture "$W" "$E2E_TMP/back-hashes.txt" 5) || fail "the picture changed when the window grew"
import -window "$W" "$E2E_TMP/big.png"
for region in 44x260+256+0 256x36+0+224; do
    colours=$(convert "$E2E_TMP/big.png" -crop "$region" +repage -unique-colors txt:- | tail -n +2 | awk '{print $3}')
    [ "$colours" = "#F0F0F0" ] || fail "the area $region around the picture is not (240,240,240): $colours"
done
echo "larger window: picture at the top-left, background colour around it"

# Closing the window ends the game at once with status 0.
close_game "$CLOSE" "$E2E_TMP/out.txt" 3
echo "PASS"
