#!/usr/bin/env bash
# Builds the game for browsers with emscripten into one static folder, BUILD_DIR/bin, that any
# static file server can serve:  src/platform/web/build.sh [BUILD_DIR]   (default: build-web at
# the project's root). The folder holds index.html, page.js, kelvane.js, kelvane.wasm and the
# four data files vantor.bmp, buster.bmp, zorvel.bmp and zorvel002.dat.
# The data files come from a small native build in BUILD_DIR/host (scripts/host_data.sh), so this
# script needs no other build to have run first.
# Extra arguments go to the web build's cmake. Installs what is missing (Debian), emscripten
# included.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
source "$ROOT/scripts/packages.sh"
install_packages "${GAME_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
BUILD_DIR=${1:-$ROOT/build-web}
[ $# -gt 0 ] && shift
mkdir -p "$BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
source "$ROOT/scripts/host_data.sh"
# Debian's emscripten finds its JavaScript parser (node-acorn) through NODE_PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

configure() { # configure DIR LOG [cmake args...]
    local dir=$1 log=$2; shift 2
    "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

build_host_data "$BUILD_DIR"

echo "-- kelvane.js and kelvane.wasm (emscripten build in $BUILD_DIR)"
configure "$BUILD_DIR" "$BUILD_DIR/configure.log" emcmake cmake -S "$ROOT" -B "$BUILD_DIR" \
    -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON "$@"
cmake --build "$BUILD_DIR" -j "$JOBS" --target kelvane

copy_host_data "$BUILD_DIR"
echo "-- $BUILD_DIR/bin is the game's web folder: serve it with any static file server"
