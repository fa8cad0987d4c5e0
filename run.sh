#!/usr/bin/env bash
# Builds the game (installing what is missing on a Debian machine) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
echo "The game window is not built yet; see the README for kelvane-replay." >&2
exit 1
