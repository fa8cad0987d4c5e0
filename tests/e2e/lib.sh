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

# wait_window CAPTION SECONDS: prints the id of the visible window with exactly that caption.
wait_window() {
    local caption=$1 seconds=$2 w="" i
    for i in $(seq $((seconds * 10))); do
        w=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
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

# window_picture_hash WID [GEOMETRY]: hash of the window's pixels in the 256x224 picture at its
# top-left corner, as bottom-up blue-green-red rows (the pixel layout of a 24-bit BMP).
window_picture_hash() {
    local png="$E2E_TMP/window.png"
    import -window "$1" "$png" 2>/dev/null || return 1
    convert "$png" -crop 256x224+0+0 +repage -flip bgr:- | md5sum | cut -d' ' -f1
}

# bmp_picture_hash FILE: the same hash for a 256x224 24-bit bottom-up BMP snapshot.
bmp_picture_hash() {
    local f=$1 offset width height bpp
    offset=$(od -An -t u4 -j 10 -N 4 "$f" | tr -d ' ')
    width=$(od -An -t d4 -j 18 -N 4 "$f" | tr -d ' ')
    height=$(od -An -t d4 -j 22 -N 4 "$f" | tr -d ' ')
    bpp=$(od -An -t u2 -j 28 -N 2 "$f" | tr -d ' ')
    [ "$width" = 256 ] && [ "$height" = 224 ] && [ "$bpp" = 24 ] ||
        fail "$f is not a 256x224 bottom-up 24-bit BMP (${width}x${height}, ${bpp} bits)"
    tail -c +$((offset + 1)) "$f" | head -c "$PICTURE_BYTES" | md5sum | cut -d' ' -f1
}

# replay_hashes REPLAY ASSETS MOVIE FRAME...: hashes (one a line, sorted, unique) of the
# replay's snapshots after each of the frames for the movie text.
replay_hashes() {
    local replay=$1 assets=$2 movie=$3; shift 3
    local dir="$E2E_TMP/snap" args=() n
    rm -rf "$dir" && mkdir -p "$dir"
    for n in "$@"; do args+=(--snapshot "$n:$dir/$n.bmp"); done
    printf '%s\n' "$movie" | "$replay" --assets "$assets" "${args[@]}" - >/dev/null ||
        fail "kelvane-replay failed"
    for n in "$@"; do bmp_picture_hash "$dir/$n.bmp"; done | sort -u
    rm -rf "$dir"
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
