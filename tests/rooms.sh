#!/usr/bin/env bash
# The rooms' arrows run one way: host -> game -> gfx. Each room includes only its own headers and
# those of the rooms below it, so the game never sees a host and the pixels never see the game.
#   rooms.sh SOURCE_DIR
set -euo pipefail
src=$1/src
status=0
check() { # check ROOM ALLOWED_ROOM...
    local room=$1 allowed bad; shift
    allowed=$(IFS='|'; echo "$*")
    bad=$(grep -Hn '^#include "' "$src/$room"/*.[ch]pp | grep -Ev "#include \"($allowed)/" || true)
    if [ -n "$bad" ]; then
        echo "src/$room includes what lies outside its arrows (it may include: $*):"
        echo "$bad"
        status=1
    fi
}
check gfx gfx
check game game gfx
check host host game gfx
[ "$status" = 0 ] && echo "gfx <- game <- host: every include follows the arrows"
exit "$status"
