#!/usr/bin/env bash
# Sets up a fresh Debian machine (installs what is missing), checks the C++ files' formatting,
# builds everything and runs every test: the normal build, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, short
# fuzzing runs, the Windows build with its end-to-end check under wine, the web build in headless
# Chromium, and the release packages (scripts/package.sh), each unpacked and run.
# The main build first, then the Windows and web builds side by side, each on every processor;
# then two lanes run side by side, each writing its log to build-logs/LANE.log, shown when the
# lane ends: the main build's tests (most of their time is spent waiting on windows and browsers),
# and the sanitizer build (clang, with the fuzz targets), its tests and the fuzzing runs (as many
# targets at once as there are jobs). Each step's time is printed at the end.
#   JOBS=N          parallel jobs of a build (default: the number of processors)
#   FUZZ_SECONDS=S  how long each fuzz target runs (default 30)
set -euo pipefail
source "$(dirname "$0")/scripts/lib.sh"
cd "$ROOT"
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
LOGS=$ROOT/build-logs
rm -rf "$LOGS"
mkdir -p "$LOGS"

TIMES=()
START=$SECONDS
# The times of the steps so far, whether every step passed or one failed.
show_times() {
    echo "== times"
    printf '   %s\n' "${TIMES[@]}" "$(printf '%-34s %4d s' "in all" $((SECONDS - START)))"
}
trap show_times EXIT
# step NAME COMMAND...: runs COMMAND in the foreground and notes its time.
step() {
    local name=$1 start=$SECONDS; shift
    echo "== $name"
    "$@"
    TIMES+=("$(printf '%-34s %4d s' "$name" $((SECONDS - start)))")
}

# Lanes: lane NAME COMMAND... starts COMMAND in the background, its output in build-logs/NAME.log;
# wait_lanes waits for all of them, shows each one's log as it ends, and fails if any failed.
LANE_PIDS=() LANE_NAMES=() LANE_STARTS=()
lane() {
    local name=$1; shift
    echo "== $name (started; its log: build-logs/$name.log)"
    ("$@") >"$LOGS/$name.log" 2>&1 &
    LANE_PIDS+=($!) LANE_NAMES+=("$name") LANE_STARTS+=($SECONDS)
}
wait_lanes() {
    local failed=() running=("${LANE_PIDS[@]}") i pid status
    while [ ${#running[@]} -gt 0 ]; do
        wait -n -p pid "${running[@]}" && status=0 || status=$?
        local still=() p # only the lanes not yet reaped may be waited for
        for p in "${running[@]}"; do [ "$p" = "$pid" ] || still+=("$p"); done
        running=("${still[@]}")
        for i in "${!LANE_PIDS[@]}"; do
            [ "${LANE_PIDS[$i]}" = "$pid" ] || continue
            echo "== ${LANE_NAMES[$i]}: $([ "$status" = 0 ] && echo passed || echo "FAILED (status $status)")"
            cat "$LOGS/${LANE_NAMES[$i]}.log"
            TIMES+=("$(printf '%-34s %4d s' "${LANE_NAMES[$i]}" $((SECONDS - LANE_STARTS[i])))")
            [ "$status" = 0 ] || failed+=("${LANE_NAMES[$i]}")
        done
    done
    LANE_PIDS=() LANE_NAMES=() LANE_STARTS=()
    if [ ${#failed[@]} -ne 0 ]; then
        echo "== failed: ${failed[*]}" >&2
        return 1
    fi
}

step "installing what is missing" install_packages
# The house style first: a file out of it fails at once (scripts/format.sh formats it).
step "format check" scripts/format.sh --check

# The main build first: the cross builds take its data files (DATA_FROM), so none of them builds
# the asset builder again. Its tests find the other platforms' programs where they will be.
step "build" build build -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON -DKELVANE_DIST_DIR="$ROOT/dist" \
    -DKELVANE_WIN_EXE="$ROOT/build-win/bin/kelvane.exe" -DKELVANE_WEB_DIR="$ROOT/build-web/bin"
export DATA_FROM=$ROOT/build/bin
# The Windows executable, cross-built with MinGW-w64 (the main build's tests run it under wine),
# and the web folder, built with emscripten (they play it in headless Chromium, driven over its
# DevTools protocol by Node.js alone, tests/web/cdp.mjs), side by side: each has stretches on one
# processor or none (fetching pugixml's source, configuring, emscripten's linking) that the other
# fills.
lane windows-build scripts/cross-build.sh windows "$ROOT/build-win"
lane web-build scripts/cross-build.sh web "$ROOT/build-web"
wait_lanes
# The release packages, made as a release is (the Linux one from the build above); the tests
# unpack and run them.
step "release packages" env PACKAGE_LINUX_FROM="$ROOT/build" scripts/package.sh

main_tests() { cd build && ctest --output-on-failure -j "$JOBS"; }
# One clang build serves both: every library, tool and test under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets over instrumented copies of the decoders.
# (Two builds, the sanitizers' with GCC, took more than twice the processor time.) The suite's
# code is built with -O1 and line tables only, enough for the sanitizers' reports with file and
# line, and some 12% less compiling than -O2 -g; the fuzz targets keep -O2 (fuzz/CMakeLists.txt).
# Then the suite, then the fuzzing, JOBS targets at once, each on a processor of its own: run
# beside the suite, the fuzzers would share the processors with it.
sanitizers_and_fuzzing() {
    build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DCMAKE_CXX_COMPILER=clang++ \
        -DKELVANE_WERROR=ON -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DKELVANE_BENCH=OFF -DKELVANE_SDL=OFF
    local status=0
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j "$JOBS" -LE window) || status=1
    fuzz/run.sh "$ROOT/build-asan" "$FUZZ_SECONDS" "$JOBS" || { echo "== fuzzing FAILED"; status=1; }
    return "$status"
}
lane tests main_tests
lane sanitizers-and-fuzzing sanitizers_and_fuzzing
wait_lanes
echo "== all tests passed"
