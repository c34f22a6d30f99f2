#!/usr/bin/env bash
# Installs, when missing, every Debian package the build and the tests need.
set -euo pipefail
packages=(g++ cmake ninja-build clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev libncurses-dev python3 tmux imagemagick valgrind ncompress
          groff-base man-db)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
