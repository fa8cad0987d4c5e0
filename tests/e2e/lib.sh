# Shared by the end-to-end scripts: a private X server, windows found by caption, and the game's
# pictures compared pixel for pixel with kelvane-replay's snapshots. Sourced, not run.
#
# Every wait here is for something seen (a window, its size, its picture, a line of output, a
# process ending) and has a deadline that only a failure reaches. kelvane-x11-picture, given by
# KELVANE_X11_PICTURE (ctest sets it), does the looking: one process a wait rather than a
# screenshot, an image conversion and a hash program again and again.
set -euo pipefail

# The Linux game plays its sound through SDL's dummy driver, which takes the samples at the
# device's pace and plays them nowhere: the windows run as they would with a sound card, quietly.
export SDL_AUDIODRIVER=dummy

E2E_PIDS=()
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-e2e.XXXXXX")
E2E_XVFB_PID=""
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The games keep their best times in a user data folder of the test's own, never the user's.
export XDG_DATA_HOME="$E2E_TMP/user-data"

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "${E2E_CLEANUP_HOOK:-}" ]; then "$E2E_CLEANUP_HOOK" || true; fi
    [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null || true
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The game's data files, in the order start-up reads them: the first column of
# assets/data-files.txt ('#' starts a comment line).
DATA_FILES=()
while read -r name _; do
    [[ -z $name || $name == \#* ]] || DATA_FILES+=("$name")
done <"$E2E_DIR/../../assets/data-files.txt"
[ "${#DATA_FILES[@]}" -gt 0 ] || fail "assets/data-files.txt names no data file"

# picture COMMAND ARG...: kelvane-x11-picture.
picture() {
    [ -x "${KELVANE_X11_PICTURE:-}" ] ||
        fail "KELVANE_X11_PICTURE does not name kelvane-x11-picture (ctest sets it: see tests/e2e/CMakeLists.txt)"
    "$KELVANE_X11_PICTURE" "$@"
}

# Starts a private Xvfb on a free display number and exports DISPLAY, once the server says it is
# ready (it writes the number then).
start_xvfb() {
    local display=""
    exec {E2E_XVFB_FD}< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$E2E_TMP/xvfb.log")
    E2E_XVFB_PID=$!
    read -r -t 60 -u "$E2E_XVFB_FD" display || true
    [ -n "$display" ] || { cat "$E2E_TMP/xvfb.log" >&2; fail "Xvfb did not start"; }
    export DISPLAY=":$display"
    unset WAYLAND_DISPLAY
}

# wait_message_box CAPTION SECONDS: prints the id of a viewable window with that caption and any
# size but the game's 256x224.
wait_message_box() {
    picture find "$1" "$2" --not-size 256x224
}

# window_size WID: "WIDTHxHEIGHT" of the window's client area (the X window itself: there is no
# window manager to add a frame). window_origin WID: "X,Y", its top-left corner on the screen.
window_size() {
    xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'
}
window_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}'
}

# wait_size WID WxH SECONDS [X,Y]: waits until the window is WxH (with its top-left corner at X,Y).
wait_size() {
    picture size "$1" "$2" "$3" ${4:+--at "$4"}
}

# Where the picture is looked for: its top-left corner in the window and its scale (every picture
# pixel a SCALE x SCALE block). Set them for one call: PICTURE_SCALE=3 PICTURE_X=128 wait_picture ...
PICTURE_X=0 PICTURE_Y=0 PICTURE_SCALE=1

# window_picture WID SECONDS [OPTION...]: kelvane-x11-picture's wait for the window's picture at
# PICTURE_X, PICTURE_Y and PICTURE_SCALE, with the options of its picture command (--in FILE,
# --not-in FILE, --around COLOUR); prints the picture's hash. What the window showed last is kept
# in E2E_KEEP_DIR, if set, when the wait fails.
window_picture() {
    local wid=$1 seconds=$2; shift 2
    picture picture "$wid" "$seconds" --scale "$PICTURE_SCALE" --at "$PICTURE_X,$PICTURE_Y" "$@" \
        ${E2E_KEEP_DIR:+--save "$E2E_KEEP_DIR/last-window.ppm"}
}

# wait_picture WID HASHFILE SECONDS: waits until the window shows one of the pictures listed in
# HASHFILE (the first word of each line); prints the matching hash.
wait_picture() {
    window_picture "$1" "$3" --in "$2"
}

# The player's stage the replays play (kelvane-replay --stage), if set; the game's own if not.
REPLAY_STAGE=""

# replay_snapshots REPLAY ASSETS MOVIE PREFIX FRAME...: the replay's snapshots after each of the
# frames for the movie text, as PREFIX<FRAME>.bmp.
replay_snapshots() {
    local replay=$1 assets=$2 movie=$3 prefix=$4; shift 4
    local args=() n
    for n in "$@"; do args+=(--snapshot "$n:$prefix$n.bmp"); done
    [ -n "$REPLAY_STAGE" ] && args+=(--stage "$REPLAY_STAGE")
    printf '%s\n' "$movie" | "$replay" --assets "$assets" "${args[@]}" - >/dev/null 2>"$E2E_TMP/replay-err.txt" ||
        { cat "$E2E_TMP/replay-err.txt" >&2; fail "kelvane-replay failed"; }
}

# snapshot_hashes FILE...: "HASH FILE" for each snapshot, at PICTURE_SCALE.
snapshot_hashes() {
    picture hash --scale "$PICTURE_SCALE" "$@" || fail "a snapshot is not a 256x224 24-bit BMP"
}

# replay_pictures REPLAY ASSETS MOVIE DIR FRAME...: the replay's snapshots after each of the frames
# for the movie text, each different picture once, as BMP files in DIR (made anew).
replay_pictures() {
    local replay=$1 assets=$2 movie=$3 dir=$4; shift 4
    rm -rf "$dir" && mkdir -p "$dir"
    replay_snapshots "$replay" "$assets" "$movie" "$dir/" "$@"
    PICTURE_SCALE=1 snapshot_hashes "$dir"/*.bmp | awk 'seen[$1]++ {print $2}' | xargs -r rm -f
}

# pictures_hashes DIR: the hashes of the pictures in DIR at PICTURE_SCALE, one a line, sorted.
pictures_hashes() {
    snapshot_hashes "$1"/*.bmp | cut -d' ' -f1 | sort -u
}

# replay_hashes REPLAY ASSETS MOVIE FRAME...: hashes (one a line, sorted, unique) of the
# replay's snapshots after each of the frames for the movie text, at PICTURE_SCALE.
replay_hashes() {
    local dir
    dir=$(mktemp -d "$E2E_TMP/snap.XXXXXX")
    replay_snapshots "$1" "$2" "$3" "$dir/" "${@:4}"
    pictures_hashes "$dir"
    rm -rf "$dir"
}

# still_pictures REPLAY DATA_DIR: the pictures of the still stretch into $E2E_TMP/still.txt (as
# replay_hashes gives them): the hero has landed and stands, and his standing animation (open
# eyes, then a short blink) repeats every 191 frames, so one whole cycle is sampled.
still_pictures() {
    replay_hashes "$1" "$2" ".*600" $(seq 150 345) >"$E2E_TMP/still.txt"
}

# start_game LOG COMMAND...: starts the game from $E2E_TMP/cwd, a directory of its own (so it
# must find its data next to itself, and recordings are named relative to it), its output in LOG;
# sets GAME to its process id and W to its window, once one captioned Kelvane (or GAME_CAPTION,
# as a player's stage names it: "Kelvane - NAME") is shown. A start-up
# error goes to LOG, not to a message box (KELVANE_NO_MESSAGE_BOX), and a game that ends or shows
# no window fails at once with what it said and what the screen holds.
start_game() {
    local log=$1 status; shift
    mkdir -p "$E2E_TMP/cwd"
    (cd "$E2E_TMP/cwd" && KELVANE_NO_MESSAGE_BOX=1 exec "$@") >"$log" 2>&1 &
    GAME=$!
    E2E_PIDS+=("$GAME")
    local caption=${GAME_CAPTION:-Kelvane}
    if W=$(picture find "$caption" 60 --pid "$GAME" 2>"$E2E_TMP/find.txt"); then return 0; fi
    if ! kill -0 "$GAME" 2>/dev/null; then
        status=0
        wait "$GAME" || status=$?
        cat "$log" >&2
        fail "the game ended with status $status before its window was shown ($*)"
    fi
    cat "$log" "$E2E_TMP/find.txt" >&2
    screen_report >&2
    fail "no window captioned $caption after 60 s, the game still running ($*)"
}

# The game under test, for a script that runs either: GAME_CMD=("$BIN/kelvane") or
# GAME_CMD=("$WINE" "$EXE"). run_game LOG ARGS...: start_game with it.
GAME_CMD=()
# game_under_test ARGS...: reads a window test's first arguments, the same for every such test,
#   sdl BIN_DIR CLOSE_TOOL [MORE...]   or   wine KELVANE_EXE REPLAY CLOSE_TOOL [MORE...]
# and sets KIND, BIN, EXE, REPLAY, CLOSE and GAME_CMD (for wine, with wine.sh's set-up read);
# MORE is left in MORE_ARGS.
game_under_test() {
    KIND=$1
    if [ "$KIND" = sdl ]; then
        BIN=$(cd "$2" && pwd)
        EXE="$BIN/kelvane"
        REPLAY="$BIN/kelvane-replay"
        CLOSE=$(realpath "$3")
        GAME_CMD=("$EXE")
        MORE_ARGS=("${@:4}")
    else
        source "$E2E_DIR/wine.sh"
        EXE=$(realpath "$2")
        BIN=$(dirname "$EXE")
        REPLAY=$(realpath "$3")
        CLOSE=$(realpath "$4")
        GAME_CMD=("$WINE" "$EXE")
        MORE_ARGS=("${@:5}")
    fi
}
run_game() {
    local log=$1; shift
    start_game "$log" "${GAME_CMD[@]}" "$@"
}

# expect_start_error FILE ARGS...: the game started with ARGS (from $E2E_TMP/cwd) stops at
# start-up with exit status 1 and a message naming FILE ("kelvane: cannot ... FILE..."), and
# leaves no window; the message is kept in $E2E_TMP/err.txt.
expect_start_error() {
    local file=$1 status=0; shift
    mkdir -p "$E2E_TMP/cwd"
    (cd "$E2E_TMP/cwd" && KELVANE_NO_MESSAGE_BOX=1 timeout 60 "${GAME_CMD[@]}" "$@") >"$E2E_TMP/err.txt" 2>&1 ||
        status=$?
    [ "$status" = 1 ] || { cat "$E2E_TMP/err.txt" >&2; fail "$*: exit status $status, not 1"; }
    grep -q "kelvane: cannot .*$file" "$E2E_TMP/err.txt" || { cat "$E2E_TMP/err.txt" >&2; fail "$*: the message does not name $file"; }
    if xdotool search --name '^Kelvane$' >/dev/null 2>&1; then fail "$*: a window was left open"; fi
    echo "$*: $(grep "kelvane: cannot" "$E2E_TMP/err.txt" | tr -d '\r')"
}

# movie_frames FILE: the number of frames in a movie.
movie_frames() {
    awk '/^[[:space:]]*(#|$)/ {next} {n = split($1, p, "*"); f += (n > 1 ? p[2] : 1)} END {print f + 0}' "$1"
}

# screen_report: the named windows on the screen with their size and whether they are shown, and
# the processes of the test (what a window that never came could be waiting for).
screen_report() {
    local w
    echo "named windows:"
    xwininfo -root -tree | awk '$2 ~ /^"/ {print $1}' | head -n 40 | while read -r w; do
        xwininfo -id "$w" 2>/dev/null | awk -v w="$w" '
            /^xwininfo: Window id:/ {sub(/^xwininfo: Window id: [^ ]+ /, ""); name = $0}
            /^ *Width:/ {width = $2} /^ *Height:/ {height = $2} /Map State:/ {state = $3}
            END {print "  " w " " name " " width "x" height " " state}'
    done
    echo "processes:"
    ps -o pid,stat,etime,args --ppid $$ --forest 2>/dev/null | cut -c1-160 || true
    ps -eo pid,stat,etime,args | grep -iE 'wine|\.exe' | grep -v grep | cut -c1-160 || true
    if [ -n "${E2E_KEEP_DIR:-}" ]; then import -window root "$E2E_KEEP_DIR/screen.png" 2>/dev/null || true; fi
}

# expect_still_picture SECONDS: the game's window has a 256x224 client area and shows one of the
# still pictures (still_pictures) within SECONDS.
expect_still_picture() {
    [ "$(window_size "$W")" = 256x224 ] || fail "client area is $(window_size "$W"), not 256x224"
    wait_picture "$W" "$E2E_TMP/still.txt" "$1" >/dev/null || fail "the standing hero's picture never matched the replay"
    echo "still picture matches the replay"
}

# close_game CLOSE_TOOL LOG SECONDS: sends the game's window the close request a window manager
# sends; the game must end within SECONDS with status 0 (LOG is shown if not).
close_game() {
    "$1" "$W" || fail "could not send the close request"
    wait_exit "$GAME" "$3" || fail "the game still runs $3 s after its window was closed"
    [ "$EXIT_STATUS" = 0 ] || { cat "$2" >&2; fail "exit status $EXIT_STATUS after closing the window"; }
    echo "closed: exit status 0"
}

# wait_exit PID SECONDS: waits for a child of this shell to end and sets EXIT_STATUS; returns 1
# if it is still running after SECONDS. (Not for $(...): a subshell cannot wait for it.)
wait_exit() {
    local pid=$1 end=$((${EPOCHREALTIME//[.,]/} + $2 * 1000000))
    EXIT_STATUS=""
    while kill -0 "$pid" 2>/dev/null; do
        [ "${EPOCHREALTIME//[.,]/}" -lt "$end" ] || return 1
        sleep 0.05
    done
    EXIT_STATUS=0
    wait "$pid" || EXIT_STATUS=$?
}

# wait_line FILE PATTERN SECONDS: waits until a line of FILE matches the extended regular
# expression PATTERN (a log the game writes as it runs).
wait_line() {
    local file=$1 pattern=$2 end=$((${EPOCHREALTIME//[.,]/} + $3 * 1000000))
    until grep -qE -- "$pattern" "$file" 2>/dev/null; do
        [ "${EPOCHREALTIME//[.,]/}" -lt "$end" ] || return 1
        sleep 0.05
    done
}
