# What every script shares: where the project is, how many jobs a build runs, the Debian packages
# and their installer, the data files' names and how a build directory is configured. Sourced by
# run.sh, test.sh and the scripts in this folder:  source "$(dirname "$0")/scripts/lib.sh"
#   ROOT        the project's root
#   JOBS        parallel jobs of a build (default: the number of processors)
#   DATA_FILES  the game's data files, in start-up order, read from assets/data-files.txt

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mapfile -t DATA_FILES < <(awk '!/^#/ && NF { print $1 }' "$ROOT/assets/data-files.txt")

# To build and run the game (the build also configures the tests and benchmarks). xfonts-base: the
# core X fonts that SDL's X11 message box draws with; without one the game cannot show its error
# box (a missing data file, say) and only writes the message to the standard error stream.
# nlohmann-json, pugixml and zlib: Tiled maps in JSON and XML, and their compressed layers.
GAME_PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev xfonts-base
    nlohmann-json3-dev libpugixml-dev zlib1g-dev)
# To cross-build the Windows game and tools (scripts/cross-build.sh windows). Debian has no pugixml
# for MinGW: dpkg-dev unpacks its source package (apt-get source), which the script builds.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev)
# To build the game for browsers (scripts/cross-build.sh web): emscripten, which brings Node.js.
WEB_PACKAGES=(emscripten)
# In addition, to run every test: the format check (clang-format), the fuzzers, the Windows game under wine, the window tests, and
# unpacking the release packages; and the browser tests: headless Chromium, driven from Node.js
# (which the tests run as node) with its standard library alone.
TEST_PACKAGES=(clang clang-format libclang-rt-14-dev wine64 xvfb xdotool x11-utils imagemagick libx11-dev unzip chromium nodejs)
PACKAGES=("${GAME_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${TEST_PACKAGES[@]}")

# install_packages [PACKAGE...]: installs those of the packages (default: all of PACKAGES) that
# are not installed yet; needs root or sudo only when something is missing.
install_packages() {
    local wanted=("$@") missing=() p
    [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing: ${missing[*]}"
    local SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null; then SUDO="sudo"; else
            echo "missing packages (${missing[*]}) and no root rights: install them and run again" >&2
            exit 1
        fi
    fi
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure DIR [cmake args...]: configures the build directory DIR from the project's sources,
# its output kept in DIR.configure.log and shown only when it fails. CONFIGURE_WITH=emcmake (a
# command that wraps cmake) configures through it.
configure() {
    local dir=$1; shift
    mkdir -p "$dir"
    ${CONFIGURE_WITH:-} cmake -S "$ROOT" -B "$dir" "$@" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log" >&2; return 1; }
}

# build DIR [cmake args...]: configures DIR, then builds all of it.
build() {
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}
