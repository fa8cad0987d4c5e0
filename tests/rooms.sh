#!/usr/bin/env bash
# Every room's includes follow its rules, and a broken one is named with the rule it breaks:
#   rooms.sh SOURCE_DIR
# The arrows run one way: platform/<name> and tools -> host -> game -> gfx, and host -> sound. A
# room includes the headers of its own folder and of the rooms its arrows reach, and of no other:
# the game never sees a host, a backend never sees another backend, and the tools never see a
# backend (only the one helper every executable shares, platform/exe_path.hpp). What lies outside
# the project:
#   gfx    the C++ standard library, and the processor's intrinsics for its blit kernels
#   game   the C++ standard library alone
#   sound  the C++ standard library alone (no platform's headers: the hosts play its samples)
#   host   the C++ standard library, and the map formats' libraries (nlohmann-json, pugixml, zlib)
#   tools  as the host, and the system's terminal calls (unistd.h; io.h on Windows)
#   platform/<name>  anything: it is the one place for a platform's own headers
set -euo pipefail
src=$(cd "$1/src" && pwd)
status=0

# The C++ standard library's headers (C++20), the C library's among them as <cNAME>.
STANDARD='algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
span sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version'
INTRINSICS='immintrin.h cpuid.h intrin.h'
MAP_LIBRARIES='nlohmann/json.hpp pugixml.hpp zlib.h'

broke() { # broke FILE LINE INCLUDE RULE
    echo "${1#"$src"/}:$2: $3: $4"
    status=1
}

# check ROOM_DIR ROOMS_IT_MAY_INCLUDE OUTSIDE_HEADERS_ALLOWED ("any": any header) WHAT_THOSE_ARE OWN_EXTRA_HEADERS
check() {
    local dir=$1 rooms=" $2 " outside extra=" $5 " file line text name room
    outside=" $(set -f; echo $3) " # one line, single spaces
    for file in "$src/$dir"/*.[ch]pp; do
        [ -e "$file" ] || continue
        while IFS=: read -r line text; do
            if [[ $text =~ ^#include\ \"([^\"]+)\" ]]; then
                name=${BASH_REMATCH[1]}
                if [[ $name == */* ]]; then
                    room=${name%%/*}
                    [[ $rooms == *" $room "* ]] ||
                        broke "$file" "$line" "\"$name\"" "src/$dir may include only its own headers and those of: ${2:-no other room}"
                elif [ ! -e "$src/$dir/$name" ] && [[ $extra != *" $name "* ]]; then
                    broke "$file" "$line" "\"$name\"" "not a header of src/$dir (a header of another folder is named by its room)"
                fi
            elif [[ $text =~ ^#include\ \<([^\>]+)\> ]]; then
                name=${BASH_REMATCH[1]}
                [ "$outside" = " any " ] || [[ $outside == *" $name "* ]] ||
                    broke "$file" "$line" "<$name>" "src/$dir may include from outside the project only $4"
            fi
        done < <(grep -n '^#include' "$file" || true)
    done
}

# The generated version header, for every executable that prints its version.
VERSION=kelvane_version.h
check gfx "gfx" "$STANDARD $INTRINSICS" "the C++ standard library and the processor's intrinsics" ""
check game "game gfx" "$STANDARD" "the C++ standard library" ""
check sound "sound" "$STANDARD" "the C++ standard library" ""
check host "host game gfx sound" "$STANDARD $MAP_LIBRARIES" "the C++ standard library and the map formats' libraries" ""
check tools "host game gfx sound" "$STANDARD $MAP_LIBRARIES unistd.h io.h" \
    "the C++ standard library, the map formats' libraries and the terminal calls" "exe_path.hpp $VERSION"
check platform "host game gfx" any "" ""
for backend in "$src"/platform/*/; do
    check "platform/$(basename "$backend")" "host game gfx" any "" "exe_path.hpp $VERSION"
done
# The tools' bare "exe_path.hpp" is the shared helper's, not a backend's.
for dir in tools platform/*/; do
    dir=${dir%/}
    if [ -e "$src/$dir/exe_path.hpp" ]; then
        echo "src/$dir/exe_path.hpp: shadows the shared helper platform/exe_path.hpp"
        status=1
    fi
done
[ "$status" = 0 ] && echo "platform/<name>, tools -> host -> game -> gfx, host -> sound: every include follows the rules"
exit "$status"
