#!/usr/bin/env bash
# A movie that would replay for hours: kelvane-replay shows its progress while its error stream is
# a terminal (and nothing when it is not), and Ctrl+C (SIGINT) ends it with exit status 130, the
# trace holding every frame up to the one it names, whole.
#   replay_long.sh KELVANE_REPLAY
source "$(dirname "$0")/lib.sh"
REPLAY=$(realpath "$1")
printf '# a movie of a million million frames\nR*1000000000000\n' >"$E2E_TMP/long.movie"

# wait_then_interrupt NAME FILE PATTERN: waits until FILE shows the replay is under way (its progress, or trace rows),
# then sends SIGINT to the replay writing NAME.csv.
wait_then_interrupt() {
    local what=$1 file=$2 pattern=$3 pid
    for _ in $(seq 600); do
        grep -q -- "$pattern" "$file" 2>/dev/null && break
        sleep 0.05
    done
    grep -q -- "$pattern" "$file" || fail "$what: nothing like \"$pattern\" in $file within 30 s"
    pid=$(pgrep -f -- "^$REPLAY --trace $E2E_TMP/$what.csv") || fail "$what: the replay is not running"
    kill -INT $pid
}

# On a terminal (script gives the replay one): the progress line, then Ctrl+C.
(cd "$E2E_TMP" && script -qfec "$REPLAY --trace $E2E_TMP/tty.csv long.movie" "$E2E_TMP/tty.txt" >/dev/null 2>&1) &
shell=$!
wait_then_interrupt tty "$E2E_TMP/tty.txt" "kelvane-replay: frame "
wait "$shell" || true
grep -q "frame [0-9]* of 1000000000000 (0%), [0-9]* frames a second" "$E2E_TMP/tty.txt" ||
    fail "no progress line on the terminal: $(tr '\r' '\n' <"$E2E_TMP/tty.txt" | tail -3)"
grep -q "stopped after frame [0-9]* of 1000000000000" "$E2E_TMP/tty.txt" || fail "Ctrl+C on a terminal: no word of the stop"

# Not a terminal: no progress, and the trace as far as it went, whole.
(cd "$E2E_TMP" && exec "$REPLAY" --trace "$E2E_TMP/file.csv" long.movie) 2>"$E2E_TMP/err.txt" &
pid=$!
wait_then_interrupt file "$E2E_TMP/file.csv" "^100,"
wait "$pid" && status=0 || status=$?
[ "$status" = 130 ] || fail "after SIGINT the exit status is $status, not 130: $(cat "$E2E_TMP/err.txt")"
line=$(cat "$E2E_TMP/err.txt")
[[ $line =~ ^kelvane-replay:\ stopped\ after\ frame\ ([0-9]+)\ of\ 1000000000000,\ the\ trace\ holding\ every\ frame\ up\ to\ it$ ]] ||
    fail "the error stream holds more than the stop, or no word of it: $(cat -A "$E2E_TMP/err.txt" | head -3)"
last=${BASH_REMATCH[1]}
rows=$(($(wc -l <"$E2E_TMP/file.csv") - 1))
[ "$rows" = "$last" ] || fail "the trace holds $rows frames, the replay stopped after $last"
[ -z "$(tail -c 1 "$E2E_TMP/file.csv")" ] || fail "the trace's last row is cut short"
tail -n 1 "$E2E_TMP/file.csv" | grep -q "^$last," || fail "the trace's last row is not frame $last"
echo "progress on a terminal only; Ctrl+C after frame $last left a whole trace of $rows frames"
echo "PASS"
