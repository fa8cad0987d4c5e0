#!/usr/bin/env bash
# Cross-builds the game for another platform into one folder, BUILD_DIR/bin, with the data files
# beside it:
#   scripts/cross-build.sh windows [BUILD_DIR] [cmake args...]   (default BUILD_DIR: build-win)
#     kelvane.exe, kelvane-replay.exe and kelvane-assets.exe, each statically linked, with
#     MinGW-w64, and the stages we ship in BUILD_DIR/bin/stages. Debian has no pugixml for MinGW:
#     its source package is fetched once into BUILD_DIR/pugixml (apt-get source, through an apt
#     state of the build's own) and built there with the same compiler.
#   scripts/cross-build.sh web [BUILD_DIR] [cmake args...]       (default BUILD_DIR: build-web)
#     index.html and the page's scripts, kelvane.js and kelvane-pack.js (kelvane.wasm, and the data
#     files again for a page opened from the disk), with emscripten: a folder any static file server
#     can serve, that plays from the disk too
# The data files come from a small native build in BUILD_DIR/host (the asset builder is a host
# tool), so no other build needs to have run first; DATA_FROM=DIR takes them (and the stages we
# ship, DIR/stages) from a native build made already instead, its bin folder (./test.sh gives the
# main build's). Extra arguments go to the cross build's cmake.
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

# pugixml_for_mingw DIR: Debian's pugixml, built as a static library for MinGW-w64 and installed
# in DIR/install (its CMake package in DIR/install/lib/cmake/pugixml). The source comes once, with
# apt-get source, into DIR/source: a later build finds it there and fetches nothing. apt runs on
# a state of its own in DIR/apt (the deb-src entries, the indexes, no hooks of the system's),
# so the machine's apt setup is read but never changed, and no root rights are needed.
pugixml_for_mingw() {
    local dir=$1 apt=$1/apt
    local src
    src=$(find "$dir/source" -mindepth 2 -maxdepth 2 -name .kelvane-unpacked -printf '%h\n' 2>/dev/null || true)
    src=${src%%$'\n'*}
    if [ -z "$src" ]; then
        echo "-- pugixml: fetching Debian's source package into $dir/source"
        rm -rf "$apt" "$dir/source" "$dir/build" "$dir/install"
        mkdir -p "$apt/sources.list.d" "$apt/parts" "$apt/lists/partial" "$apt/archives/partial" "$dir/source"
        deb_src_entries "$apt/sources.list.d"
        {
            # The system's download settings (proxies, retries, the archive's dates), nothing else.
            apt-config dump Acquire | grep -v '^Acquire::IndexTargets'
            echo "Dir::Etc::sourcelist \"$apt/sources.list\";"
            echo "Dir::Etc::sourceparts \"$apt/sources.list.d\";"
            echo "Dir::Etc::parts \"$apt/parts\";"
            echo "Dir::Etc::main \"$apt/none.conf\";"
            echo "Dir::State::lists \"$apt/lists\";"
            echo "Dir::Cache::archives \"$apt/archives\";"
            echo "Dir::Cache::pkgcache \"\";"
            echo "Dir::Cache::srcpkgcache \"\";"
            echo "APT::Sandbox::User \"$(id -un)\";"
        } >"$apt/apt.conf"
        # An index that cannot be had (a source of another vendor's without deb-src) is only
        # warned about: what counts is whether apt-get source then finds the package.
        APT_CONFIG="$apt/apt.conf" apt-get -q update >"$apt/update.log" 2>&1 || true
        (cd "$dir/source" && APT_CONFIG="$apt/apt.conf" apt-get -q source pugixml) >"$apt/source.log" 2>&1 || {
            cat "$apt/update.log" "$apt/source.log" >&2
            echo "cross-build.sh: apt-get source pugixml failed (the deb-src entries: $apt/sources.list.d)" >&2
            return 1
        }
        src=$(find "$dir/source" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n')
        src=${src%%$'\n'*}
        [ -n "$src" ] || { cat "$apt/source.log" >&2; echo "cross-build.sh: apt-get source pugixml unpacked no CMake project" >&2; return 1; }
        touch "$src/.kelvane-unpacked"
        rm -rf "$apt/lists" # the indexes were only for finding the source
        echo "-- pugixml: Debian's source package $(sed -n 's/^Version: //p' "$dir"/source/*.dsc | head -n 1) in $src"
    fi
    echo "-- pugixml: static library for MinGW-w64 (in $dir)"
    {
        [ -f "$dir/build/CMakeCache.txt" ] ||
            cmake -S "$src" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
                -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF \
                -DCMAKE_INSTALL_PREFIX="$dir/install"
        cmake --build "$dir/build" -j "$JOBS" --target install
    } >"$dir/build.log" 2>&1 || { cat "$dir/build.log" >&2; echo "cross-build.sh: pugixml did not build" >&2; return 1; }
}

# deb_src_entries DIR: the machine's own apt sources (deb822 .sources files and one-line .list
# files alike) as deb-src entries, in files of the same names in DIR.
deb_src_entries() {
    local out=$1 sourcelist sourceparts f
    eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
    for f in "$sourcelist" "$sourceparts"*.list; do
        [ -f "$f" ] || continue
        sed -n -E 's/^[[:space:]]*deb(-src)?([[:space:]])/deb-src\2/p' "$f" | awk '!seen[$0]++' >"$out/$(basename "$f")"
    done
    for f in "$sourceparts"*.sources; do
        [ -f "$f" ] || continue
        # A stanza whose Types name deb gives the same stanza for deb-src; the others are left out
        # unless they are deb-src already.
        awk 'function flush() { if (keep) printf "%s\n", stanza; stanza = ""; keep = 0 }
             /^[[:space:]]*$/ { flush(); next }
             /^Types:/ { n = split(substr($0, 7), t, /[[:space:]]+/); for (i = 1; i <= n; i++)
                             if (t[i] == "deb" || t[i] == "deb-src") keep = 1
                         $0 = "Types: deb-src" }
             { stanza = stanza $0 "\n" }
             END { flush() }' "$f" >"$out/$(basename "$f")"
    done
    grep -qs . "$out"/* || { echo "cross-build.sh: no apt sources found to take the deb-src entries from" >&2; return 1; }
}

if [ -n "${DATA_FROM:-}" ]; then
    DATA_DIR=$(cd "$DATA_FROM" && pwd)
    echo "-- data files from $DATA_DIR"
else
    echo "-- data files (host build in $BUILD_DIR/host)"
    configure "$BUILD_DIR/host" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF \
        -DKELVANE_SDL=OFF -DKELVANE_FUZZ=OFF
    cmake --build "$BUILD_DIR/host" -j "$JOBS" --target kelvane_data
    DATA_DIR=$BUILD_DIR/host/bin
fi

case $TARGET in
    windows)
        pugixml_for_mingw "$BUILD_DIR/pugixml"
        echo "-- kelvane.exe and the tools (MinGW-w64 cross build in $BUILD_DIR)"
        configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON \
            -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
            -Dpugixml_DIR="$BUILD_DIR/pugixml/install/lib/cmake/pugixml" -DKELVANE_REQUIRE_TMX=ON "$@"
        TARGETS=(kelvane kelvane-replay kelvane-assets)
        ;;
    web)
        echo "-- kelvane.js and kelvane-pack.js (emscripten build in $BUILD_DIR)"
        # Debian's emscripten finds its JavaScript parser (node-acorn) through NODE_PATH.
        export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
        CONFIGURE_WITH=emcmake configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DKELVANE_WERROR=ON \
            -DKELVANE_WEB_DATA_DIR="$DATA_DIR" "$@"
        rm -f "$BUILD_DIR/bin/kelvane.wasm" # the pack carries the code: a copy beside it is an older build's
        TARGETS=(kelvane_page)
        ;;
esac
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${TARGETS[@]}"

for f in "${DATA_FILES[@]}"; do
    [ -f "$DATA_DIR/$f" ] || { echo "cross-build.sh: no $f in $DATA_DIR" >&2; exit 1; }
    cp -f "$DATA_DIR/$f" "$BUILD_DIR/bin/$f"
done
# The stages we ship (assets/stages), for the Windows game's --stage: stages/ beside it.
if [ "$TARGET" = windows ]; then
    rm -rf "$BUILD_DIR/bin/stages"
    cp -r "$DATA_DIR/stages" "$BUILD_DIR/bin/stages"
fi
echo "-- $BUILD_DIR/bin holds the $TARGET game and its data files"
