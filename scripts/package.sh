#!/usr/bin/env bash
# Makes the release packages for players, in dist/ at the project's root:
#   scripts/package.sh [PACKAGE...]     (default: all of them)
#     linux    kelvane-VERSION-linux-x86_64.tar.gz: kelvane, kelvane-replay, kelvane-assets
#     windows  kelvane-VERSION-windows-x64.zip: kelvane.exe, kelvane-replay.exe, kelvane-assets.exe
#     web      kelvane-VERSION-web.zip: the page (index.html and its scripts, src/platform/web/page-files.txt),
#              stages.js (the stages we ship),
#              kelvane.js and kelvane-pack.js (the code and the data files): a folder to put on any static web host
# Each archive holds one folder named like it, with the four data files, README.txt for players
# (from docs/package-readme.txt) and LICENSE.txt (the program's licence and the art's); the Linux
# and Windows ones also the stages we ship, stages/*.tmj (from assets/stages).
# VERSION is the one in project() in CMakeLists.txt. Installs what is missing (Debian), then
# builds: build-release/ for Linux (the game and the tools, Release), build-win/ for Windows and
# build-web/ for the web (scripts/cross-build.sh). DIST_DIR=DIR puts the archives elsewhere;
# PACKAGE_LINUX_FROM=DIR takes the Linux game and tools from DIR, a Release build made already
# (./test.sh's build), instead of building build-release/.
#
# To add a package: write package_NAME (build; begin_package BUILD_DIR PLATFORM; copy the files
# into $PACKAGE_DIR; end_package zip|tar.gz) and add NAME to ALL_PACKAGES.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
DIST_DIR=${DIST_DIR:-$ROOT/dist}
ALL_PACKAGES=(linux windows web)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# begin_package BUILD_DIR PLATFORM: a fresh folder, PACKAGE_DIR, for kelvane-VERSION-PLATFORM,
# VERSION being the one BUILD_DIR was configured with; README.txt and LICENSE.txt are put in it.
begin_package() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [ -n "$version" ] || { echo "package.sh: $1 holds no configured project version" >&2; exit 1; }
    PACKAGE_NAME="kelvane-$version-$2"
    PACKAGE_DIR="$WORK/$PACKAGE_NAME"
    rm -rf "$PACKAGE_DIR"
    mkdir -p "$PACKAGE_DIR"
    sed "s/@VERSION@/$version/g" "$ROOT/docs/package-readme.txt" >"$PACKAGE_DIR/README.txt"
    {
        echo "Kelvane $version: licences"
        echo
        echo "The program is under the MIT licence and the art (the data files) under the Creative"
        echo "Commons Attribution 4.0 International licence. Both texts follow."
        echo
        echo "======================================================================="
        echo
        cat "$ROOT/LICENSE"
        echo
        echo "======================================================================="
        echo
        cat "$ROOT/assets/LICENSE"
    } >"$PACKAGE_DIR/LICENSE.txt"
}

# copy_data BIN_DIR: the data files from a build's bin directory into the package.
copy_data() {
    local f
    for f in "${DATA_FILES[@]}"; do cp "$1/$f" "$PACKAGE_DIR/"; done
}

# copy_stages BIN_DIR: the stages we ship (assets/stages), from a build's bin/stages into the
# package's stages/ folder.
copy_stages() {
    [ -d "$1/stages" ] || { echo "package.sh: $1 holds no stages/" >&2; exit 1; }
    mkdir -p "$PACKAGE_DIR/stages"
    cp "$1"/stages/*.tmj "$PACKAGE_DIR/stages/"
}

# end_package zip|tar.gz: packs the folder into DIST_DIR/PACKAGE_NAME.zip or .tar.gz.
end_package() {
    local out="$DIST_DIR/$PACKAGE_NAME.$1"
    mkdir -p "$DIST_DIR"
    rm -f "$out"
    chmod -R u=rwX,go=rX "$PACKAGE_DIR"
    case $1 in
        zip) (cd "$WORK" && cmake -E tar cf "$out" --format=zip "$PACKAGE_NAME") ;;
        tar.gz) tar -C "$WORK" --owner=0 --group=0 --numeric-owner --sort=name -czf "$out" "$PACKAGE_NAME" ;;
        *) echo "package.sh: unknown archive format $1" >&2; exit 1 ;;
    esac
    echo "-- $out: $(stat -c %s "$out") bytes"
}

package_linux() {
    local from=${PACKAGE_LINUX_FROM:-$ROOT/build-release}
    if [ -n "${PACKAGE_LINUX_FROM:-}" ]; then
        grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$from/CMakeCache.txt" &&
            grep -qx 'KELVANE_SANITIZE:BOOL=OFF' "$from/CMakeCache.txt" ||
            { echo "package.sh: $from is not a plain Release build" >&2; exit 1; }
    else
        install_packages "${GAME_PACKAGES[@]}"
        configure "$from" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF \
            -DKELVANE_FUZZ=OFF -DKELVANE_SANITIZE=OFF -DKELVANE_SDL=ON -DKELVANE_REQUIRE_TMX=ON
    fi
    cmake --build "$from" -j "$JOBS" --target kelvane kelvane-replay kelvane-assets kelvane_data
    begin_package "$from" "linux-$(uname -m)"
    local exe
    for exe in kelvane kelvane-replay kelvane-assets; do
        cp "$from/bin/$exe" "$PACKAGE_DIR/"
        strip "$PACKAGE_DIR/$exe"
    done
    copy_data "$from/bin"
    copy_stages "$from/bin"
    end_package tar.gz
}

package_windows() {
    "$ROOT/scripts/cross-build.sh" windows "$ROOT/build-win" # installs MinGW-w64 if it is missing
    begin_package "$ROOT/build-win" windows-x64
    local exe
    for exe in kelvane.exe kelvane-replay.exe kelvane-assets.exe; do
        cp "$ROOT/build-win/bin/$exe" "$PACKAGE_DIR/"
        x86_64-w64-mingw32-strip "$PACKAGE_DIR/$exe"
    done
    copy_data "$ROOT/build-win/bin"
    copy_stages "$ROOT/build-win/bin"
    sed -i 's/$/\r/' "$PACKAGE_DIR/README.txt" "$PACKAGE_DIR/LICENSE.txt" # Windows line ends
    end_package zip
}

package_web() {
    "$ROOT/scripts/cross-build.sh" web "$ROOT/build-web" # installs emscripten if it is missing
    begin_package "$ROOT/build-web" web
    local f
    for f in $(grep -v '^#' "$ROOT/src/platform/web/page-files.txt") stages.js kelvane.js kelvane-pack.js; do
        cp "$ROOT/build-web/bin/$f" "$PACKAGE_DIR/"
    done
    copy_data "$ROOT/build-web/bin"
    chmod a-x "$PACKAGE_DIR"/* # nothing here is a program to run
    end_package zip
}

if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'
    exit 0
fi
WANTED=("$@")
[ ${#WANTED[@]} -gt 0 ] || WANTED=("${ALL_PACKAGES[@]}")
for p in "${WANTED[@]}"; do
    declare -F "package_$p" >/dev/null || { echo "package.sh: no package \"$p\" (there are: ${ALL_PACKAGES[*]})" >&2; exit 2; }
done
for p in "${WANTED[@]}"; do
    echo "== release package: $p"
    "package_$p"
done
