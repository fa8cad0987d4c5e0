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

# held_pictures TABLE MOVIE_BEFORE FRAMES_BEFORE LETTER FIRST LAST: the pictures once the hero
# stands again after the key LETTER was held k frames, for k from FIRST to LAST, as "HASH k" lines
# in TABLE. Before the key the hero has stood for a while
# (the count matters not: he stands still); after it, samples 60 frames apart so that some show
# him with open eyes.
held_pictures() {
    local table=$1 before=$2 frames=$3 letter=$4 k start
    mkdir -p "$E2E_TMP/held"
    rm -f "$E2E_TMP/held"/*.bmp
    for k in $(seq "$5" "$6"); do
        start=$((frames + k))
        replay_snapshots "$REPLAY" "$BIN/" "$before$letter*$k
.*300" "$E2E_TMP/held/$k-" $((start + 60)) $((start + 120)) $((start + 180))
    done
    snapshot_hashes "$E2E_TMP/held"/*.bmp | sed -E 's|^([0-9a-f]+) .*/([0-9]+)-[0-9]+\.bmp$|\1 \2|' | sort -u >"$table"
}
# held_frames TABLE HASH: the k of the table's lines with that hash, ascending, on one line.
held_frames() {
    awk -v h="$2" '$1 == h {print $2}' "$1" | sort -n | tr '\n' ' '
}
held_pictures "$E2E_TMP/walked.txt" ".*200
" 200 R 20 140

# Started from another directory: the game finds its data next to itself.
start_game "$E2E_TMP/out.txt" "$BIN/kelvane"
[ "$(window_origin "$W")" = 222,124 ] || fail "window opened at $(window_origin "$W"), not 222,124"
expect_still_picture 15

# Right held for about a second, then released: the picture once still must be the replay's for
# Right held k frames, for some k around 60. M first turns the sound off, on and off again: no key
# of the game's, it changes nothing of what follows.
xdotool windowfocus --sync "$W"
xdotool key m key m key m
xdotool keydown Right
sleep 1
xdotool keyup Right
h=$(wait_picture "$W" "$E2E_TMP/walked.txt" 10) || fail "after Right was held the picture matched no replay with Right held 20 to 140 frames"
grep -qx "$h" "$E2E_TMP/still.txt" && fail "the hero did not move while Right was held"
RIGHT_K=$(held_frames "$E2E_TMP/walked.txt" "$h")
echo "after Right held: matches the replay with Right held ${RIGHT_K}frames"
RIGHT_K=${RIGHT_K%% *}

# Then Left for a shorter while, where every frame held moves the hero to a new place: the
# picture pins down how many frames saw the key (about 24 for 0.4 s).
held_pictures "$E2E_TMP/back.txt" ".*200
R*$RIGHT_K
.*100
" $((200 + RIGHT_K + 100)) L 4 60
xdotool keydown Left
sleep 0.4
xdotool keyup Left
h=$(wait_picture "$W" "$E2E_TMP/back.txt" 10) || fail "after Left was held the picture matched no replay with Left held 4 to 60 frames"
echo "after Left held: matches the replay with Left held $(held_frames "$E2E_TMP/back.txt" "$h")frames"

# A larger client area: the picture stays 256x224 at the top-left, unscaled, on the window's
# background colour (240, 240, 240).
xdotool windowsize "$W" 300 260
wait_size "$W" 300x260 20 || fail "the window did not grow"
window_picture "$W" 5 --in "$E2E_TMP/back.txt" --around '#F0F0F0' >/dev/null ||
    fail "when the window grew the picture did not stay at the top-left, unscaled, on (240,240,240)"
echo "larger window: picture at the top-left, background colour around it"

# The sound played through SDL's dummy device, so no line says there is none.
grep -q "sound" "$E2E_TMP/out.txt" && { cat "$E2E_TMP/out.txt" >&2; fail "the game had no sound device"; }
# Closing the window ends the game at once with status 0.
close_game "$CLOSE" "$E2E_TMP/out.txt" 3

# Without a sound device the game plays silently and says so in one line, then closes as before.
SDL_AUDIODRIVER=none-such start_game "$E2E_TMP/silent.txt" "$BIN/kelvane"
expect_still_picture 15
[ "$(grep -c . "$E2E_TMP/silent.txt")" = 1 ] && grep -q "^kelvane: no sound device (.*): the game plays silently$" "$E2E_TMP/silent.txt" ||
    { cat "$E2E_TMP/silent.txt" >&2; fail "without a sound device the game did not say so in one line"; }
echo "no sound device: $(cat "$E2E_TMP/silent.txt")"
close_game "$CLOSE" "$E2E_TMP/silent.txt" 3
echo "PASS"
