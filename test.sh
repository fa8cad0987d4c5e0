#!/usr/bin/env bash
# Sets up a fresh Debian machine (installs what is missing), builds everything and runs every test:
# the normal build, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, short
# fuzzing runs, the Windows build with its end-to-end check under wine, the web build in headless
# Chromium, and the release packages (scripts/package.sh), each unpacked and run.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

source "$ROOT/scripts/packages.sh" # PACKAGES and install_packages

build() { # build DIR [cmake args...]
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" -j "$JOBS"
}

install_packages

# The Windows executable, cross-built with MinGW-w64; the main build's tests run it under wine.
WIN_ARGS=()
if [ -x src/platform/win32/build.sh ]; then
    echo "== Windows build"
    src/platform/win32/build.sh "$ROOT/build-win"
    WIN_ARGS=(-DKELVANE_WIN_EXE="$ROOT/build-win/bin/kelvane.exe")
fi

# The web folder, built with emscripten; the main build's tests play it in headless Chromium,
# driven over its DevTools protocol by Node.js alone (tests/web/cdp.mjs).
echo "== web build"
src/platform/web/build.sh "$ROOT/build-web"
WEB_ARGS=(-DKELVANE_WEB_DIR="$ROOT/build-web/bin")

echo "== build"
build build -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON -DKELVANE_DIST_DIR="$ROOT/dist" "${WIN_ARGS[@]}" \
    "${WEB_ARGS[@]}"

# The release packages, made as a release is; the tests below unpack and run them.
scripts/package.sh

echo "== test"
(cd build && ctest --output-on-failure -j "$JOBS")

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_WERROR=ON -DKELVANE_SANITIZE=ON \
    -DKELVANE_BENCH=OFF -DKELVANE_SDL=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$JOBS" -LE window)

if [ -x fuzz/run.sh ]; then
    echo "== fuzzing, ${FUZZ_SECONDS}s a target"
    build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKELVANE_FUZZ=ON \
        -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF -DKELVANE_SDL=OFF
    fuzz/run.sh "$ROOT/build-fuzz" "$FUZZ_SECONDS"
fi

echo "== all tests passed"
