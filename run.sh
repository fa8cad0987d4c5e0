#!/usr/bin/env bash
# Sets up a fresh Debian machine (installs what is missing), builds the game and its tools and
# starts the game: build/bin/kelvane, with kelvane-replay, kelvane-assets and the data files beside
# it. Arguments go to the game (./run.sh --scale 3, say; ./run.sh --help lists them).
#   ./run.sh --web [PORT]   builds the web folder instead (scripts/cross-build.sh web: build-web/bin)
#                           and serves it on 127.0.0.1 only, port PORT (default 8000); open the
#                           address it prints in a browser. Ctrl+C stops the server.
set -euo pipefail
source "$(dirname "$0")/scripts/lib.sh"
cd "$ROOT"

if [ "${1:-}" = --web ]; then
    scripts/cross-build.sh web "$ROOT/build-web" # installs emscripten, and so Node.js, if missing
    echo "== the game is served at the address below; open it in a browser (Ctrl+C stops)"
    exec node src/platform/web/serve.mjs "$ROOT/build-web/bin" "${2:-8000}"
fi
install_packages "${GAME_PACKAGES[@]}"

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$JOBS" --target kelvane kelvane-replay kelvane-assets kelvane_data
exec build/bin/kelvane "$@"
