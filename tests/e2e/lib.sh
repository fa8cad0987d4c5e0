# Shared by the end-to-end scripts: a private X server, windows found by caption, screenshots and
# kelvane-replay snapshots compared pixel for pixel. Sourced, not run.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-e2e.XXXXXX")
E2E_XVFB_PID=""
PICTURE_BYTES=$((256 * 224 * 3))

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

# Starts a private Xvfb on a free display number and exports DISPLAY.
start_xvfb() {
    local fdfile="$E2E_TMP/display" i
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" 2>"$E2E_TMP/xvfb.log" &
    E2E_XVFB_PID=$!
    for i in $(seq 100); do
        [ -s "$fdfile" ] && break
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || { cat "$E2E_TMP/xvfb.log" >&2; fail "Xvfb did not start"; }
        sleep 0.1
    done
    [ -s "$fdfile" ] || fail "Xvfb gave no display number"
    export DISPLAY=":$(tr -d '[:space:]' <"$fdfile")"
    unset WAYLAND_DISPLAY
}

# wait_message_box CAPTION SECONDS: prints the id of a viewable window with that caption and any
# size but the game's 256x224 (message boxes are not always found by xdotool, so the window tree
# is read instead).
wait_message_box() {
    local caption=$1 seconds=$2 i w
    for i in $(seq $((seconds * 10))); do
        for w in $(xwininfo -root -tree | awk -v c="\"$caption\":" '$2 == c {print $1}'); do
            xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
            [ "$(window_size "$w")" = 256x224 ] && continue
            echo "$w"
            return 0
        done
        sleep 0.1
    done
    return 1
}

# window_size WID: "WIDTHxHEIGHT" of the window's client area (the X window itself: there is no
# window manager to add a frame).
window_size() {
    xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'
}
window_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}'
}

# Where the picture is looked for: its top-left corner in the window and its scale (every picture
# pixel a SCALE x SCALE block). Set them for one call: PICTURE_SCALE=3 PICTURE_X=128 wait_picture ...
PICTURE_X=0 PICTURE_Y=0 PICTURE_SCALE=1

# window_picture_hash WID: hash of the window's pixels in the picture's place (above), as
# bottom-up blue-green-red rows (the pixel layout of a 24-bit BMP).
window_picture_hash() {
    local png="$E2E_TMP/window.png"
    import -window "$1" "$png" 2>/dev/null || return 1
    png_picture_hash "$png"
}
png_picture_hash() {
    convert "$1" -crop "$((256 * PICTURE_SCALE))x$((224 * PICTURE_SCALE))+$PICTURE_X+$PICTURE_Y" +repage -flip bgr:- |
        md5sum | cut -d' ' -f1
}

# bmp_picture_hash FILE: the same hash for a 256x224 24-bit bottom-up BMP snapshot, every pixel
# made a PICTURE_SCALE x PICTURE_SCALE block.
bmp_picture_hash() {
    local f=$1 b offset width height bpp h
    b=($(od -An -v -t u1 -N 30 "$f"))
    offset=$((b[10] | b[11] << 8 | b[12] << 16 | b[13] << 24))
    width=$((b[18] | b[19] << 8 | b[20] << 16 | b[21] << 24))
    height=$((b[22] | b[23] << 8 | b[24] << 16 | b[25] << 24))
    bpp=$((b[28] | b[29] << 8))
    [ "$width" = 256 ] && [ "$height" = 224 ] && [ "$bpp" = 24 ] ||
        fail "$f is not a 256x224 bottom-up 24-bit BMP (${width}x${height}, ${bpp} bits)"
    if [ "$PICTURE_SCALE" = 1 ]; then
        read -r h _ < <(tail -c +$((offset + 1)) "$f" | head -c "$PICTURE_BYTES" | md5sum)
        echo "$h"
    else
        convert "$f" -sample "$((PICTURE_SCALE * 100))%" -flip bgr:- | md5sum | cut -d' ' -f1
    fi
}

# replay_pictures REPLAY ASSETS MOVIE DIR FRAME...: the replay's snapshots after each of the frames
# for the movie text, each different picture once, as BMP files in DIR (made anew).
replay_pictures() {
    local replay=$1 assets=$2 movie=$3 dir=$4; shift 4
    local args=() n h
    rm -rf "$dir" && mkdir -p "$dir/all"
    for n in "$@"; do args+=(--snapshot "$n:$dir/all/$n.bmp"); done
    printf '%s\n' "$movie" | "$replay" --assets "$assets" "${args[@]}" - >/dev/null ||
        fail "kelvane-replay failed"
    for n in "$@"; do
        h=$(PICTURE_SCALE=1 bmp_picture_hash "$dir/all/$n.bmp")
        [ -f "$dir/$h.bmp" ] || mv "$dir/all/$n.bmp" "$dir/$h.bmp"
    done
    rm -rf "$dir/all"
}

# pictures_hashes DIR: the hashes of the pictures in DIR at PICTURE_SCALE, one a line, sorted.
pictures_hashes() {
    local f
    for f in "$1"/*.bmp; do bmp_picture_hash "$f"; done | sort -u
}

# replay_hashes REPLAY ASSETS MOVIE FRAME...: hashes (one a line, sorted, unique) of the
# replay's snapshots after each of the frames for the movie text, at PICTURE_SCALE.
replay_hashes() {
    local replay=$1 assets=$2 movie=$3; shift 3
    replay_pictures "$replay" "$assets" "$movie" "$E2E_TMP/snap" "$@"
    pictures_hashes "$E2E_TMP/snap"
    rm -rf "$E2E_TMP/snap"
}

# wait_picture WID HASHFILE SECONDS: waits until the window shows one of the pictures listed in
# HASHFILE; prints the matching hash.
wait_picture() {
    local wid=$1 hashes=$2 seconds=$3 h i
    for i in $(seq $((seconds * 5))); do
        h=$(window_picture_hash "$wid" || true)
        if [ -n "$h" ] && grep -qx "$h" "$hashes"; then echo "$h"; return 0; fi
        sleep 0.2
    done
    import -window "$wid" "$E2E_TMP/last-window.png" 2>/dev/null || true
    [ -n "${E2E_KEEP_DIR:-}" ] && cp "$E2E_TMP/last-window.png" "$E2E_KEEP_DIR/" 2>/dev/null
    return 1
}

# still_pictures REPLAY DATA_DIR: the pictures of the still stretch into $E2E_TMP/still.txt (as
# replay_hashes gives them): the hero has landed and stands, and his standing animation (open
# eyes, then a short blink) repeats every 191 frames, so one whole cycle is sampled.
still_pictures() {
    replay_hashes "$1" "$2" ".*600" $(seq 150 345) >"$E2E_TMP/still.txt"
}

# start_game LOG COMMAND...: starts the game from $E2E_TMP/cwd, a directory of its own (so it
# must find its data next to itself, and recordings are named relative to it), its output in LOG;
# sets GAME to its process id and W to its window, once one captioned Kelvane is shown. A start-up
# error goes to LOG, not to a message box (KELVANE_NO_MESSAGE_BOX), and a game that ends or shows
# no window fails at once with what it said and what the screen holds.
start_game() {
    local log=$1 i w status; shift
    mkdir -p "$E2E_TMP/cwd"
    (cd "$E2E_TMP/cwd" && KELVANE_NO_MESSAGE_BOX=1 exec "$@") >"$log" 2>&1 &
    GAME=$!
    E2E_PIDS+=("$GAME")
    for i in $(seq 600); do
        w=$(xdotool search --onlyvisible --name '^Kelvane$' 2>/dev/null | head -n 1 || true)
        [ -n "$w" ] && { W=$w; return 0; }
        if ! kill -0 "$GAME" 2>/dev/null; then
            status=0
            wait "$GAME" || status=$?
            cat "$log" >&2
            fail "the game ended with status $status before its window was shown ($*)"
        fi
        sleep 0.1
    done
    cat "$log" >&2
    screen_report >&2
    fail "no window captioned Kelvane after 60 s, the game still running ($*)"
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
    local pid=$1 seconds=$2 i
    EXIT_STATUS=""
    for i in $(seq $((seconds * 20))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            EXIT_STATUS=0
            wait "$pid" || EXIT_STATUS=$?
            return 0
        fi
        sleep 0.05
    done
    return 1
}
