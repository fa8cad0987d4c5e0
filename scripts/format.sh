#!/usr/bin/env bash
# The house style of the C++ sources, kept by clang-format (Debian's, with .clang-format at the
# project's root):
#   scripts/format.sh           formats every C++ file the repository holds, in place
#   scripts/format.sh --check   changes nothing; lists each file whose formatting differs and
#                               fails (./test.sh runs this)
# The test fixtures (tests/fixtures/) are data, and are left as they are.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$ROOT"
command -v clang-format >/dev/null || { echo "format.sh: clang-format is missing (apt-get install clang-format)" >&2; exit 1; }
mapfile -t FILES < <(git ls-files '*.cpp' '*.hpp' '*.h' | grep -v '^tests/fixtures/')
if [ "${1:-}" = --check ]; then
    # JOBS files at once, a few to each clang-format.
    mapfile -t bad < <(printf '%s\0' "${FILES[@]}" | xargs -0 -n 8 -P "$JOBS" sh -c \
        'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
    if [ ${#bad[@]} -ne 0 ]; then
        echo "format.sh: these files are not in the house style (scripts/format.sh formats them):" >&2
        printf '  %s\n' "${bad[@]}" >&2
        exit 1
    fi
    echo "format.sh: all ${#FILES[@]} C++ files are in the house style"
else
    clang-format -i "${FILES[@]}"
fi
