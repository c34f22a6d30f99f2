#!/usr/bin/env bash
# Builds the three diskettes of the sample distribution from the sample application's tree and
# the sample data directory (in data format 1.0).
#   make_diskettes.sh INSTPACK SAMPLE_DIR OUTPUT_DIR DATA_DIR
# OUTPUT_DIR/disk1, disk2 and disk3 are made afresh.
set -euo pipefail
instpack=$1
src=$2
out=$3
data=$4
rm -rf "$out/disk1" "$out/disk2" "$out/disk3"
mkdir -p "$out/disk1" "$out/disk2/EXAMPLES" "$out/disk3"
d1=$out/disk1 d2=$out/disk2 d3=$out/disk3
# What instpack reports about each file goes to a log beside the diskettes.
exec >"$out/diskettes.log"

# Diskette 1: the script, a plain file, a packed file, a list archive, the first segment of a
# split file.
cp "$src/install.inf" "$d1/INSTALL.INF"
cp "$src/program/README.TXT" "$d1/README.TXT"
"$instpack" --pack "$src/program/VNOTES.EXE" "$d1/VNOTES.PAK"
"$instpack" --archive 1 "$d1/DOCS.ARC" "$src/docs/LICENSE.TXT" "$src/docs/CHANGES.TXT"
# The word list, split over diskettes 1 and 2 (type 16).
"$instpack" --split 16 12000 "$src/data/WORDS.TXT" "$d1/WORDS.S0" "$d2/WORDS.S1" "$d2/WORDS.S2"

# Diskette 2: a packed list archive, plain files by wildcard, the first segment of a split
# packed file.
"$instpack" --archive 3 "$d2/HELP.PLA" "$src/help/START.TXT" "$src/help/CARDS.TXT" \
    "$src/help/KEYS.TXT"
cp "$src/examples/"*.TXT "$d2/EXAMPLES/"
# The card template, packed and split over diskettes 2 and 3 (type 19).
"$instpack" --split 19 3000 "$src/data/TEMPLATE.DAT" "$d2/TEMPLATE.S0" "$d3/TEMPLATE.S1"

# Diskette 3: a list archive of packed files and a plain file.
"$instpack" --archive 4 "$d3/CARDS.PFA" "$src/data/CARDS.DAT" "$src/data/INDEX.DAT"
cp "$src/program/VNOTES.HLP" "$d3/VNOTES.HLP"
# The data directory of the application, in data format 1.0: a list archive of packed files.
"$instpack" --archive 4 "$d3/VTLDATA.PFA" "$data"/*

# The same three diskettes as images, as they would be dumped from real diskettes: 360K each,
# labelled.
for n in 1 2 3; do
    "$instpack" --image 360K "$out/disk$n.img" "$out/disk$n" --label "VNOTES $n" >/dev/null
done
