#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds, from its seed corpus.
#   scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
count=0
for target in "${targets[@]}"; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds="$root/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds/." "$work/"
    echo "fuzz: $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
        "$work" >"$work.log" 2>&1; then
        tail -n 60 "$work.log"
        echo "fuzz: $name FAILED"
        exit 1
    fi
    rm -rf "$work" "$work.log"
    count=$((count + 1))
done
echo "fuzz: $count targets ran clean"
