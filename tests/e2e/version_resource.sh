#!/usr/bin/env bash
# kelvane.exe carries a version resource with the project's version: the file and product
# version numbers and strings that Explorer shows in the file's properties.
#   version_resource.sh KELVANE_EXE VERSION WINDRES
source "$(dirname "$0")/lib.sh"
EXE=$1 VERSION=$2 WINDRES=$3

"$WINDRES" -i "$EXE" -O rc >"$E2E_TMP/res.rc" 2>"$E2E_TMP/windres.log" ||
    { cat "$E2E_TMP/windres.log" >&2; fail "windres cannot read the resources of $EXE"; }
grep -q VERSIONINFO "$E2E_TMP/res.rc" || fail "$EXE has no version resource"

# "1.0" is 1, 0, 0, 0 in numbers.
IFS=. read -r major minor patch tweak <<<"$VERSION"
numbers="${major:-0}, ${minor:-0}, ${patch:-0}, ${tweak:-0}"
for field in FILEVERSION PRODUCTVERSION; do
    got=$(awk -v f="$field" '$1 == f {$1 = ""; sub(/^ /, ""); print; exit}' "$E2E_TMP/res.rc")
    [ "$got" = "$numbers" ] || fail "$field is \"$got\", not \"$numbers\""
done
for value in FileVersion ProductVersion; do
    grep -qF "VALUE \"$value\", \"$VERSION\"" "$E2E_TMP/res.rc" ||
        { grep "$value" "$E2E_TMP/res.rc" >&2; fail "$value is not \"$VERSION\""; }
done
grep -qF 'VALUE "OriginalFilename", "kelvane.exe"' "$E2E_TMP/res.rc" || fail "OriginalFilename is not kelvane.exe"
echo "version resource: $numbers, \"$VERSION\""
echo "PASS"
