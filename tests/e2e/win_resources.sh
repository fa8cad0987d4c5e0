#!/usr/bin/env bash
# kelvane.exe carries its resources: the icon (made from our hero's art, kelvane.ico), the
# application manifest that declares it aware of each monitor's DPI (so that Windows never
# stretches its window), and a version resource with the project's version: the file and product
# version numbers and strings that Explorer shows in the file's properties.
#   win_resources.sh KELVANE_EXE VERSION WINDRES ICON
source "$(dirname "$0")/lib.sh"
EXE=$1 VERSION=$2 WINDRES=$3 ICON=$4

"$WINDRES" -i "$EXE" -O rc >"$E2E_TMP/res.rc" 2>"$E2E_TMP/windres.log" ||
    { cat "$E2E_TMP/windres.log" >&2; fail "windres cannot read the resources of $EXE"; }

# The icon: a group with id 1 (the one Explorer shows) of as many images as kelvane.ico holds.
grep -q '^1 14 ' "$E2E_TMP/res.rc" || fail "$EXE has no icon group with id 1"
images=$(identify "$ICON" | wc -l)
[ "$(grep -c '^[0-9]* 3 ' "$E2E_TMP/res.rc")" = "$images" ] ||
    fail "$EXE holds $(grep -c '^[0-9]* 3 ' "$E2E_TMP/res.rc") icon images, kelvane.ico $images"
echo "icon: $images images ($(identify -format '%wx%h ' "$ICON"))"

# The manifest, put back together from windres's quoted lines.
awk '/^1 24 / {f = 1; next} f && /^BEGIN/ {next} f && /^END/ {exit}
     f {sub(/^[ \t]*"/, ""); sub(/"[ \t]*$/, ""); gsub(/""/, "\""); gsub(/\\n/, "\n"); printf "%s", $0}' \
    "$E2E_TMP/res.rc" >"$E2E_TMP/manifest.xml"
[ -s "$E2E_TMP/manifest.xml" ] || fail "$EXE has no application manifest (resource 1 of type 24)"
if command -v xmllint >/dev/null; then
    xmllint --noout "$E2E_TMP/manifest.xml" || fail "the manifest is not well-formed XML"
fi
for setting in \
    '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' \
    '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>'; do
    grep -qF "$setting" "$E2E_TMP/manifest.xml" || { cat "$E2E_TMP/manifest.xml" >&2; fail "the manifest lacks $setting"; }
done
echo "manifest: aware of each monitor's DPI (PerMonitorV2, PerMonitor; true/pm before Windows 10)"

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
