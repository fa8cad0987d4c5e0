#!/usr/bin/env bash
# The player's options in the real game window under a private Xvfb (1024 x 768), driven with
# real key presses, every picture checked pixel for pixel against kelvane-replay:
#   0. --play of a movie that is missing or wrong, or --record into a missing folder: exit status
#      1 with a message naming the file, and no window.
#   1. --record: the window as by default; Right held while Alt+Enter switches to fullscreen (the
#      largest whole scale, 3, centred on black) and back (the window as it was), then Left; the
#      recording, a valid movie while the game runs, holds each key press as one run; after the
#      window is closed it replays to the window's last picture.
#   2. --play that recording with --scale 2 and --record: the movie plays at the normal pace, then
#      the game says on stderr that the keyboard has control; Left is pressed; the game is killed
#      (a crash): the second recording is still a valid movie, its first frames are the played
#      movie's, and it replays to the last picture the window showed.
#   3. --fullscreen --scale 2: fullscreen from the start; Alt+Enter gives the window at scale 2;
#      a larger window keeps the picture at the top-left at scale 2 with black around.
#   options.sh sdl BIN_DIR CLOSE_TOOL WM_TOOL
#   options.sh wine KELVANE_EXE REPLAY CLOSE_TOOL
# The Linux game asks the window manager for fullscreen, so WM_TOOL stands in for that part of
# one. The Windows game runs with its wine prefix set to 192 DPI (a display scaled to 200 %):
# the client area must still be 256 x 224 device pixels by default and 512 x 448 at --scale 2,
# with its frame drawn larger than at 96 DPI (a first run at 96 DPI measures it).
source "$(dirname "$0")/lib.sh"
game_under_test "$@"
if [ "$KIND" = sdl ]; then WM=$(realpath "${MORE_ARGS[0]}"); fi
DATA="$BIN/"
CWD="$E2E_TMP/cwd"
mkdir -p "$CWD"
SCREEN_W=1024 SCREEN_H=768
FULL_SCALE=3 FULL_X=128 FULL_Y=48 # the largest whole scale on 1024 x 768, centred

start_xvfb

# run_game (lib.sh) starts the game from $CWD: the recordings are named relative to it.
# end_game LOG: closes the window; the game ends with status 0.
end_game() { close_game "$CLOSE" "$1" 20; }

# recent_hashes MOVIE_FILE COUNT: the hashes of the replay's pictures after each of the movie's
# last COUNT frames, at PICTURE_SCALE.
recent_hashes() {
    local n
    n=$(movie_frames "$1")
    [ "$n" -gt 0 ] || fail "$1 holds no frame"
    replay_hashes "$REPLAY" "$DATA" "$(cat "$1")" $(seq $((n > $2 ? n - $2 + 1 : 1)) "$n")
}

# last_run MOVIE: "KEYS FRAMES" of the recording's last run (empty while there is none).
last_run() {
    local lines
    mapfile -t lines <"$1"
    [ "${#lines[@]}" -gt 0 ] && [[ ${lines[-1]} =~ ^([.LRDZX]+)(\*([0-9]+))?$ ]] &&
        echo "${BASH_REMATCH[1]} ${BASH_REMATCH[3]:-1}"
}
# wait_run MOVIE KEYS SECONDS [FRAMES]: waits until the recording's last run is of KEYS ("." for
# none), for at least FRAMES frames (1 unless given): the game has seen the keys so far. The
# game writes its recording as it runs.
wait_run() {
    local end=$((${EPOCHREALTIME//[.,]/} + $3 * 1000000)) keys frames
    for (( ; ; )); do
        read -r keys frames < <(last_run "$1") || true
        [ "${keys:-}" = "$2" ] && [ "${frames:-0}" -ge "${4:-1}" ] && return 0
        [ "${EPOCHREALTIME//[.,]/}" -lt "$end" ] || return 1
        sleep 0.02
    done
}

if [ "$KIND" = sdl ]; then
    "$WM" 2>"$E2E_TMP/wm.log" &
    E2E_PIDS+=("$!")
    wait_line "$E2E_TMP/wm.log" ready 10 || fail "the window manager's stand-in did not start"
else
    wine_setup
    # The frame at 96 DPI, for comparison.
    run_game "$E2E_TMP/dpi96.txt"
    [ "$(window_size "$W")" = 256x224 ] || fail "at 96 DPI the client area is $(window_size "$W")"
    IFS=, read -r x96 y96 <<<"$(window_origin "$W")"
    end_game "$E2E_TMP/dpi96.txt"
    wine_stop
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1 ||
        fail "cannot set the wine prefix's DPI"
    wine_stop
    echo "wine prefix at 192 DPI"
fi

# The standing hero's pictures (a whole cycle of his breath), and their hashes at each scale.
replay_pictures "$REPLAY" "$DATA" ".*600" "$E2E_TMP/still" $(seq 150 345)
pictures_hashes "$E2E_TMP/still" >"$E2E_TMP/still.txt"
PICTURE_SCALE=2 pictures_hashes "$E2E_TMP/still" >"$E2E_TMP/still-2.txt"
PICTURE_SCALE=$FULL_SCALE pictures_hashes "$E2E_TMP/still" >"$E2E_TMP/still-full.txt"

echo "== 0: a movie that cannot be played or a recording that cannot be made stops the start-up"
printf 'R\nQ\n' >"$CWD/bad.movie"
for args in "--play no-such.movie" "--play bad.movie" "--record no-such-folder/run.movie"; do
    expect_start_error "${args#* }" $args
done

echo "== 1: --record, Alt+Enter while walking, close"
run_game "$E2E_TMP/one.txt" --record one.movie
[ "$(window_size "$W")" = 256x224 ] || fail "client area is $(window_size "$W"), not 256x224"
ORIGIN=$(window_origin "$W")
if [ "$KIND" = sdl ]; then
    [ "$ORIGIN" = 222,124 ] || fail "window opened at $ORIGIN, not 222,124"
else
    IFS=, read -r x192 y192 <<<"$ORIGIN"
    [ $((y192 - 124)) -gt $((y96 - 124)) ] ||
        fail "at 192 DPI the frame above the client area is $((y192 - 124)) px, no taller than at 96 DPI ($((y96 - 124)) px)"
    echo "frame above the client area: $((y96 - 124)) px at 96 DPI, $((y192 - 124)) px at 192 DPI; client 256x224 at both"
fi
wait_picture "$W" "$E2E_TMP/still.txt" 20 >/dev/null || fail "the standing hero's picture never matched the replay"
echo "window: 256x224 at $ORIGIN, the picture as the replay's"

# Right held from before Alt+Enter until the game has gone on seeing it for a while in fullscreen:
# the recording (written as the game runs) tells what the game has seen.
xdotool windowfocus --sync "$W"
xdotool keydown Right
wait_run "$CWD/one.movie" R 10 || fail "the recording shows no Right: $(tail -n 1 "$CWD/one.movie")"
xdotool key alt+Return
wait_size "$W" ${SCREEN_W}x$SCREEN_H 20 || fail "after Alt+Enter the window is not the screen"
PICTURE_SCALE=$FULL_SCALE PICTURE_X=$FULL_X PICTURE_Y=$FULL_Y window_picture "$W" 10 --around '#000000' >/dev/null ||
    fail "after Alt+Enter the picture is not drawn at scale $FULL_SCALE centred on black"
read -r _ held < <(last_run "$CWD/one.movie") || fail "the recording shows no Right in fullscreen"
wait_run "$CWD/one.movie" R 10 $((held + 10)) ||
    fail "in fullscreen the game no longer sees Right held: $(grep -v '^#' "$CWD/one.movie" | tr '\n' ' ')"
xdotool keyup Right
wait_run "$CWD/one.movie" . 10 || fail "the game did not see Right released"
# The picture is read first: it is one of the last frames recorded so far.
h=$(PICTURE_SCALE=$FULL_SCALE PICTURE_X=$FULL_X PICTURE_Y=$FULL_Y window_picture "$W" 10 --around '#000000') ||
    fail "the fullscreen picture is not at scale $FULL_SCALE centred on black"
cp "$CWD/one.movie" "$E2E_TMP/one-so-far.movie" # as it stands while the game runs
PICTURE_SCALE=$FULL_SCALE recent_hashes "$E2E_TMP/one-so-far.movie" 90 >"$E2E_TMP/full-hashes.txt"
grep -qx "$h" "$E2E_TMP/full-hashes.txt" ||
    fail "the fullscreen picture is not the replay's of the recording so far, at scale $FULL_SCALE centred"
echo "fullscreen: ${SCREEN_W}x$SCREEN_H, the picture at scale $FULL_SCALE centred on black, as the replay's"

xdotool key alt+Return
wait_size "$W" 256x224 20 "$ORIGIN" || fail "back from fullscreen the window is not 256x224 at $ORIGIN"
# The game goes on taking keys (letting go of Alt opened no menu).
xdotool keydown Left
wait_run "$CWD/one.movie" L 10 || fail "after fullscreen the game did not see Left: $(tail -n 1 "$CWD/one.movie")"
xdotool keyup Left
wait_run "$CWD/one.movie" . 10 || fail "the game did not see Left released"
# Then idle until the recording is 10 s long: playing it back below is timed, start-up included, and
# a movie that long keeps that within a few percent of its length.
end=$((SECONDS + 60))
until [ "$(movie_frames "$CWD/one.movie")" -ge 600 ]; do
    [ "$SECONDS" -lt "$end" ] || fail "the recording stopped growing at $(movie_frames "$CWD/one.movie") frames"
    sleep 0.2
done
h=$(window_picture "$W" 10) || fail "the window's picture cannot be read"
end_game "$E2E_TMP/one.txt"
grep -v '^#' "$CWD/one.movie" | cut -d'*' -f1 | tr '\n' ' ' >"$E2E_TMP/one-runs.txt"
[ "$(cat "$E2E_TMP/one-runs.txt")" = ". R . L . " ] ||
    fail "the recording is not no key, Right, no key, Left, no key: $(grep -v '^#' "$CWD/one.movie" | tr '\n' ' ')"
grep -v '^#' "$CWD/one.movie" >"$E2E_TMP/one-frames.txt"
recent_hashes "$CWD/one.movie" 30 >"$E2E_TMP/one-end.txt"
grep -qx "$h" "$E2E_TMP/one-end.txt" || fail "the recording does not replay to the window's last picture"
echo "recording: $(tr '\n' ' ' <"$E2E_TMP/one-frames.txt")replays to the window's last picture"

echo "== 2: --play the recording at --scale 2 while recording, then the keyboard, then a crash"
ONE=$(movie_frames "$CWD/one.movie")
# The pictures once the movie has ended, made before the game starts so that nothing holds up the look.
PICTURE_SCALE=2 replay_hashes "$REPLAY" "$DATA" "$(cat "$CWD/one.movie")
.*600" $(seq "$ONE" $((ONE + 200))) >"$E2E_TMP/two-end.txt"
started=${EPOCHREALTIME//[.,]/}
run_game "$E2E_TMP/two.txt" --scale 2 --play one.movie --record two.movie
[ "$(window_size "$W")" = 512x448 ] || fail "at --scale 2 the client area is $(window_size "$W"), not 512x448"
[ "$(window_origin "$W")" = "$ORIGIN" ] || fail "at --scale 2 the window is at $(window_origin "$W"), not $ORIGIN"
wait_line "$E2E_TMP/two.txt" "has ended" $((ONE / 60 + 30)) || true
ended=${EPOCHREALTIME//[.,]/}
grep -qF "kelvane: the movie one.movie has ended after $ONE frames: the keyboard has control now" "$E2E_TMP/two.txt" ||
    { cat "$E2E_TMP/two.txt" >&2; fail "the game did not say that the movie of $ONE frames ended"; }
elapsed=$(((ended - started) / 1000))
[ "$elapsed" -ge $(((ONE - 1) * 1000 / 60)) ] || fail "the movie of $ONE frames played in $elapsed ms: faster than 60 frames a second"
PICTURE_SCALE=2 wait_picture "$W" "$E2E_TMP/two-end.txt" 10 >/dev/null ||
    fail "after the movie the picture is not the replay's at scale 2"
echo "played $ONE frames in $elapsed ms at scale 2, then said so: $(grep 'has ended' "$E2E_TMP/two.txt")"

xdotool windowfocus --sync "$W"
xdotool keydown Left
wait_run "$CWD/two.movie" L 10 || fail "the game did not see Left: $(tail -n 1 "$CWD/two.movie")"
xdotool keyup Left
wait_run "$CWD/two.movie" . 10 || fail "the game did not see Left released"
h=$(PICTURE_SCALE=2 window_picture "$W" 10) || fail "the window's picture cannot be read"
kill -KILL "$GAME"
wait "$GAME" 2>/dev/null || true
[ "$KIND" = wine ] && wine_stop
grep -q '^L' "$CWD/two.movie" || fail "the keyboard's Left is not in the recording: $(grep -v '^#' "$CWD/two.movie" | tr '\n' ' ')"
"$REPLAY" --assets "$DATA" --trace "$E2E_TMP/two-trace.csv" "$CWD/two.movie" ||
    fail "after the crash the recording is not a valid movie"
"$REPLAY" --assets "$DATA" --trace "$E2E_TMP/one-trace.csv" "$CWD/one.movie"
cmp -s "$E2E_TMP/one-trace.csv" <(head -n $((ONE + 1)) "$E2E_TMP/two-trace.csv") ||
    fail "the second recording does not begin with the $ONE frames of the movie played"
PICTURE_SCALE=2 recent_hashes "$CWD/two.movie" 45 >"$E2E_TMP/two-last.txt"
grep -qx "$h" "$E2E_TMP/two-last.txt" ||
    fail "the recording left by the crash does not replay to the window's last picture"
echo "after the crash: $(movie_frames "$CWD/two.movie") frames recorded, the movie's first, replaying to the window's last picture"

echo "== 3: --fullscreen --scale 2, Alt+Enter, a larger window"
run_game "$E2E_TMP/three.txt" --fullscreen --scale 2
wait_size "$W" ${SCREEN_W}x$SCREEN_H 20 || fail "with --fullscreen the window is not the screen"
PICTURE_SCALE=$FULL_SCALE PICTURE_X=$FULL_X PICTURE_Y=$FULL_Y wait_picture "$W" "$E2E_TMP/still-full.txt" 20 >/dev/null ||
    fail "the fullscreen picture never matched the replay at scale $FULL_SCALE, centred"
xdotool windowfocus --sync "$W"
xdotool key alt+Return
wait_size "$W" 512x448 20 "$ORIGIN" || fail "leaving fullscreen the window is not 512x448 at $ORIGIN"
PICTURE_SCALE=2 wait_picture "$W" "$E2E_TMP/still-2.txt" 10 >/dev/null || fail "the picture at scale 2 is not the replay's"
xdotool windowsize "$W" 600 500
wait_size "$W" 600x500 20 || fail "the window did not grow"
PICTURE_SCALE=2 window_picture "$W" 10 --in "$E2E_TMP/still-2.txt" --around '#000000' >/dev/null ||
    fail "in a larger window the picture is not the replay's at scale 2, top-left, with black around"
end_game "$E2E_TMP/three.txt"
echo "fullscreen first, then the window at scale 2 at $ORIGIN; larger: the picture top-left at scale 2, black around"
echo "PASS"
