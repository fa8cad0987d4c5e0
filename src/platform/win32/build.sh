#!/usr/bin/env bash
# Cross-builds the Windows game, kelvane.exe, with MinGW-w64 and puts the four data files next to
# it:  src/platform/win32/build.sh [BUILD_DIR]   (default: build-win at the project's root)
# The data files come from the asset builder, a host tool: a small native build in BUILD_DIR/host
# (data and tools only) makes them, so this script needs no other build to have run first.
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
DATA_FILES=(vantor.bmp buster.bmp zorvel.bmp zorvel002.dat)

configure() { # configure DIR LOG [cmake args...]
    local dir=$1 log=$2; shift 2
    cmake -S "$ROOT" -B "$dir" "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

echo "-- data files (host build in $BUILD_DIR/host)"
configure "$BUILD_DIR/host" "$BUILD_DIR/host.configure.log" -DCMAKE_BUILD_TYPE=Release \
    -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF -DKELVANE_SDL=OFF -DKELVANE_FUZZ=OFF
cmake --build "$BUILD_DIR/host" -j "$JOBS"

echo "-- kelvane.exe (MinGW-w64 cross build in $BUILD_DIR)"
configure "$BUILD_DIR" "$BUILD_DIR/configure.log" -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" "$@"
cmake --build "$BUILD_DIR" -j "$JOBS" --target kelvane

for f in "${DATA_FILES[@]}"; do
    if [ ! -f "$BUILD_DIR/host/bin/$f" ]; then
        echo "build.sh: the host build made no $f" >&2
        exit 1
    fi
    cp -f "$BUILD_DIR/host/bin/$f" "$BUILD_DIR/bin/$f"
done
echo "-- $BUILD_DIR/bin/kelvane.exe and its data files are ready"
