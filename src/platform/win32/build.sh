#!/usr/bin/env bash
# Cross-builds the Windows game, kelvane.exe, with MinGW-w64 and puts the four data files next to
# it:  src/platform/win32/build.sh [BUILD_DIR]   (default: build-win at the project's root)
# The data files come from a small native build in BUILD_DIR/host (scripts/host_data.sh), so this
# script needs no other build to have run first.
# The result: BUILD_DIR/bin/kelvane.exe, statically linked, with vantor.bmp, buster.bmp,
# zorvel.bmp and zorvel002.dat beside it. Extra arguments go to the cross build's cmake.
# Installs what is missing (Debian), MinGW-w64 included.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
source "$ROOT/scripts/packages.sh"
install_packages "${GAME_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
BUILD_DIR=${1:-$ROOT/build-win}
[ $# -gt 0 ] && shift
mkdir -p "$BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
source "$ROOT/scripts/host_data.sh"

configure() { # configure DIR LOG [cmake args...]
    local dir=$1 log=$2; shift 2
    cmake -S "$ROOT" -B "$dir" "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

build_host_data "$BUILD_DIR"

echo "-- kelvane.exe (MinGW-w64 cross build in $BUILD_DIR)"
configure "$BUILD_DIR" "$BUILD_DIR/configure.log" -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" "$@"
cmake --build "$BUILD_DIR" -j "$JOBS" --target kelvane

copy_host_data "$BUILD_DIR"
echo "-- $BUILD_DIR/bin/kelvane.exe and its data files are ready"
