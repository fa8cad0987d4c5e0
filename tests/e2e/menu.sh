#!/usr/bin/env bash
# The stage menu in the real game window under a private Xvfb, driven with real key presses:
# started while recording, Escape opens the menu (a picture none of the game's, and the recording
# stops growing while it is open: Down moves the choice, nothing is recorded); Escape closes it and
# the game goes on, recording again; Escape, Down (the first stage we ship, Crawlway) and Return
# play that stage: the title is "Kelvane - Crawlway", the picture is kelvane-replay's of Crawlway
# from its start, and the recording ends with a notice, a movie that replays as any other. Then
# with jump on the left Shift key: a tap of it jumps, and it plays in the menu as the hint says.
#   menu.sh sdl BIN_DIR CLOSE_TOOL
#   menu.sh wine KELVANE_EXE REPLAY CLOSE_TOOL
source "$(dirname "$0")/lib.sh"
game_under_test "$@"
DATA="$BIN/"
CWD="$E2E_TMP/cwd"
mkdir -p "$CWD"

start_xvfb
[ "$KIND" = wine ] && wine_setup
still_pictures "$REPLAY" "$DATA"
# Crawlway from its start, with no key held: the hero falls to the floor and stands.
REPLAY_STAGE=crawlway replay_hashes "$REPLAY" "$DATA" ".*400" $(seq 1 400) >"$E2E_TMP/crawlway.txt"

run_game "$E2E_TMP/game.txt" --record menu.movie
expect_still_picture 20
xdotool windowfocus --sync "$W"

# frames_now: the recording's frames as the game has written them.
frames_now() { movie_frames "$CWD/menu.movie"; }

xdotool key Escape
menu=$(window_picture "$W" 10 --not-in "$E2E_TMP/still.txt") || fail "Escape showed no menu"
printf '%s\n' "$menu" >"$E2E_TMP/menu-1.txt"
before=$(frames_now)
xdotool key Down
moved=$(window_picture "$W" 10 --not-in "$E2E_TMP/menu-1.txt") || fail "Down did not move the menu's choice"
grep -qxF "$moved" "$E2E_TMP/still.txt" && fail "Down closed the menu"
[ "$(frames_now)" = "$before" ] || fail "frames ran while the menu was open: $before, then $(frames_now)"
echo "menu: opened, moved, no frame recorded ($before frames)"

xdotool key Escape
wait_picture "$W" "$E2E_TMP/still.txt" 10 >/dev/null || fail "Escape did not close the menu onto the game"
end=$((${EPOCHREALTIME//[.,]/} + 10000000))
until [ "$(frames_now)" -gt "$before" ]; do
    [ "${EPOCHREALTIME//[.,]/}" -lt "$end" ] || fail "the game did not go on after the menu closed"
    sleep 0.02
done
echo "menu closed: the game goes on"

# crawlway_from_menu KEY: Escape opens the menu over the game, Down chooses Crawlway, KEY plays it
# (the title says so).
crawlway_from_menu() {
    xdotool key Escape
    window_picture "$W" 10 --not-in "$E2E_TMP/still.txt" >/dev/null || fail "Escape showed no menu (then $1 to play)"
    xdotool key Down
    window_picture "$W" 10 --not-in "$E2E_TMP/menu-1.txt" >/dev/null || fail "Down did not move the menu's choice"
    xdotool key "$1"
    picture find "Kelvane - Crawlway" 10 --pid "$GAME" >/dev/null ||
        fail "$1 did not play Crawlway (no title \"Kelvane - Crawlway\")"
}
crawlway_from_menu Return
wait_picture "$W" "$E2E_TMP/crawlway.txt" 10 >/dev/null || fail "the picture is not Crawlway's from its start"
wait_line "$E2E_TMP/game.txt" "the recording menu.movie ends here: another stage is played" 5 ||
    { cat "$E2E_TMP/game.txt" >&2; fail "no notice that the recording ended"; }
echo "Crawlway chosen: its title, its pictures from its start, the recording ended"

close_game "$CLOSE" "$E2E_TMP/game.txt" 10
# The recording replays as any other, to the picture the game showed before the menu opened.
recorded=$(frames_now)
"$REPLAY" --assets "$DATA" --frames "$recorded" "$CWD/menu.movie" >/dev/null 2>"$E2E_TMP/replay.txt" ||
    { cat "$E2E_TMP/replay.txt" >&2; fail "the recording made through the menu does not replay"; }
echo "the recording ($recorded frames) replays"

# With jump on the left Shift key (a key of two sides, which Windows tells apart only by its scan
# code), a tap of it jumps (the recording holds the jump key) and it plays in the menu, as the
# menu's hint says.
run_game "$E2E_TMP/shift.txt" --keys "jump=Left Shift" --record shift.movie
expect_still_picture 20
xdotool windowfocus --sync "$W"
xdotool key Shift_L
end=$((${EPOCHREALTIME//[.,]/} + 10000000))
until grep -v "^#" "$CWD/shift.movie" 2>/dev/null | grep -q Z; do
    [ "${EPOCHREALTIME//[.,]/}" -lt "$end" ] || fail "a tap of Left Shift (the jump key) did not reach the game"
    sleep 0.02
done
crawlway_from_menu Shift_L
echo "jump on Left Shift: a tap jumps, and it plays in the menu"
close_game "$CLOSE" "$E2E_TMP/shift.txt" 10
