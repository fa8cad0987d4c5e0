#!/usr/bin/env bash
# Cross-builds the game for another platform into one folder, BUILD_DIR/bin, with the data files
# beside it:
#   scripts/cross-build.sh windows [BUILD_DIR] [cmake args...]   (default BUILD_DIR: build-win)
#     kelvane.exe, statically linked, with MinGW-w64, and the stages we ship in BUILD_DIR/bin/stages
#   scripts/cross-build.sh web [BUILD_DIR] [cmake args...]       (default BUILD_DIR: build-web)
#     index.html and the page's scripts, kelvane.js and kelvane-pack.js (kelvane.wasm, and the data
#     files again for a page opened from the disk), with emscripten: a folder any static file server
#     can serve, that plays from the disk too
# The data files come from a small native build in BUILD_DIR/host (the asset builder is a host
# tool), so no other build needs to have run first. Extra arguments go to the cross build's cmake.
# Installs what is missing (Debian), the cross compiler included.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

usage() { sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; }
case ${1:-} in
    windows) PACKAGES_NEEDED=("${WINDOWS_PACKAGES[@]}"); DEFAULT_DIR=build-win ;;
    web) PACKAGES_NEEDED=("${WEB_PACKAGES[@]}"); DEFAULT_DIR=build-web ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
esac
TARGET=$1; shift
BUILD_DIR=${1:-$ROOT/$DEFAULT_DIR}
[ $# -gt 0 ] && shift
install_packages "${GAME_PACKAGES[@]}" "${PACKAGES_NEEDED[@]}"
mkdir -p "$BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)

echo "-- data files (host build in $BUILD_DIR/host)"
configure "$BUILD_DIR/host" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF \
    -DKELVANE_SDL=OFF -DKELVANE_FUZZ=OFF
cmake --build "$BUILD_DIR/host" -j "$JOBS" --target kelvane_data

case $TARGET in
    windows)
        echo "-- kelvane.exe (MinGW-w64 cross build in $BUILD_DIR)"
        configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON \
            -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" "$@"
        ;;
    web)
        echo "-- kelvane.js and kelvane-pack.js (emscripten build in $BUILD_DIR)"
        # Debian's emscripten finds its JavaScript parser (node-acorn) through NODE_PATH.
        export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
        CONFIGURE_WITH=emcmake configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON \
            -DKELVANE_WEB_DATA_DIR="$BUILD_DIR/host/bin" "$@"
        ;;
esac
cmake --build "$BUILD_DIR" -j "$JOBS" --target "$([ "$TARGET" = web ] && echo kelvane_page || echo kelvane)"

for f in "${DATA_FILES[@]}"; do
    [ -f "$BUILD_DIR/host/bin/$f" ] || { echo "cross-build.sh: the host build made no $f" >&2; exit 1; }
    cp -f "$BUILD_DIR/host/bin/$f" "$BUILD_DIR/bin/$f"
done
# The stages we ship (assets/stages), for the Windows game's --stage: stages/ beside it.
if [ "$TARGET" = windows ]; then
    rm -rf "$BUILD_DIR/bin/stages"
    cp -r "$BUILD_DIR/host/bin/stages" "$BUILD_DIR/bin/stages"
fi
echo "-- $BUILD_DIR/bin holds the $TARGET game and its data files"
