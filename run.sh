#!/usr/bin/env bash
# Sets up a fresh Debian machine (installs what is missing), builds the game and its tools and
# starts the game: build/bin/kelvane, with kelvane-replay, kelvane-assets and the data files beside
# it.
#   ./run.sh --web [PORT]   builds the web folder instead (src/platform/web/build.sh: build-web/bin)
#                           and serves it on 127.0.0.1 only, port PORT (default 8000); open the
#                           address it prints in a browser. Ctrl+C stops the server.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
source "$ROOT/scripts/packages.sh"

if [ "${1:-}" = --web ]; then
    src/platform/web/build.sh "$ROOT/build-web" # installs emscripten, and so Node.js, if missing
    echo "== the game is served at the address below; open it in a browser (Ctrl+C stops)"
    exec node src/platform/web/serve.mjs "$ROOT/build-web/bin" "${2:-8000}"
fi
install_packages "${GAME_PACKAGES[@]}"

mkdir -p build
cmake -S "$ROOT" -B build -DCMAKE_BUILD_TYPE=Release >build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build -j "$JOBS" --target kelvane kelvane-replay kelvane-assets kelvane_data
exec build/bin/kelvane
