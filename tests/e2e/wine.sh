# Running the Windows game under wine, in a private wine prefix that goes away with the test.
# Sourced after lib.sh.
WINE=${KELVANE_WINE:-}
if [ -z "$WINE" ]; then
    for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
        [ -n "$candidate" ] && [ -x "$candidate" ] && { WINE=$candidate; break; }
    done
fi
[ -n "$WINE" ] || fail "wine is not installed"
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || echo wineserver)
export WINEPREFIX="$E2E_TMP/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine_stop() { WINEPREFIX="$WINEPREFIX" "$WINESERVER" -k 2>/dev/null || true; }
E2E_CLEANUP_HOOK=wine_stop

# wine_make_prefix: makes $WINEPREFIX anew. A program that crashes gets no crash dialog, which
# nobody would close: it ends, and what wine says about the crash goes to its standard error
# stream. Waits until wine has finished with the prefix.
wine_make_prefix() {
    timeout 180 "$WINE" wineboot -i >"$E2E_TMP/wineboot.log" 2>&1 || { cat "$E2E_TMP/wineboot.log" >&2; fail "wineboot failed"; }
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
        fail "cannot turn off the wine prefix's crash dialog"
    WINEPREFIX="$WINEPREFIX" "$WINESERVER" -w 2>/dev/null || true
}

# wine_setup: the test's own prefix, made before the game runs so that its time is not taken from
# the game's. Making one takes wine a quarter of a minute, so when KELVANE_WINE_TEMPLATE names a
# prefix made by wine_prefix.sh (ctest's fixture does) it is copied instead: the libraries of
# drive_c/windows/system32 and winsxs, which wine only reads once a prefix is made and which are
# nearly all of its size, as hard links; the rest (the registry, win.ini, the user's folders, which
# programs write) as copies.
wine_setup() {
    local template=${KELVANE_WINE_TEMPLATE:-} d
    if [ -z "$template" ]; then
        wine_make_prefix
        return
    fi
    [ -f "$template/system.reg" ] || fail "$template is not a wine prefix (tests/e2e/wine_prefix.sh makes it)"
    mkdir -p "$WINEPREFIX"
    tar -C "$template" --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs -cf - . |
        tar -C "$WINEPREFIX" -xf - || fail "cannot copy the wine prefix $template"
    for d in system32 winsxs; do
        cp -al "$template/drive_c/windows/$d" "$WINEPREFIX/drive_c/windows/" || fail "cannot copy the wine prefix $template"
    done
}
