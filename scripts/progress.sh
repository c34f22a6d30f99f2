# Shell functions for the scripts: a build and a test run that show their progress on one line
# at a terminal (a few plain lines otherwise), keep the whole output in a log and show what
# matters at the end. Sourced by test.sh and demo.sh.

# The awk program that turns "[N/M]" (ninja) or "N/M Test #" (ctest) lines into progress:
# rewritten in place at a terminal, a line at each quarter otherwise.
_vt_progress_awk='
function show(done, total) {
    if (tty) {
        printf "\r\033[K%s: %d/%d%s", label, done, total, failed ? ", " failed " failed" : ""
    } else if (done * 4 >= (quarter + 1) * total) {
        while (done * 4 >= (quarter + 1) * total) quarter++
        printf "%s: %d/%d%s\n", label, done, total, failed ? ", " failed " failed" : ""
    }
    fflush()
}
/^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2, length($1) - 2), n, "/"); show(n[1], n[2]); next }
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ {
    if ($0 ~ /\*\*\*/ && $0 !~ /\*\*\*Skipped/) failed++
    split($1, n, "/"); show(n[1], n[2])
}
END { if (tty) printf "\r\033[K" }'

# vt_progress LABEL LOG COMMAND...: runs COMMAND with its output in LOG, showing its progress.
vt_progress() {
    local label=$1 log=$2 tty=0 errexit=0
    shift 2
    [ -t 1 ] && tty=1
    [[ $- == *e* ]] && errexit=1
    set +e
    "$@" 2>&1 | tee "$log" | awk -v label="$label" -v tty="$tty" "$_vt_progress_awk"
    local status=${PIPESTATUS[0]}
    ((errexit)) && set -e
    return "$status"
}

# vt_build LABEL BUILD_DIR [TARGET...]: builds, showing its progress; on failure, the errors.
vt_build() {
    local label=$1 dir=$2
    shift 2
    local targets=()
    (($#)) && targets=(--target "$@")
    if vt_progress "$label" "$dir/build-output.log" \
        cmake --build "$dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"; then
        echo "$label: built"
        return 0
    fi
    grep -E -A12 '^FAILED|error:' "$dir/build-output.log" | head -n 80 || tail -n 40 "$dir/build-output.log"
    echo "$label: the build failed (all of it in $dir/build-output.log)"
    return 1
}

# vt_ctest LABEL BUILD_DIR: runs the tests, showing their progress; then each failure in full
# and ctest's closing lines (the summary).
vt_ctest() {
    local label=$1 dir=$2 log=$2/test-output.log status=0
    vt_progress "$label" "$log" ctest --test-dir "$dir" -j "${JOBS:-$(nproc)}" \
        --output-on-failure || status=$?
    # A failed test's line and the output that follows it, up to the next test's line.
    awk '
        /^[0-9]+% tests passed/ { exit }
        /^ *Start +[0-9]+:/ { show = 0; next }
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { show = $0 ~ /\*\*\*/ && $0 !~ /\*\*\*Skipped/ }
        show { gsub(/ ?\.\.\.\.+ ?/, " "); print }' "$log"
    if grep -q '^[0-9]*% tests passed' "$log"; then
        sed -n '/^[0-9]*% tests passed/,$p' "$log"
    else
        tail -n 30 "$log"
    fi
    return "$status"
}
