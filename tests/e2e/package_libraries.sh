#!/usr/bin/env bash
# What the Linux package needs of a player's machine is what its README.txt says it needs:
#   package_libraries.sh DIR MOVIE_DIR
# DIR is the unpacked package; MOVIE_DIR holds NAME.movie for each stages/NAME.tmj in it.
#
# 1. The libraries each program needs (ELF NEEDED) are those of the packages the README tells
#    players to install ("sudo apt install ..."), or the C and C++ runtimes (libc6, libgcc-s1,
#    libstdc++6), and every package the README names gives at least one of them.
# 2. The programs run in a root that holds nothing but those packages and what they depend on
#    (their files as dpkg installed them on this machine, with the dynamic linker's cache made
#    for them): kelvane and the tools answer --version, and kelvane-replay plays each shipped
#    stage's movie to its goal. A library linked from elsewhere is simply not there.
# Needs root, or user namespaces for unshare --map-root-user.
source "$(dirname "$0")/lib.sh"
DIR=$(realpath "$1") MOVIES=$(realpath "$2")
PROGRAMS=(kelvane kelvane-replay kelvane-assets)
RUNTIME=(libc6 libgcc-s1 libstdc++6)

# The README's packages: the words after "apt install" on its line, up to a "(".
read -r -a README_PACKAGES < <(sed -n 's/.*apt install \([^(]*\).*/\1/p' "$DIR/README.txt" | head -1)
[ ${#README_PACKAGES[@]} -gt 0 ] || fail "README.txt names no package to install (no \"apt install\" line)"
echo "README.txt names: ${README_PACKAGES[*]}"

# sonames PACKAGE...: the shared libraries the packages hold, by file name.
sonames() {
    local p
    for p in "$@"; do
        dpkg-query -L "$p" >/dev/null 2>&1 || fail "$p is not installed here, so its libraries cannot be told"
        dpkg-query -L "$p" | sed -n 's|.*/\(lib[^/]*\.so[.0-9]*\)$|\1|p'
    done | sort -u
}
README_LIBS=$(sonames "${README_PACKAGES[@]}")
ALLOWED=$(printf '%s\n' "$README_LIBS" "$(sonames "${RUNTIME[@]}")" | sort -u)

NEEDED_ALL=""
for p in "${PROGRAMS[@]}"; do
    needed=$(readelf -d "$DIR/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
    [ -n "$needed" ] || fail "readelf finds no needed library in $p"
    stray=$(comm -23 <(echo "$needed") <(echo "$ALLOWED"))
    [ -z "$stray" ] || fail "$p needs $(echo $stray), which neither README.txt's packages (${README_PACKAGES[*]}) nor the C/C++ runtime hold"
    echo "$p needs: $(echo $needed)"
    NEEDED_ALL+="$needed"$'\n'
done
for pkg in "${README_PACKAGES[@]}"; do
    comm -12 <(sonames "$pkg") <(echo "$NEEDED_ALL" | sort -u) | grep -q . ||
        fail "README.txt asks for $pkg, but no program needs a library of it"
done

# The root: the README's packages and the C++ runtime, with everything they depend on (of an
# either-or, the one installed here).
mapfile -t CLOSURE < <(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "${README_PACKAGES[@]}" "${RUNTIME[@]}" | grep -v '^ ' | sort -u |
    while read -r pkg; do
        dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -qx installed && echo "$pkg"
    done)
# Laid out as Debian 12 is, /lib and the like links into /usr; the packages' files and links
# (not their documentation) copied in one pass, keeping those links.
ROOTFS="$E2E_TMP/root"
mkdir -p "$ROOTFS"/{proc,tmp,kelvane,movies} "$ROOTFS"/usr/{bin,sbin,lib,lib64}
for d in bin sbin lib lib64; do ln -s "usr/$d" "$ROOTFS/$d"; done
dpkg-query -L "${CLOSURE[@]}" | grep -v -e '^/usr/share/doc/' -e '^/usr/share/man/' | sed 's|^/||' | sort -u >"$E2E_TMP/files.txt"
tar -C / --no-recursion -cf - -T "$E2E_TMP/files.txt" | tar -C "$ROOTFS" --keep-directory-symlink -xf - ||
    fail "cannot copy the packages' files into the root"
ldconfig -r "$ROOTFS" || fail "ldconfig cannot make the root's library cache"
cp -a "$DIR/." "$ROOTFS/kelvane/"
cp "$MOVIES"/*.movie "$ROOTFS/movies/"
echo "a root of ${#CLOSURE[@]} packages: ${CLOSURE[*]}"

# in_root COMMAND...: runs COMMAND in the root, with a /proc of its own (the programs find their
# folder through /proc/self/exe).
# Inside a chroot (a fresh root made for a check), / is no mount point and its propagation cannot
# be made private: there the new mount namespace keeps it as it is.
AS_ROOT=()
[ "$(id -u)" = 0 ] || AS_ROOT=(--map-root-user)
PROPAGATION=private
unshare "${AS_ROOT[@]}" --mount --propagation private true 2>/dev/null || PROPAGATION=unchanged
in_root() {
    unshare "${AS_ROOT[@]}" --mount --propagation "$PROPAGATION" --pid --fork --root="$ROOTFS" --mount-proc "$@"
}
for p in "${PROGRAMS[@]}"; do
    out=$(in_root "/kelvane/$p" --version 2>&1) || fail "$p --version fails in the root: $out"
    [[ $out == "$p "* ]] || fail "$p --version in the root says: $out"
done
for stage in "$DIR"/stages/*.tmj; do
    name=$(basename "$stage" .tmj)
    out=$(in_root /kelvane/kelvane-replay --trace /tmp/trace.txt --stage "/kelvane/stages/$name.tmj" \
        "/movies/$name.movie" 2>&1) || fail "kelvane-replay cannot play stages/$name.tmj in the root: $out"
    grep -q ": goal in " <<<"$out" || fail "stages/$name.tmj: its movie does not reach the goal in the root: $out"
done
echo "the programs run in a root with only ${README_PACKAGES[*]} and the C/C++ runtime"
