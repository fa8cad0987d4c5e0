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

# A fresh prefix; made once, before the game runs, so that its time is not taken from the game's.
# A program that crashes gets no crash dialog, which nobody would close: it ends, and what wine
# says about the crash goes to its standard error stream.
wine_setup() {
    timeout 180 "$WINE" wineboot -i >"$E2E_TMP/wineboot.log" 2>&1 || { cat "$E2E_TMP/wineboot.log" >&2; fail "wineboot failed"; }
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
        fail "cannot turn off the wine prefix's crash dialog"
    WINEPREFIX="$WINEPREFIX" "$WINESERVER" -w 2>/dev/null || true
}
