#!/usr/bin/env bash
# Start-up with one data file missing, for each of them (assets/data-files.txt): the game exits
# with status 1 and names the missing file; it never shows its window. With no display at all the Linux game says
# so and exits with status 1.
#   missing_data.sh sdl BIN_DIR CLOSE_TOOL
#   missing_data.sh wine KELVANE_EXE CLOSE_TOOL
# For each file the message goes to the standard error stream (KELVANE_NO_MESSAGE_BOX=1: nobody is
# there to click a message box away); one more run shows the message box as a player sees it, and
# closing the box ends the game.
source "$(dirname "$0")/lib.sh"
KIND=$1
if [ "$KIND" = sdl ]; then
    SRC=$(cd "$2" && pwd)
    EXE=kelvane
else
    SRC=$(cd "$(dirname "$2")" && pwd)
    EXE=$(basename "$2")
    source "$(dirname "$0")/wine.sh"
fi
CLOSE=$(realpath "$3")

start_xvfb
[ "$KIND" = wine ] && wine_setup

case_no=0
for missing in "${DATA_FILES[@]}"; do
    case_no=$((case_no + 1))
    dir="$E2E_TMP/game$case_no"
    mkdir -p "$dir"
    cp "$SRC/$EXE" "$dir/"
    for f in "${DATA_FILES[@]}"; do [ "$f" = "$missing" ] || cp "$SRC/$f" "$dir/"; done
    status=0
    if [ "$KIND" = sdl ]; then
        KELVANE_NO_MESSAGE_BOX=1 timeout 20 "$dir/$EXE" >"$dir/out.txt" 2>&1 || status=$?
    else
        KELVANE_NO_MESSAGE_BOX=1 timeout 60 "$WINE" "$dir/$EXE" >"$dir/out.txt" 2>&1 || status=$?
    fi
    [ "$status" = 1 ] || { cat "$dir/out.txt" >&2; fail "without $missing: exit status $status, not 1"; }
    grep -qF "$missing" "$dir/out.txt" || { cat "$dir/out.txt" >&2; fail "without $missing: the message does not name it"; }
    if xdotool search --name '^Kelvane$' >/dev/null 2>&1; then fail "without $missing: a window was left open"; fi
    echo "without $missing: $(grep -F "$missing" "$dir/out.txt" | head -n 1)"
done

# As a player starts it: the error in a message box captioned Kelvane; closing the box ends it.
last=${DATA_FILES[-1]}
dir="$E2E_TMP/game$case_no" # the one without the last data file
if [ "$KIND" = sdl ]; then
    (cd "$E2E_TMP" && exec "$dir/$EXE") >"$dir/box.txt" 2>&1 &
else
    (cd "$E2E_TMP" && exec "$WINE" "$dir/$EXE") >"$dir/box.txt" 2>&1 &
fi
GAME=$!
E2E_PIDS+=("$GAME")
box=$(wait_message_box Kelvane 60) || { cat "$dir/box.txt" >&2; fail "no message box captioned Kelvane"; }
echo "message box: window $box, $(window_size "$box")"
"$CLOSE" "$box"
wait_exit "$GAME" 20 || fail "the game still runs after its message box was closed"
[ "$EXIT_STATUS" = 1 ] || fail "exit status $EXIT_STATUS after the message box, not 1"
if [ "$KIND" = sdl ]; then
    grep -qF "$last" "$dir/box.txt" || fail "the error was not also written to the standard error stream"
fi

if [ "$KIND" = sdl ]; then
    # Started from a terminal deep in folders: the message, long with the path, wraps to fit a
    # 1024 x 768 screen; and Ctrl+C (SIGINT) or SIGTERM ends the game while its box is shown.
    deep="$E2E_TMP/$(printf 'a-folder-with-a-rather-long-name-%s/' 1 2 3 4 5 6)game"
    mkdir -p "$deep"
    cp "$dir"/* "$deep/"
    for signal in INT TERM; do
        (cd "$E2E_TMP" && exec "$deep/$EXE") >"$deep/box.txt" 2>&1 &
        GAME=$!
        E2E_PIDS+=("$GAME")
        box=$(wait_message_box Kelvane 60) || { cat "$deep/box.txt" >&2; fail "deep in folders: no message box"; }
        size=$(window_size "$box")
        [ "${size%x*}" -le 1024 ] || fail "the message box for a long message is $size, wider than a 1024 x 768 screen"
        kill -"$signal" "$GAME"
        wait_exit "$GAME" 10 || fail "SIG$signal did not end the game while its message box showed"
        for _ in $(seq 200); do xwininfo -id "$box" >/dev/null 2>&1 || break; sleep 0.05; done
        xwininfo -id "$box" >/dev/null 2>&1 && fail "after SIG$signal the game's message box is still on the screen"
        echo "a long message: a box of $size; SIG$signal ended the game (status $EXIT_STATUS) and its box"
    done

    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$SRC/$EXE" >"$E2E_TMP/nodisplay.txt" 2>&1 || status=$?
    [ "$status" = 1 ] || { cat "$E2E_TMP/nodisplay.txt" >&2; fail "with no display: exit status $status, not 1"; }
    grep -qi "no display" "$E2E_TMP/nodisplay.txt" || { cat "$E2E_TMP/nodisplay.txt" >&2; fail "with no display: no clear message"; }
    echo "no display: $(grep -i 'no display' "$E2E_TMP/nodisplay.txt")"
fi
echo "PASS"
