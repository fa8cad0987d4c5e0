#!/usr/bin/env bash
# A release package as a player gets it: unpacked into an empty folder it is one folder named
# like the archive, holding exactly the files it should (the stages we ship in stages/), with a
# README that names each of them and the licences of the program and the art. Then the game is started from another directory
# under a private Xvfb: its window shows the still picture that kelvane-replay makes from the
# package's data files, and closing the window ends it with status 0. The Linux package's programs
# need no library but those README.txt names and the C/C++ runtime (package_libraries.sh).
# The Windows package's programs import no DLL that Windows lacks, and its tools, under wine, do
# what the native ones do: each shipped stage's movie replays to the same trace, and a stage
# converted .tmj -> .tmx -> .dat gives the same files (named with letters beyond ASCII).
#   package_run.sh linux PACKAGE.tar.gz VERSION CLOSE_TOOL
#       (the package's own kelvane-replay makes the reference pictures)
#   package_run.sh windows PACKAGE.zip VERSION CLOSE_TOOL REPLAY ASSETS_TOOL
#       (the game runs under wine: wine_window.sh with REPLAY, the native build's; REPLAY and
#       ASSETS_TOOL, the native kelvane-assets, are what the Windows tools are held to)
source "$(dirname "$0")/lib.sh"
KIND=$1 PACKAGE=$2 VERSION=$3 CLOSE=$(realpath "$4")
[ -f "$PACKAGE" ] || fail "no package $PACKAGE (scripts/package.sh makes it)"
case $KIND in
    linux) NAME=$(basename "$PACKAGE" .tar.gz) PROGRAMS=(kelvane kelvane-replay kelvane-assets) ;;
    windows) NAME=$(basename "$PACKAGE" .zip) PROGRAMS=(kelvane.exe kelvane-replay.exe kelvane-assets.exe) ;;
    *) fail "unknown package kind $KIND" ;;
esac
[[ $NAME == "kelvane-$VERSION-"* ]] || fail "$PACKAGE is not named for version $VERSION"

UNPACKED="$E2E_TMP/unpacked"
mkdir -p "$UNPACKED"
if [ "$KIND" = linux ]; then
    tar -C "$UNPACKED" -xzf "$PACKAGE" || fail "tar cannot unpack $PACKAGE"
else
    unzip -q "$PACKAGE" -d "$UNPACKED" || fail "unzip cannot unpack $PACKAGE"
fi
[ "$(ls -A "$UNPACKED")" = "$NAME" ] || fail "the package holds $(ls -A "$UNPACKED" | tr '\n' ' '), not one folder $NAME"
DIR="$UNPACKED/$NAME"
# The stages we ship, one map a source in assets/stages, in a folder stages/ (folders end in /).
STAGES=(stages/)
for source in "$E2E_DIR"/../../assets/stages/*.stage.txt; do
    STAGES+=("stages/$(basename "$source" .stage.txt).tmj")
done
expected=$(printf '%s\n' "${PROGRAMS[@]}" "${DATA_FILES[@]}" "${STAGES[@]}" README.txt LICENSE.txt | sort)
found=$(cd "$DIR" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' | sort)
[ "$found" = "$expected" ] || fail "the package holds:
$found
expected:
$expected"
# The README's list of files: each file's name at the start of a line, then what it is.
for f in $found; do grep -q "^${f//./\\.}[[:space:]]" "$DIR/README.txt" || fail "README.txt does not say what $f is"; done
grep -qF "Kelvane $VERSION" "$DIR/README.txt" || fail "README.txt does not name the version"
grep -q "^MIT License" "$DIR/LICENSE.txt" || fail "LICENSE.txt lacks the program's licence"
grep -q "Attribution 4.0 International Public License" "$DIR/LICENSE.txt" || fail "LICENSE.txt lacks the art's licence"
echo "contents: $(echo $found)"

if [ "$KIND" = windows ]; then
    NATIVE_REPLAY=$(realpath "$5") NATIVE_ASSETS=$(realpath "$6")
    bash "$(dirname "$0")/wine_window.sh" "$DIR/kelvane.exe" "$NATIVE_REPLAY" "$CLOSE" || fail "the Windows package's game failed"
    source "$E2E_DIR/wine.sh"
    wine_setup
    # Nothing beside the programs: each DLL they import is one of Windows' own, as the prefix's
    # system32 holds them (a MinGW runtime DLL, say, is not there).
    for p in "${PROGRAMS[@]}"; do
        dlls=$(x86_64-w64-mingw32-objdump -p "$DIR/$p" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z') ||
            fail "cannot read the imports of $p"
        [ -n "$dlls" ] || fail "$p imports no DLL at all: not a Windows program?"
        for dll in $dlls; do
            [ -f "$WINEPREFIX/drive_c/windows/system32/$dll" ] || fail "$p needs $dll, which is not part of Windows"
        done
        echo "$p imports only Windows' own DLLs: $(echo $dlls)"
    done
    # The tools under wine in a UTF-8 locale, so that wine hands them file names beyond ASCII as
    # they are.
    export LC_ALL=C.UTF-8
    for tool in kelvane-replay kelvane-assets; do
        [ "$("$WINE" "$DIR/$tool.exe" --version 2>/dev/null | tr -d '\r')" = "$tool $VERSION" ] ||
            fail "the package's $tool.exe does not answer --version with \"$tool $VERSION\""
    done
    WORK="$E2E_TMP/tools"
    mkdir -p "$WORK"
    # win_convert IN OUT: kelvane-assets.exe convert IN OUT, in $WORK.
    win_convert() {
        (cd "$WORK" && "$WINE" "$DIR/kelvane-assets.exe" convert "$1" "$2") >"$E2E_TMP/win-assets.txt" 2>&1 ||
            fail "kelvane-assets.exe convert $1 $2 failed: $(cat "$E2E_TMP/win-assets.txt")"
    }
    for source in "$E2E_DIR"/../../assets/stages/*.stage.txt; do
        name=$(basename "$source" .stage.txt)
        cp "$DIR/stages/$name.tmj" "${source%.stage.txt}.movie" "$WORK/"
        # kelvane-replay.exe reads the package's data files beside it; the native replay the same.
        (cd "$WORK" && "$WINE" "$DIR/kelvane-replay.exe" --stage "$name.tmj" --trace "win-$name.csv" "$name.movie") \
            2>"$E2E_TMP/win-replay.txt" || fail "kelvane-replay.exe cannot play stages/$name.tmj: $(cat "$E2E_TMP/win-replay.txt")"
        (cd "$WORK" && "$NATIVE_REPLAY" --assets "$DIR/" --stage "$name.tmj" --trace "native-$name.csv" "$name.movie") \
            2>/dev/null || fail "the native kelvane-replay cannot play stages/$name.tmj"
        grep -q ": goal in " "$E2E_TMP/win-replay.txt" || fail "stages/$name.tmj: its movie does not reach the goal in kelvane-replay.exe"
        cmp -s "$WORK/win-$name.csv" "$WORK/native-$name.csv" ||
            fail "stages/$name.tmj: kelvane-replay.exe's trace differs from the native replay's"
        # The stage to a .tmx and that to a .dat, by each kelvane-assets.
        win="$name-étape-ł"
        win_convert "$name.tmj" "$win.tmx"
        win_convert "$win.tmx" "$win.dat"
        (cd "$WORK" && "$NATIVE_ASSETS" convert "$name.tmj" "$name.tmx" && "$NATIVE_ASSETS" convert "$name.tmx" "$name.dat") \
            2>/dev/null || fail "the native kelvane-assets cannot convert stages/$name.tmj"
        for ext in tmx dat; do
            [ -f "$WORK/$win.$ext" ] || fail "kelvane-assets.exe wrote no $win.$ext: $(ls "$WORK" | tr '\n' ' ')"
            cmp -s "$WORK/$win.$ext" "$WORK/$name.$ext" || fail "stages/$name.tmj: kelvane-assets.exe's .$ext differs from the native one's"
        done
        echo "stages/$name.tmj: kelvane-replay.exe's trace and kelvane-assets.exe's .tmx and .dat are the native tools'"
    done
    echo "PASS"
    exit 0
fi

for p in "${PROGRAMS[@]}"; do [ -x "$DIR/$p" ] || fail "$p is not executable"; done
[ "$("$DIR/kelvane-replay" --version)" = "kelvane-replay $VERSION" ] || fail "the package's kelvane-replay is not version $VERSION"

start_xvfb
# The still pictures of the standing hero, from the package's own replay and data files.
still_pictures "$DIR/kelvane-replay" "$DIR/"
start_game "$E2E_TMP/out.txt" "$DIR/kelvane"
expect_still_picture 15
close_game "$CLOSE" "$E2E_TMP/out.txt" 5
# Each shipped stage plays in the package's own kelvane-replay, from its movie to the goal.
for source in "$E2E_DIR"/../../assets/stages/*.stage.txt; do
    name=$(basename "$source" .stage.txt)
    (cd "$E2E_TMP" && "$DIR/kelvane-replay" --stage "$DIR/stages/$name.tmj" "${source%.stage.txt}.movie") 2>"$E2E_TMP/goal.txt" ||
        fail "the package's kelvane-replay cannot play stages/$name.tmj: $(cat "$E2E_TMP/goal.txt")"
    grep -q ": goal in " "$E2E_TMP/goal.txt" || fail "stages/$name.tmj: its movie does not reach the goal in the package"
done
# Nothing beyond what README.txt tells a player to install (and the C/C++ runtime).
bash "$E2E_DIR/package_libraries.sh" "$DIR" "$E2E_DIR/../../assets/stages" || fail "the package needs more than README.txt says"
echo "PASS"
