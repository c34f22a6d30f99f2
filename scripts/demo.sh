#!/usr/bin/env bash
# The main job on the bundled sample: sets up, builds what it runs (the installer, instpack, the
# converters, vtlexport and the sample diskettes, without tests or benchmarks), installs the
# sample distribution (three diskettes) unattended into a scratch drive C:, and shows what
# happened: the transcript of the run, the installed tree, WIN.INI, and whether every file of the
# sample arrived intact. Then it converts the installed data directory with vtlconv1 and its
# images with vtlimage, shows what each changed, and writes PNG previews before and after into
# the build directory. The scratch directory is removed at the end unless --keep is given (or
# VT_DEMO_KEEP=1).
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
vt_build "$(basename "$build")" "$build" install_program instpack sample_diskettes vtlconv1 vtlimage \
    vtlexport ||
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

# The pictures of an installation: each box and wait drawn as it looked, named in the transcript.
echo
echo "== Pictures of the installation ($build/pictures)"
rm -rf "$build/pictures" "$scratch/pictures-C"
mkdir -p "$build/pictures" "$scratch/pictures-C"
"$installer" --batch --quiet --floppy "A=$disks/disk1.img,$disks/disk2.img,$disks/disk3.img" \
    --drive "C=$scratch/pictures-C" --answers samples/demo-answers.txt \
    --screenshots "$build/pictures" --transcript "$scratch/pictures.jsonl" ||
    echo "  (the installation with pictures exited with status $?)"
python3 -c 'import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if "picture" in e:
        what = e.get("window") or e["text"].replace("\r", " ").replace("\n", " ")
        print("  %-24s %s %s" % (e["picture"], e["event"], what[:60]))' "$scratch/pictures.jsonl"

# ---- The installed data directory converted: vtlconv1, then vtlimage, with previews ----
data_dir=$scratch/C/VNOTES/DATA
migration_failed=0
# The converters' logs and outputs and the previews stay in the build directory, made afresh by
# each run of the demo.
previews_dir=$build/conversion
rm -rf "$previews_dir" && mkdir -p "$previews_dir"
converter() {  # converter PROGRAM NAME: runs PROGRAM in batch mode on C:\VNOTES\DATA
    "$build/bin/$1" --batch --drive "C=$scratch/C" --log "$previews_dir/$2.log" \
        -- 'C:\VNOTES\DATA' >"$previews_dir/$2.txt" 2>&1
    local rc=$?
    echo "$1 exited with status $rc; its last line: $(tail -n 1 "$previews_dir/$2.txt")"
    return $rc
}
snapshot() {  # snapshot FILE: the name, size and signature (and an image's form) of each file
    (cd "$data_dir" && for f in *; do
        head=$(head -c 5 "$f" | tr -c 'A-Za-z0-9' '.')
        case $f in
        [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9].[0-9][0-9][0-9])
            head="$head/form$(od -An -tu1 -j6 -N1 "$f" | tr -d ' ')" ;;
        esac
        printf '%s %s %s\n' "$f" "$(stat -c %s "$f")" "$head"
    done) >"$1"
}
changes() {  # changes BEFORE AFTER: the files whose size or signature changed
    join "$1" "$2" | awk '$2 != $4 || $3 != $5 {
        printf "  %-14s %6d -> %6d bytes   %s -> %s\n", $1, $2, $4, $3, $5; n++ }
        END { if (!n) print "  (nothing changed)" }'
}
previews() {  # previews NAME: the data directory exported as PNG and UTF-8 into $previews_dir/NAME
    "$build/bin/vtlexport" "$data_dir" "$previews_dir/$1" 2>&1 | sed 's/^/  | /'
}
if [ -d "$data_dir" ]; then
    echo
    echo "== vtlimage on the data directory still in format 1.0: refused, nothing changed"
    snapshot "$previews_dir/data-installed.txt"
    converter vtlimage vtlimage-refused && migration_failed=1
    snapshot "$previews_dir/data-refused.txt"
    cmp -s "$previews_dir/data-installed.txt" "$previews_dir/data-refused.txt" || migration_failed=1
    changes "$previews_dir/data-installed.txt" "$previews_dir/data-refused.txt"

    echo
    echo "== Previews of the images before the conversion (vtlexport)"
    previews before

    echo
    echo "== vtlconv1: the data directory C:\\VNOTES\\DATA from format 1.0 to 1.1"
    converter vtlconv1 vtlconv1 || migration_failed=1
    snapshot "$previews_dir/data-converted.txt"
    echo "  what it changed (name, size, signature; an image's form: 0 old, 2 new):"
    changes "$previews_dir/data-installed.txt" "$previews_dir/data-converted.txt"
    echo "  its log has a line for each file: $(grep -c ' converted: ' "$previews_dir/vtlconv1.log") lines in $previews_dir/vtlconv1.log"

    echo
    echo "== vtlimage: the images of the converted directory"
    converter vtlimage vtlimage || migration_failed=1
    snapshot "$previews_dir/data-images.txt"
    echo "  what it changed (name, size, signature and form):"
    changes "$previews_dir/data-converted.txt" "$previews_dir/data-images.txt"
    grep ' converted: ' "$previews_dir/vtlimage.log" | sed 's/^[0-9:]* converted: /  log: /'

    echo
    echo "== Running both again on the converted directory: nothing to do"
    converter vtlconv1 vtlconv1-again || migration_failed=1
    converter vtlimage vtlimage-again || migration_failed=1

    echo
    echo "== Previews of the images after the conversion (vtlexport)"
    previews after
    same=0 differ=0
    for png in "$previews_dir"/before/images/*.png; do
        if cmp -s "$png" "$previews_dir/after/images/$(basename "$png")"; then
            same=$((same + 1))
        else
            differ=$((differ + 1))
        fi
    done
    [ "$differ" -eq 0 ] || migration_failed=1
    echo "  $same previews are the same picture before and after, $differ differ"
    echo "  before: $previews_dir/before/images/ (catalogue: $previews_dir/before/catalogue.json)"
    echo "  after:  $previews_dir/after/images/"
    for png in 00000000.004 00300000.003 00100000.004; do
        echo "  for example $previews_dir/after/images/$png.png"
    done
else
    echo "  (no data directory was installed: nothing to convert)"
    migration_failed=1
fi
# ---- end of the conversion ----

echo
if [ "$status" -eq 0 ] && [ "$missing" -eq 0 ] && [ "$status2" -eq 0 ] && [ "$migration_failed" -eq 0 ]; then
    if [ "$keep" = 1 ]; then
        echo "demo: the sample installed completely, and its data and images were converted ($scratch, kept)"
    else
        echo "demo: the sample installed completely, and its data and images were converted"
    fi
else
    echo "demo: the installation did not complete: $missing file(s) not installed as they should be," \
        "install status $status, re-installation status $status2," \
        "conversion $( ((migration_failed)) && echo failed || echo done)"
    exit 1
fi
