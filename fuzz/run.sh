#!/usr/bin/env bash
# Runs each fuzz target for SECONDS seconds, starting from a scratch copy of its seed corpus in
# fuzz/corpus/ (the committed corpus is never written). Fails if any target finds a crash, a leak,
# a timeout or an out-of-memory input; the offending inputs are kept in BUILD_DIR/fuzz-findings/.
# JOBS targets run at once (default: the number of processors), each a single process on a
# processor of its own, so each gets the same SECONDS of one processor as when run alone; their
# reports are shown in the order below.
#   usage: fuzz/run.sh BUILD_DIR SECONDS [JOBS]
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [JOBS]" >&2
    exit 2
fi
BUILD=$(cd "$1" && pwd)
FUZZ_TIME=$2
FUZZ_JOBS=${3:-$(nproc 2>/dev/null || echo 1)}
HERE=$(cd "$(dirname "$0")" && pwd)
TARGETS=(bmp map tiled_json tmx editor)
# The longest input each target is given. The Tiled readers' holds the largest stage, 16384 tiles,
# as Tiled writes it: in CSV about 45 KB, 180 KB with every gid ten digits long (256 KiB);
# in XML a <tile gid="..."/> line a cell, about 330 KB (384 KiB). They take -len_control=0 so that
# inputs may grow that long from the start: libFuzzer's length control otherwise keeps a target's
# inputs short for minutes (the JSON one never passed 2 KB in 30 s). The largest a stage file may
# be, 4 MiB, would only make each run slower. The stage maker's is a few hundred operations.
declare -A MAX_LEN=([bmp]=8192 [map]=8192 [tiled_json]=262144 [tmx]=393216 [editor]=2048)
declare -A LEN_CONTROL=([tiled_json]=-len_control=0 [tmx]=-len_control=0)

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-fuzz.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# fuzz_one TARGET: runs one target in its scratch folder; its report goes to the standard output,
# and on a finding the inputs are kept and the status is not 0.
fuzz_one() {
    local t=$1 exe="$BUILD/bin/$1_fuzz" work="$SCRATCH/$1"
    echo "== fuzzing ${t}_fuzz for ${FUZZ_TIME}s ($(ls "$work/corpus" | wc -l) seeds)"
    # The processor time it had is shown too: SECONDS and its start-up when it had a processor
    # to itself, less when it shared one.
    local TIMEFORMAT="processor time: %U s user, %S s system"
    if { time ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$exe" -max_total_time="$FUZZ_TIME" -rss_limit_mb=2048 -timeout=25 -max_len="${MAX_LEN[$t]}" \
            ${LEN_CONTROL[$t]:-} -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
            >"$work/log" 2>&1; } 2>"$work/time"; then
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+[[:space:]]+DONE)' "$work/log" || true
        cat "$work/time"
        echo "corpus: $(ls "$work/corpus" | wc -l) inputs, the largest" \
            "$(find "$work/corpus" -type f -printf '%s\n' | sort -n | tail -n 1) bytes (-max_len=${MAX_LEN[$t]})"
    else
        echo "!! ${t}_fuzz found a failing input:"
        grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$work/log" | tail -n 60
        mkdir -p "$BUILD/fuzz-findings/$t"
        cp "$work/artifacts/"* "$BUILD/fuzz-findings/$t/" 2>/dev/null || true
        echo "!! inputs kept in $BUILD/fuzz-findings/$t (replay: $exe FILE)"
        return 1
    fi
}

for t in "${TARGETS[@]}"; do
    exe="$BUILD/bin/${t}_fuzz"
    if [ ! -x "$exe" ]; then
        echo "fuzz/run.sh: $exe is missing (configure with -DKELVANE_FUZZ=ON and build)" >&2
        exit 1
    fi
    mkdir -p "$SCRATCH/$t/corpus" "$SCRATCH/$t/artifacts"
    cp "$HERE/corpus/$t/"* "$SCRATCH/$t/corpus/"
done

# At most FUZZ_JOBS at once; a finished target's place goes to the next one.
declare -A PID_OF=()
running=0
for t in "${TARGETS[@]}"; do
    if [ "$running" -ge "$FUZZ_JOBS" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$t" >"$SCRATCH/$t/report" 2>&1 &
    PID_OF[$t]=$!
    running=$((running + 1))
done
failed=()
for t in "${TARGETS[@]}"; do
    if wait "${PID_OF[$t]}"; then
        cat "$SCRATCH/$t/report"
    else
        cat "$SCRATCH/$t/report" >&2
        failed+=("$t")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzzing failed for: ${failed[*]}" >&2
    exit 1
fi
echo "== fuzzing found nothing"
