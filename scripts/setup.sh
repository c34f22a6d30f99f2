#!/usr/bin/env bash
# Installs, when missing, the Debian packages a job needs, one line per step; the package
# manager's output goes to a log that is shown only when a step fails.
#   scripts/setup.sh [JOB...]    JOB: demo, test (the default), bench
#     demo   building the programs and the sample (build tools, ncurses, FreeType, libpng,
#            nlohmann-json and the X11 bitmap fonts the pictures of --screenshots are drawn in)
#     test   also the test suite, the clang builds and the fuzzers, and the window front end
#            (SDL2; built only where it is found) with the X server and xdotool of its tests
#     bench  also the peers the benchmarks measure against
set -euo pipefail

# The packages of each job; a job has those of the jobs before it too.
demo_packages=(g++ cmake ninja-build libncurses-dev libdsk4-dev libarchive-dev libssl-dev nlohmann-json3-dev
               libfreetype-dev libpng-dev libseccomp-dev xfonts-75dpi
               python3)
test_packages=(googletest libgtest-dev libgmock-dev tmux imagemagick clang libclang-rt-14-dev groff-base
               man-db dosfstools mtools libdsk-utils 7zip zip xz-utils slurm-wlm munge
               libsdl2-dev xvfb xdotool)
bench_packages=(valgrind ncompress)

jobs=("$@")
((${#jobs[@]})) || jobs=(test)
packages=("${demo_packages[@]}")
for job in "${jobs[@]}"; do
    case "$job" in
    demo) ;;
    test) packages+=("${test_packages[@]}") ;;
    bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
    *)
        echo "usage: scripts/setup.sh [demo|test|bench]..." >&2
        exit 2
        ;;
    esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
    echo "setup: the packages for ${jobs[*]} are installed"
    exit 0
fi

log=$(mktemp "${TMPDIR:-/tmp}/vt-setup.XXXXXX.log")
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
step() {  # step DESCRIPTION COMMAND...
    local what=$1
    shift
    printf 'setup: %s ... ' "$what"
    if "$@" >>"$log" 2>&1; then
        echo ok
    else
        echo failed
        cat "$log"
        echo "setup: $what failed (the log above is in $log)"
        exit 1
    fi
}
step "updating the package lists" "${SUDO[@]}" apt-get update
step "installing ${missing[*]}" "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
rm -f "$log"
