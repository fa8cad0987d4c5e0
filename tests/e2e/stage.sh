#!/usr/bin/env bash
# A player's stage in the real game window, checked against kelvane-replay on the same stage:
# fixtures/pit-goal.tmj, a Tiled map of 24 x 18 tiles (larger than the view both ways) with a
# start, a goal and a pit, and fixtures/pit-goal.movie, which drops into the pit once (back to the
# start), walks and jumps to the goal, and walks down to the floor again. fixtures/pit-goal.tmx is
# the same map in Tiled's XML (its layer data base64 over zlib): the Windows game plays that one,
# the Linux game the .tmj, and the replay always the .tmj.
#   0. --stage with a file that cannot be played (missing, not JSON, not XML): exit status 1, a
#      message naming the file, no window.
#   1. --stage the map --play the movie --record: the window's title names the stage (the map has
#      no name of its own: "Kelvane - pit-goal", its file's); the finished run's time, on stderr
#      and in the title after the name, is the one kelvane-replay tells; once the movie has ended
#      (the hero stands, the camera scrolled right and down) the window shows the replay's
#      picture; the recording replays on the stage to the movie's trace and the same run.
#   3. Proving Ground, the stage we ship with every thing on it, played by its name with its movie:
#      the run the game tells is the replay's (its gems and targets too), and the pictures after
#      the movie (the goal's banner, the next run's clock) are the replay's.
#   2. --stage with a name: a stage we ship, found beside the game by its name in other capitals,
#      plays in a window titled with its name; a name none of them has is a usage error (exit
#      status 2, no window) that lists theirs.
#   stage.sh sdl BIN_DIR CLOSE_TOOL
#   stage.sh wine KELVANE_EXE REPLAY CLOSE_TOOL
source "$(dirname "$0")/lib.sh"
game_under_test "$@"
DATA="$BIN/"
CWD="$E2E_TMP/cwd"
mkdir -p "$CWD"
# The game is given the names relative to its working directory, as a player types them.
cp "$E2E_DIR/fixtures/pit-goal.tmj" "$E2E_DIR/fixtures/pit-goal.tmx" "$CWD/"
cp "$E2E_DIR/fixtures/pit-goal.movie" "$CWD/run.movie"
REPLAY_STAGE="$CWD/pit-goal.tmj"
GAME_STAGE=$([ "$KIND" = wine ] && echo pit-goal.tmx || echo pit-goal.tmj)
MOVIE=$(cat "$CWD/run.movie")
FRAMES=$(movie_frames "$CWD/run.movie")

# runs_told FILE: the finished runs a game or replay told on stderr, from "goal in" on, a line each.
runs_told() { tr -d '\r' <"$1" | sed -n 's/.*: \(goal in .*\)$/\1/p'; }

# The replay on the stage: the run the movie makes, and the fixture still does what the test is
# about (one run at the goal, the camera scrolled both ways at the end).
"$REPLAY" --assets "$DATA" --stage "$REPLAY_STAGE" --trace "$E2E_TMP/movie-trace.csv" "$CWD/run.movie" \
    2>"$E2E_TMP/replay.txt" || { cat "$E2E_TMP/replay.txt" >&2; fail "kelvane-replay cannot play the movie on the stage"; }
RUN=$(runs_told "$E2E_TMP/replay.txt")
[ "$(wc -l <<<"$RUN")" = 1 ] && [ -n "$RUN" ] || fail "the movie does not finish exactly one run at the goal: $(cat "$E2E_TMP/replay.txt")"
IFS=, read -r _ cam_x cam_y _ < <(tail -n 1 "$E2E_TMP/movie-trace.csv")
[ "$cam_x" -gt 0 ] && [ "$cam_y" -gt 0 ] || fail "at the movie's end the camera is at ($cam_x, $cam_y), not scrolled both ways"
echo "replay: $(tr -d '\r' <"$E2E_TMP/replay.txt")"
# The .tmx is the same stage as the .tmj: on it the replay makes the same trace.
"$REPLAY" --assets "$DATA" --stage "$CWD/pit-goal.tmx" --trace "$E2E_TMP/tmx-trace.csv" "$CWD/run.movie" 2>/dev/null &&
    cmp -s "$E2E_TMP/movie-trace.csv" "$E2E_TMP/tmx-trace.csv" ||
    fail "fixtures/pit-goal.tmx is not the stage fixtures/pit-goal.tmj is (write it anew from the .tmj)"

start_xvfb
[ "$KIND" = wine ] && wine_setup

echo "== 0: a stage that cannot be played stops the start-up"
printf '{"type": "map", "width": 24,\n' >"$CWD/bad.tmj"
cp "$CWD/pit-goal.tmj" "$CWD/bad.tmx" # JSON where XML belongs
for stage in no-such.tmj bad.tmj bad.tmx; do
    expect_start_error "$stage" --stage "$stage" --play run.movie
done
grep -q "bad.tmx: line [0-9]*: not an XML file" "$E2E_TMP/err.txt" || fail "the game does not read bad.tmx as XML"

echo "== 1: the movie on the stage in the window, recorded"
# The pictures once the movie has ended, made before the game starts so that nothing holds up
# the look.
replay_hashes "$REPLAY" "$DATA" "$MOVIE
.*600" $(seq "$FRAMES" $((FRAMES + 200))) >"$E2E_TMP/end.txt"
GAME_CAPTION="Kelvane - pit-goal" run_game "$E2E_TMP/game.txt" --stage "$GAME_STAGE" --play run.movie --record rec.movie
echo "title: \"Kelvane - pit-goal\" from the start"
[ "$(window_size "$W")" = 256x224 ] || fail "client area is $(window_size "$W"), not 256x224"

wait_line "$E2E_TMP/game.txt" "goal in" 60 || { cat "$E2E_TMP/game.txt" >&2; fail "the game told no finished run"; }
[ "$(runs_told "$E2E_TMP/game.txt")" = "$RUN" ] ||
    fail "the game told \"$(runs_told "$E2E_TMP/game.txt")\", the replay \"$RUN\""
picture find "Kelvane - pit-goal - $RUN" 20 --pid "$GAME" >/dev/null ||
    fail "the window's title never became \"Kelvane - pit-goal - $RUN\""
echo "run: \"$RUN\" on stderr and in the title, as the replay's"

wait_line "$E2E_TMP/game.txt" "has ended" 30 || { cat "$E2E_TMP/game.txt" >&2; fail "the game did not say the movie ended"; }
wait_picture "$W" "$E2E_TMP/end.txt" 10 >/dev/null || fail "after the movie the picture is not the replay's"
echo "after the movie: the picture, the camera at ($cam_x, $cam_y), as the replay's"
close_game "$CLOSE" "$E2E_TMP/game.txt" 20

echo "== 3: Proving Ground, every thing on it: its movie's run and pictures, as the replay's"
# The stage we ship beside the game, by its name; the replay plays the same map. After the movie
# the goal's banner, then the next run's clock: every frame's picture differs, and the window's
# is one of the replay's after the movie's end.
cp "$E2E_DIR/../../assets/stages/proving-ground.movie" "$CWD/pg.movie"
PG_FRAMES=$(movie_frames "$CWD/pg.movie")
OUR_STAGE=$REPLAY_STAGE
REPLAY_STAGE="$BIN/stages/proving-ground.tmj"
"$REPLAY" --assets "$DATA" --stage "$REPLAY_STAGE" "$CWD/pg.movie" 2>"$E2E_TMP/pg-replay.txt" ||
    { cat "$E2E_TMP/pg-replay.txt" >&2; fail "kelvane-replay cannot play Proving Ground's movie"; }
PG_RUN=$(runs_told "$E2E_TMP/pg-replay.txt")
[ "$(grep -c 'frame [0-9]*: ' "$E2E_TMP/pg-replay.txt")" = 9 ] && [ -n "$PG_RUN" ] ||
    fail "Proving Ground's movie does not meet its things and reach the goal: $(cat "$E2E_TMP/pg-replay.txt")"
replay_hashes "$REPLAY" "$DATA" "$(cat "$CWD/pg.movie")
.*600" $(seq "$PG_FRAMES" $((PG_FRAMES + 400))) >"$E2E_TMP/pg-end.txt"
REPLAY_STAGE=$OUR_STAGE
GAME_CAPTION="Kelvane - Proving Ground" run_game "$E2E_TMP/pg.txt" --stage "proving ground" --play pg.movie
wait_line "$E2E_TMP/pg.txt" "goal in" 60 || { cat "$E2E_TMP/pg.txt" >&2; fail "the game told no finished run on Proving Ground"; }
[ "$(runs_told "$E2E_TMP/pg.txt")" = "$PG_RUN" ] ||
    fail "on Proving Ground the game told \"$(runs_told "$E2E_TMP/pg.txt")\", the replay \"$PG_RUN\""
wait_line "$E2E_TMP/pg.txt" "has ended" 30 || { cat "$E2E_TMP/pg.txt" >&2; fail "the game did not say the movie ended"; }
wait_picture "$W" "$E2E_TMP/pg-end.txt" 10 >/dev/null || fail "after Proving Ground's movie the picture is not the replay's"
echo "Proving Ground: \"$PG_RUN\" and the pictures after the movie, as the replay's"
close_game "$CLOSE" "$E2E_TMP/pg.txt" 20

echo "== 2: a stage we ship, by its name"
GAME_CAPTION="Kelvane - The Shaft" run_game "$E2E_TMP/named.txt" --stage "the SHAFT"
echo "--stage \"the SHAFT\": the window titled \"Kelvane - The Shaft\""
close_game "$CLOSE" "$E2E_TMP/named.txt" 20
status=0
(cd "$CWD" && KELVANE_NO_MESSAGE_BOX=1 timeout 60 "${GAME_CMD[@]}" --stage "The Shift") >"$E2E_TMP/err.txt" 2>&1 ||
    status=$?
[ "$status" = 2 ] || { cat "$E2E_TMP/err.txt" >&2; fail "--stage \"The Shift\": exit status $status, not 2"; }
grep -q 'none of our stages has that name: they are "Crawlway", "Crystal Run", "Proving Ground" and "The Shaft"' "$E2E_TMP/err.txt" ||
    { cat "$E2E_TMP/err.txt" >&2; fail "--stage \"The Shift\": the message does not list our stages"; }
if xdotool search --name '^Kelvane' >/dev/null 2>&1; then fail "--stage \"The Shift\": a window was opened"; fi
echo "--stage \"The Shift\": $(grep -o 'none of our stages.*Shaft"' "$E2E_TMP/err.txt"), status 2"
[ "$KIND" = wine ] && wine_stop

"$REPLAY" --assets "$DATA" --stage "$REPLAY_STAGE" --trace "$E2E_TMP/rec-trace.csv" "$CWD/rec.movie" \
    2>"$E2E_TMP/rec-replay.txt" || { cat "$E2E_TMP/rec-replay.txt" >&2; fail "the recording is not a movie the replay plays"; }
cmp -s "$E2E_TMP/movie-trace.csv" <(head -n $((FRAMES + 1)) "$E2E_TMP/rec-trace.csv") ||
    fail "on the stage the recording does not replay to the movie's trace"
[ "$(runs_told "$E2E_TMP/rec-replay.txt")" = "$RUN" ] ||
    fail "the recording replays to the runs \"$(runs_told "$E2E_TMP/rec-replay.txt")\", not \"$RUN\""
echo "recording: $(movie_frames "$CWD/rec.movie") frames, the movie's trace and run on the stage"
echo "PASS"
