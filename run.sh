#!/usr/bin/env bash
# Sets up a fresh Debian machine (installs what is missing), builds the game and its tools and
# starts the game: build/bin/kelvane, with kelvane-replay, kelvane-assets and the data files beside
# it.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
source "$ROOT/scripts/packages.sh"
install_packages "${GAME_PACKAGES[@]}"

mkdir -p build
cmake -S "$ROOT" -B build -DCMAKE_BUILD_TYPE=Release >build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build -j "$JOBS" --target kelvane kelvane-replay kelvane-assets kelvane_data
exec build/bin/kelvane
