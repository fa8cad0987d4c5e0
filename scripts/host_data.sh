# The data files for a cross build (src/platform/win32/build.sh, src/platform/web/build.sh). They
# come from the asset builder, a host tool: a small native build in BUILD_DIR/host (data and
# tools only) makes them, so a cross build needs no other build to have run first.
# Sourced after ROOT and JOBS are set; defines DATA_FILES, build_host_data and copy_host_data.

DATA_FILES=(vantor.bmp buster.bmp zorvel.bmp zorvel002.dat)

# build_host_data BUILD_DIR: the native build in BUILD_DIR/host, data files only.
build_host_data() {
    local host=$1/host
    echo "-- data files (host build in $host)"
    cmake -S "$ROOT" -B "$host" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF \
        -DKELVANE_SDL=OFF -DKELVANE_FUZZ=OFF >"$host.configure.log" 2>&1 || { cat "$host.configure.log" >&2; return 1; }
    cmake --build "$host" -j "$JOBS" --target kelvane_data
}

# copy_host_data BUILD_DIR: the data files from BUILD_DIR/host/bin next to the game in BUILD_DIR/bin.
copy_host_data() {
    local f
    for f in "${DATA_FILES[@]}"; do
        if [ ! -f "$1/host/bin/$f" ]; then
            echo "the host build made no $f" >&2
            return 1
        fi
        cp -f "$1/host/bin/$f" "$1/bin/$f"
    done
}
