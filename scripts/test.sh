#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite, showing the progress on one line;
# ends with each failure in full and the summary.
#   scripts/test.sh              GCC (or $CXX), RelWithDebInfo, in build/
#   scripts/test.sh --sanitize   GCC, Debug with AddressSanitizer and UBSan, in build-asan/
#   scripts/test.sh --release    GCC, Release, in build-release/
#   scripts/test.sh --clang      clang, Release, in build-clang/
#   scripts/test.sh --fuzz       builds the libFuzzer targets with clang in build-fuzz/ and runs
#                                each for FUZZ_SECONDS (20)
# VT_WERROR=ON makes every warning an error (as in CI); JOBS=N runs N jobs at once (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh
mode=${1:-normal}
case "$mode" in
normal | --sanitize | --release | --clang | --fuzz) ;;
*)
    echo "usage: scripts/test.sh [--sanitize|--release|--clang|--fuzz]" >&2
    exit 2
    ;;
esac
bash scripts/setup.sh test

# configure BUILD_DIR CMAKE_OPTION...: configures quietly; on failure, shows why.
configure() {
    local dir=$1
    shift
    mkdir -p "$dir"
    if ! cmake -S . -B "$dir" -G Ninja -DVT_WERROR="${VT_WERROR:-OFF}" "$@" \
        >"$dir/configure-output.log" 2>&1; then
        cat "$dir/configure-output.log"
        echo "test: configuring $dir failed"
        exit 1
    fi
}

case "$mode" in
normal)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    vt_build build build
    vt_ctest tests build
    ;;
--sanitize)
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DVT_SANITIZE=ON \
        -DVT_BENCH=OFF
    vt_build build-asan build-asan
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        vt_ctest tests-asan build-asan
    ;;
--release)
    configure build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DVT_BENCH=OFF
    vt_build build-release build-release
    vt_ctest tests-release build-release
    ;;
--clang)
    configure build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
    vt_build build-clang build-clang
    vt_ctest tests-clang build-clang
    ;;
--fuzz)
    configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DVT_FUZZ=ON -DVT_TESTS=OFF -DVT_BENCH=OFF
    vt_build build-fuzz build-fuzz
    bash scripts/fuzz.sh build-fuzz "${FUZZ_SECONDS:-20}"
    ;;
esac
