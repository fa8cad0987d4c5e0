#!/usr/bin/env bash
# Makes the wine prefix that the tests under wine copy (wine.sh), in DIR, unless DIR holds one
# made by this same script with the same wine.
#   wine_prefix.sh DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wine.sh"
DIR=$1
STAMP="$("$WINE" --version) $(md5sum <"$0" | cut -d' ' -f1) $(md5sum <"$(dirname "$0")/wine.sh" | cut -d' ' -f1)"
if [ -f "$DIR/.kelvane-stamp" ] && [ "$(cat "$DIR/.kelvane-stamp")" = "$STAMP" ]; then
    echo "the wine prefix in $DIR is up to date"
    exit 0
fi
# Made aside and moved in place: a prefix that is there is always whole.
export WINEPREFIX="$DIR.new.$$"
rm -rf "$WINEPREFIX"
remove_new() {
    wine_stop
    rm -rf "$WINEPREFIX"
}
E2E_CLEANUP_HOOK=remove_new
wine_make_prefix
echo "$STAMP" >"$WINEPREFIX/.kelvane-stamp"
rm -rf "$DIR"
mv "$WINEPREFIX" "$DIR"
echo "made the wine prefix in $DIR ($STAMP)"
