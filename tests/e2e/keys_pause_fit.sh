#!/usr/bin/env bash
# The player's own keys, the pause key and --fit in the real game window under a private Xvfb,
# driven with real key presses, every picture checked pixel for pixel against kelvane-replay:
#   1. --keys left=a,right=d,down=s,jump=k,fire=j,pause=space --record: D walks right, J fires
#      and the arrows do nothing (the recording, written as the game runs, holds R, then X alone
#      while Right and J are both down); the window's picture is the replay's of the recording.
#      Space pauses: the title says "Kelvane - Paused", the picture stays while D is held and
#      nothing is recorded; Space again resumes with the title as it was. Closed, the recording
#      holds only what the game saw and replays to the window's last picture. (The Linux window's
#      icon is the hero's head from vantor.bmp, cut and enlarged here by ImageMagick.)
#   2. --fit: the picture at the largest whole scale that fits the client area, centred on
#      black, after every resize, also while paused (P) with the picture still.
#   keys_pause_fit.sh sdl BIN_DIR CLOSE_TOOL
#   keys_pause_fit.sh wine KELVANE_EXE REPLAY CLOSE_TOOL
source "$(dirname "$0")/lib.sh"
game_under_test "$@"
DATA="$BIN/"
CWD="$E2E_TMP/cwd"
mkdir -p "$CWD"

start_xvfb
[ "$KIND" = wine ] && wine_setup

# The standing hero's pictures (a whole cycle of his breath) at each scale the fitted window takes.
replay_pictures "$REPLAY" "$DATA" ".*600" "$E2E_TMP/still" $(seq 150 345)
for s in 1 2 3; do PICTURE_SCALE=$s pictures_hashes "$E2E_TMP/still" >"$E2E_TMP/still-$s.txt"; done

# The recording's runs as "KEYS FRAMES" lines, and the last one; wait_run MOVIE KEYS SECONDS
# [FRAMES] waits until the last run is of KEYS for at least FRAMES frames (1 unless given).
runs() { grep -v '^#' "$1" | awk '{n = split($1, p, "*"); print p[1], (n > 1 ? p[2] : 1)}'; }
wait_run() {
    local end=$((${EPOCHREALTIME//[.,]/} + $3 * 1000000)) keys frames
    for (( ; ; )); do
        read -r keys frames < <(runs "$1" | tail -n 1) || true
        [ "${keys:-}" = "$2" ] && [ "${frames:-0}" -ge "${4:-1}" ] && return 0
        [ "${EPOCHREALTIME//[.,]/}" -lt "$end" ] || return 1
        sleep 0.02
    done
}
# recent_hashes MOVIE_FILE COUNT: the replay's pictures after each of the movie's last COUNT frames.
recent_hashes() {
    local n
    n=$(movie_frames "$1")
    replay_hashes "$REPLAY" "$DATA" "$(cat "$1")" $(seq $((n > $2 ? n - $2 + 1 : 1)) "$n")
}
# wait_title CAPTION SECONDS: the game's window has that caption within SECONDS.
wait_title() {
    local found
    found=$(picture find "$1" "$2" --pid "$GAME") && [ "$found" = "$W" ]
}

echo "== 1: --keys, the remapped pause key, --record"
run_game "$E2E_TMP/one.txt" --keys left=a,right=d,down=s,jump=k,fire=j,pause=space --record one.movie
[ "$(window_size "$W")" = 256x224 ] || fail "client area is $(window_size "$W"), not 256x224"
wait_picture "$W" "$E2E_TMP/still-1.txt" 20 >/dev/null || fail "the standing hero's picture never matched the replay"

if [ "$KIND" = sdl ]; then
    # _NET_WM_ICON: width, height, then ARGB pixels; a clear pixel compares as 0 whatever its colour.
    xprop -id "$W" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' >"$E2E_TMP/icon.txt"
    [ "$(head -n 2 "$E2E_TMP/icon.txt" | tr '\n' x)" = 64x64x ] || fail "the window's icon is not 64 x 64: $(head -c 200 "$E2E_TMP/icon.txt")"
    tail -n +3 "$E2E_TMP/icon.txt" | awk '{a = int($1 / 16777216); print a == 0 ? 0 : $1}' >"$E2E_TMP/icon-argb.txt"
    convert "$BIN/vantor.bmp" -crop 16x16+38+42 +repage -filter point -resize 400% -alpha set \
        -transparent white -depth 8 rgba:- | od -An -v -tu1 -w4 |
        awk '{printf "%.0f\n", $4 == 0 ? 0 : $4 * 16777216 + $1 * 65536 + $2 * 256 + $3}' >"$E2E_TMP/icon-expected.txt"
    cmp -s "$E2E_TMP/icon-argb.txt" "$E2E_TMP/icon-expected.txt" ||
        fail "the window's icon is not the hero's head from vantor.bmp, 4 times as large, white clear"
    echo "icon: the hero's head, 64 x 64, as ImageMagick cuts it from vantor.bmp"
fi

xdotool windowfocus --sync "$W"
xdotool keydown d
wait_run "$CWD/one.movie" R 10 30 || fail "D held: the recording shows no Right: $(runs "$CWD/one.movie" | tr '\n' ' ')"
xdotool keyup d
wait_run "$CWD/one.movie" . 10 || fail "the game did not see D released"
xdotool keydown Right keydown j
wait_run "$CWD/one.movie" X 10 5 || fail "Right and J held: the recording's last run is not X alone: $(runs "$CWD/one.movie" | tail -n 1)"
xdotool keyup j keyup Right
wait_run "$CWD/one.movie" . 10 || fail "the game did not see J released"
h=$(window_picture "$W" 10) || fail "the window's picture cannot be read"
cp "$CWD/one.movie" "$E2E_TMP/so-far.movie"
recent_hashes "$E2E_TMP/so-far.movie" 60 >"$E2E_TMP/so-far.txt"
grep -qx "$h" "$E2E_TMP/so-far.txt" || fail "after D and J the picture is not the replay's of the recording"
echo "D walks, J fires, the arrows do nothing: $(runs "$CWD/one.movie" | tr '\n' ' ')"

xdotool key space
wait_title "Kelvane - Paused" 10 || fail "after Space the title is not \"Kelvane - Paused\""
paused=$(movie_frames "$CWD/one.movie")
still=$(window_picture "$W" 10) || fail "the window's picture cannot be read"
# Held while paused, D moves nothing and is not recorded.
xdotool keydown d
sleep 1
[ "$(movie_frames "$CWD/one.movie")" = "$paused" ] || fail "paused, the recording grew from $paused to $(movie_frames "$CWD/one.movie") frames"
echo "$still" >"$E2E_TMP/paused.txt"
window_picture "$W" 1 --in "$E2E_TMP/paused.txt" >/dev/null || fail "paused with D held, the picture changed"
xdotool keyup d
xdotool key space
wait_title Kelvane 10 || fail "after Space again the title is not \"Kelvane\""
end=$((SECONDS + 20))
until [ "$(movie_frames "$CWD/one.movie")" -ge $((paused + 30)) ]; do
    [ "$SECONDS" -lt "$end" ] || fail "resumed, the recording does not grow: $(movie_frames "$CWD/one.movie") frames"
    sleep 0.05
done
echo "paused after $paused frames: title \"Kelvane - Paused\", the picture still, nothing recorded; resumed"
h=$(window_picture "$W" 10) || fail "the window's picture cannot be read"
close_game "$CLOSE" "$E2E_TMP/one.txt" 20
[ "$(runs "$CWD/one.movie" | cut -d' ' -f1 | tr '\n' ' ')" = ". R . X . " ] ||
    fail "the recording is not no key, Right, no key, fire, no key: $(runs "$CWD/one.movie" | tr '\n' ' ')"
recent_hashes "$CWD/one.movie" 30 >"$E2E_TMP/one-end.txt"
grep -qx "$h" "$E2E_TMP/one-end.txt" || fail "the recording does not replay to the window's last picture"
echo "recording: $(runs "$CWD/one.movie" | tr '\n' ' ')replays to the window's last picture"
[ "$KIND" = wine ] && wine_stop

echo "== 2: --fit, resized, and resized while paused"
run_game "$E2E_TMP/two.txt" --fit
[ "$(window_size "$W")" = 256x224 ] || fail "with --fit the window opened at $(window_size "$W"), not 256x224"
window_picture "$W" 20 --in "$E2E_TMP/still-1.txt" --around '#000000' >/dev/null ||
    fail "with --fit at 256x224 the picture is not the replay's"
# resize_check W H SCALE X Y: the client area resized to W x H shows the picture at SCALE with its
# top-left corner at X,Y and black around it.
resize_check() {
    xdotool windowsize "$W" "$1" "$2"
    wait_size "$W" "$1x$2" 20 || fail "the window did not become $1x$2"
    PICTURE_SCALE=$3 PICTURE_X=$4 PICTURE_Y=$5 window_picture "$W" 10 --in "$E2E_TMP/still-$3.txt" --around '#000000' \
        >/dev/null || fail "at $1x$2 the picture is not the replay's at scale $3 at $4,$5 on black"
    echo "$1x$2: the picture at scale $3 at $4,$5, black around it"
}
# At the screen's top-left corner, so that the larger sizes lie on the screen (and can be read).
xdotool windowmove "$W" 0 0
wait_size "$W" 256x224 20 0,0 || fail "the window did not move to 0,0"
resize_check 800 600 2 144 76
resize_check 1000 700 3 116 14
resize_check 300 500 1 22 138
xdotool windowfocus --sync "$W"
xdotool key p
wait_title "Kelvane - Paused" 10 || fail "after P the title is not \"Kelvane - Paused\""
still=$(window_picture "$W" 10 --at 22,138) || fail "the window's picture cannot be read"
# The same picture at scale 2, from the replay's snapshot that it is.
shot=$(PICTURE_SCALE=1 snapshot_hashes "$E2E_TMP/still"/*.bmp | awk -v h="$still" '$1 == h {print $2; exit}')
[ -n "$shot" ] || fail "paused, the picture is none of the standing hero's"
PICTURE_SCALE=2 snapshot_hashes "$shot" >"$E2E_TMP/paused-2.txt"
xdotool windowsize "$W" 801 601
wait_size "$W" 801x601 20 || fail "the window did not become 801x601"
PICTURE_SCALE=2 PICTURE_X=144 PICTURE_Y=76 window_picture "$W" 10 --in "$E2E_TMP/paused-2.txt" --around '#000000' \
    >/dev/null || fail "paused and resized to 801x601, the still picture is not at scale 2 at 144,76 on black"
echo "paused, 801x601: the same picture at scale 2 at 144,76"
close_game "$CLOSE" "$E2E_TMP/two.txt" 20
echo "PASS"
