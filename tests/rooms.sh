#!/usr/bin/env bash
# The rooms' arrows run one way: host -> game -> gfx. Each room includes only its own headers and
# those of the rooms below it, so the game never sees a host and the pixels never see the game; and
# none includes a system's headers (Windows, SDL, the browser's), so the backends stand over them.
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
# The rooms are standard C++ (with the libraries they name): a window system's or an operating
# system's headers belong to a backend under src/platform/.
system=$(grep -Hn -E '^#include <(windows\.h|SDL[^>]*|emscripten[^>]*|X11/[^>]*|unistd\.h)>' \
    "$src"/{gfx,game,host}/*.[ch]pp || true)
if [ -n "$system" ]; then
    echo "a room includes a system's headers, which only a backend may:"
    echo "$system"
    status=1
fi
[ "$status" = 0 ] && echo "gfx <- game <- host: every include follows the arrows, no system's headers in them"
exit "$status"
