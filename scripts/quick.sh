#!/usr/bin/env bash
# The quick loop: builds what the unit tests need in build-quick/ (the rooms, the tools, the data
# files and the test executable; no game window, benchmarks or cross builds) and runs them:
#   scripts/quick.sh [ctest args...]     e.g. scripts/quick.sh -R Session
# A rebuild after a change to one file and the whole run take well under a minute. It installs
# nothing: run ./run.sh or ./test.sh once first. BUILD_DIR=DIR builds elsewhere.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
BUILD_DIR=${BUILD_DIR:-$ROOT/build-quick}

[ -f "$BUILD_DIR/CMakeCache.txt" ] ||
    configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON -DKELVANE_SDL=OFF -DKELVANE_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$JOBS" --target kelvane_tests
ctest --test-dir "$BUILD_DIR" -L unit -j "$JOBS" --output-on-failure "$@"
