#!/usr/bin/env bash
# The main job on the bundled sample: sets up, builds what it runs (the installer, instpack and
# the sample diskettes, without tests or benchmarks), installs the sample distribution (three
# diskettes) unattended into a scratch drive C:, and shows what happened: the transcript of the
# run, the installed tree, WIN.INI, and whether every file of the sample arrived intact. The
# scratch directory is removed at the end unless --keep is given (or VT_DEMO_KEEP=1).
#   bash scripts/demo.sh [--keep]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/progress.sh
build=${VT_BUILD_DIR:-$root/build-demo}  # VT_BUILD_DIR: another build directory
keep=${VT_DEMO_KEEP:-0}
[ "${1:-}" = "--keep" ] && keep=1

echo "== Setting up"
bash scripts/setup.sh demo || { echo "demo: setup failed"; exit 1; }

echo "== Building"
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_TESTS=OFF -DVT_BENCH=OFF \
    >"$build/configure-output.log" 2>&1 || {
    tail -n 20 "$build/configure-output.log"
    echo "demo: configuration failed (all of it in $build/configure-output.log)"
    exit 1
}
vt_build "$(basename "$build")" "$build" install_program instpack sample_diskettes ||
    { echo "demo: nothing was installed"; exit 1; }
installer=$build/bin/vtlinstall
disks=$build/samples/diskettes
if [ ! -x "$installer" ] || [ ! -f "$disks/disk1.img" ]; then
    echo "demo: the installer or the sample diskettes could not be built; nothing was installed"
    exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vt-demo.XXXXXX")
mkdir -p "$scratch/C"
# The scratch directory goes at the end unless it is to be kept.
[ "$keep" = 1 ] || trap 'rm -rf "$scratch"' EXIT

# install_sample NAME ANSWERS: installs the sample from its images into C:, answered from
# ANSWERS, with transcript NAME.jsonl and the output in NAME.txt, shown; the exit status is the
# installer's.
install_sample() {
    "$installer" --batch --floppy "A=$disks/disk1.img,$disks/disk2.img,$disks/disk3.img" \
        --drive "C=$scratch/C" --answers "$2" --strict-answers \
        --transcript "$scratch/$1.jsonl" >"$scratch/$1.txt" 2>&1
    local rc=$?
    echo "vtlinstall exited with status $rc"
    sed 's/^/  | /' "$scratch/$1.txt"
    return $rc
}

echo
echo "== Installing the sample from the diskette images $disks/disk1.img..disk3.img into C: = $scratch/C"
install_sample transcript samples/demo-answers.txt
status=$?

echo
echo "== What the installer showed and how it was answered"
python3 scripts/show_transcript.py "$scratch/transcript.jsonl"

echo
echo "== The installed tree (C:\\VNOTES)"
if [ -d "$scratch/C/VNOTES" ]; then
    (cd "$scratch/C" && find VNOTES | sort | while read -r p; do
        if [ -d "$p" ]; then printf '  %-28s <dir>\n' "$p"; else printf '  %-28s %7d bytes\n' "$p" "$(stat -c %s "$p")"; fi
    done)
else
    echo "  (nothing: C:\\VNOTES was not made)"
fi

echo
echo "== C:\\WINDOWS\\WIN.INI"
if [ -f "$scratch/C/WINDOWS/WIN.INI" ]; then
    sed 's/^/  /' "$scratch/C/WINDOWS/WIN.INI"
else
    echo "  (none written)"
fi

echo
echo "== Every file of the sample against what was installed"
src=samples/vnotes
missing=0
check() {  # check INSTALLED SOURCE HOW
    if [ ! -f "$scratch/C/VNOTES/$1" ]; then
        printf '  NOT INSTALLED  %-24s (%s)\n' "$1" "$3"; missing=$((missing + 1))
    elif ! cmp -s "$scratch/C/VNOTES/$1" "$src/$2"; then
        printf '  DIFFERENT      %-24s (%s)\n' "$1" "$3"; missing=$((missing + 1))
    else
        printf '  ok             %-24s (%s)\n' "$1" "$3"
    fi
}
check README.TXT program/README.TXT "plain copy"
check VNOTES.EXE program/VNOTES.EXE "packed file"
check VNOTES.HLP program/VNOTES.HLP "plain copy, diskette 3"
check DOCS/LICENSE.TXT docs/LICENSE.TXT "list archive"
check DOCS/CHANGES.TXT docs/CHANGES.TXT "list archive"
check DATA/WORDS.TXT data/WORDS.TXT "split file, diskettes 1 and 2"
check HELP/START.TXT help/START.TXT "packed list archive"
check HELP/CARDS.TXT help/CARDS.TXT "packed list archive"
check HELP/KEYS.TXT help/KEYS.TXT "packed list archive"
for f in "$src"/examples/*.TXT; do
    check "EXAMPLES/$(basename "$f")" "examples/$(basename "$f")" "wildcard, optional directory"
done
check DATA/TEMPLATE.DAT data/TEMPLATE.DAT "split packed file, diskettes 2 and 3"
check DATA/CARDS.DAT data/CARDS.DAT "list archive of packed files"
check DATA/INDEX.DAT data/INDEX.DAT "list archive of packed files"
leftover=$(find "$scratch/C/TEMP" -mindepth 1 2>/dev/null | wc -l)
echo "  temporary files left in C:\\TEMP: $leftover"

echo
echo "== Installing the sample a second time over the first: a re-installation"
install_sample transcript2 samples/demo-reinstall-answers.txt
status2=$?
if grep -q '"Previous installation found."' "$scratch/transcript2.jsonl"; then
    echo "  the main window's status line read: Previous installation found."
fi

echo
if [ "$status" -eq 0 ] && [ "$missing" -eq 0 ] && [ "$status2" -eq 0 ]; then
    if [ "$keep" = 1 ]; then
        echo "demo: the sample installed completely ($scratch, kept)"
    else
        echo "demo: the sample installed completely"
    fi
else
    echo "demo: the installation did not complete: $missing file(s) not installed as they should be," \
        "install status $status, re-installation status $status2"
    exit 1
fi
