#!/usr/bin/env bash
# Every executable we ship answers --help with its usage on the standard output stream and
# --version with "NAME VERSION", both with exit status 0, and an unknown option with a usage error
# on the standard error stream and exit status 2; alone in a folder (no data files) and with no
# display.
# A PROGRAM ending in .exe runs under wine (which wants a display: a private Xvfb); its NAME is
# the file's name without .exe. Started with no console, it shows --version in a message box,
# closed with CLOSE_TOOL (needed only with an .exe).
#   cli.sh VERSION [--close CLOSE_TOOL] PROGRAM...
source "$(dirname "$0")/lib.sh"
VERSION=$1
shift
CLOSE=""
if [ "${1:-}" = --close ]; then
    CLOSE=$(realpath "$2")
    shift 2
fi

for program in "$@"; do
    file=$(basename "$program")
    name=${file%.exe}
    dir="$E2E_TMP/$name"
    mkdir -p "$dir"
    cp "$program" "$dir/"
    run=(env -u DISPLAY -u WAYLAND_DISPLAY "$dir/$file")
    if [[ $file == *.exe ]]; then
        if [ -z "${WINE:-}" ]; then
            source "$(dirname "$0")/wine.sh"
            start_xvfb
            wine_setup
        fi
        run=("$WINE" "$dir/$file")
    fi
    for option in --help --version; do
        status=0
        (cd "$E2E_TMP" && timeout 60 "${run[@]}" "$option") \
            >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
        [ "$status" = 0 ] || { cat "$dir/err.txt" >&2; fail "$name $option: exit status $status, not 0"; }
        # (wine writes its own notes to the error stream)
        [[ $file == *.exe ]] || [ ! -s "$dir/err.txt" ] ||
            { cat "$dir/err.txt" >&2; fail "$name $option wrote to the standard error stream"; }
        if [ "$option" = --help ]; then
            head -n 1 "$dir/out.txt" | tr -d '\r' | grep -q "^usage: $name " ||
                { cat "$dir/out.txt" >&2; fail "$name --help does not start with \"usage: $name\""; }
        else
            [ "$(tr -d '\r' <"$dir/out.txt")" = "$name $VERSION" ] ||
                fail "$name --version printed \"$(cat "$dir/out.txt")\", not \"$name $VERSION\""
        fi
    done
    status=0
    (cd "$E2E_TMP" && timeout 60 "${run[@]}" --no-such-option) >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
    [ "$status" = 2 ] || { cat "$dir/err.txt" >&2; fail "$name --no-such-option: exit status $status, not 2"; }
    [ ! -s "$dir/out.txt" ] || fail "$name --no-such-option wrote to the standard output stream"
    grep -q "usage: $name" "$dir/err.txt" || { cat "$dir/err.txt" >&2; fail "$name --no-such-option: no usage on stderr"; }
    if [[ $file == *.exe ]]; then
        [ -n "$CLOSE" ] || fail "cli.sh needs --close CLOSE_TOOL for $file"
        # Started with no console to write to (from Explorer, say): the reply in a message box.
        (cd "$E2E_TMP" && exec "${run[@]}" --version) 1>&- 2>/dev/null &
        pid=$!
        box=$(wait_message_box Kelvane 60) || fail "$name --version with no console: no message box captioned Kelvane"
        "$CLOSE" "$box" || fail "could not close the message box"
        wait_exit "$pid" 20 || fail "$name --version still runs after its message box was closed"
        [ "$EXIT_STATUS" = 0 ] || fail "$name --version with no console: exit status $EXIT_STATUS, not 0"
        echo "$name: with no console, --version in a message box"
    fi
    echo "$name: --help prints its usage, --version \"$name $VERSION\", an unknown option is a usage error"
done
echo "PASS"
