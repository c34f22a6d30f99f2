#!/usr/bin/env python3
"""Times installs of many files and installs on large drives, each against a peer in the same run,
and prints them side by side.

A diskette directory holds install.inf, whose one file record copies FILES\\*.DAT into C:\\VANTREL,
and N files of 16 KB. Rows:

  install N files / cp -r    vtlinstall --batch into a fresh drive C: against cp -r of the same
                             files into a fresh directory, at 100, 400 and 1,600 files (goal at
                             1,600: at most 2 times, the program's start-up included);
  into 16,000 / into 0       100 files installed into C:\\VANTREL holding 16,000 entries already
                             against the same install into an empty C: (goal: at most 1.5);
  dry run / install          --dry-run against the real install of 100 files, on a C: that holds
                             200 MB besides, and on one that holds 20,000 files besides (goal: at
                             most 2).

Every install here runs with --unsafe-io: it writes nothing through to the disk, as cp does not,
so that the rows measure the file work and not the disk's flushes.

Each round runs the two sides of a row in alternating order and puts the drives back, untimed,
between runs. Printed: the median time of each side and the median of the ratios taken round by
round (so that a drift of the machine's speed cancels out), with the goal. The exit status is 1
when a ratio misses its goal.

    bench/install_scale/run.py [BUILD_DIR] [--runs N] [--dir DIR] [--only ROW]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILE_SIZE = 16 * 1024

SCRIPT = """[application]
("Vantrel", "Vantrel", "", "Vantrel 1.1 Installation", "", "", "Press Install.", "", NONE)

[directory]
("Prog", "&Program:", "", "C:\\\\VANTREL", "Copying...", "", 0, 0, 0, 0, OVERWRITE)

[diskette]
("Vantrel Disk 1")

[file]
(0, 0, "FILES\\\\*.DAT", "", NONE)
"""


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.decode()}")
    return elapsed


def make_diskette(path, count):
    files = os.path.join(path, "FILES")
    os.makedirs(files)
    with open(os.path.join(path, "INSTALL.INF"), "w", newline="\r\n") as f:
        f.write(SCRIPT.replace("\\\\", "\\"))
    for i in range(count):
        with open(os.path.join(files, f"F{i:05d}.DAT"), "wb") as f:
            f.write(os.urandom(FILE_SIZE))
    return path


def fill(directory, count, size, per_directory=None):
    """count files of size bytes below directory (in subdirectories of per_directory each)."""
    block = os.urandom(min(size, 1 << 20)) if size else b""
    for i in range(count):
        where = directory
        if per_directory:
            where = os.path.join(directory, f"D{i // per_directory:03d}")
        os.makedirs(where, exist_ok=True)
        with open(os.path.join(where, f"E{i % 100000:05d}.DAT"), "wb") as f:
            left = size
            while left > 0:
                f.write(block[: min(left, len(block))])
                left -= len(block)


def clean_install(drive):
    """Puts a drive back as it was before an install into it: its WIN.INI and C:\\VANTREL's
    new files go; entries put there before stay."""
    shutil.rmtree(os.path.join(drive, "WINDOWS"), ignore_errors=True)
    vantrel = os.path.join(drive, "VANTREL")
    if os.path.isdir(vantrel):
        for name in os.listdir(vantrel):
            if name.startswith("F"):
                os.unlink(os.path.join(vantrel, name))


def install_command(build, disk, drive, *extra):
    # Nothing written through to the disk, as cp -r writes nothing through: the rows measure
    # the file work, not the disk's flushes.
    return [os.path.join(build, "bin", "vtlinstall"), "--batch", "--quiet", "--unsafe-io",
            "--floppy", f"A={disk}", "--drive", f"C={drive}", *extra]


class Row:
    def __init__(self, name, a_name, b_name, goal):
        self.name, self.a_name, self.b_name, self.goal = name, a_name, b_name, goal
        self.a, self.b, self.ratios = [], [], []

    def add(self, a, b):
        self.a.append(a)
        self.b.append(b)
        self.ratios.append(a / b)

    def line(self):
        ratio = statistics.median(self.ratios)
        goal = f"{self.goal:4.1f}" if self.goal else "   -"
        verdict = "" if not self.goal else ("ok" if ratio <= self.goal else "MISSED")
        return (f"{self.name:<26} {self.a_name:>10} {statistics.median(self.a) * 1000:8.1f} ms"
                f"  {self.b_name:>10} {statistics.median(self.b) * 1000:8.1f} ms"
                f"  ratio {ratio:6.2f}  goal {goal} {verdict}")

    def missed(self):
        return self.goal and statistics.median(self.ratios) > self.goal


def pair(row, run, first, second, reset):
    """Runs the two sides of a row once each, in an order that alternates with the round."""
    sides = [("a", first), ("b", second)]
    if run % 2:
        sides.reverse()
    times = {}
    for side, command in sides:
        reset()
        times[side] = timed(command)
    reset()
    row.add(times["a"], times["b"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None, help="where the drives go (default: a temp dir)")
    parser.add_argument("--only", choices=["copy", "full", "dry"], default=None)
    args = parser.parse_args()

    if not os.access(os.path.join(args.build, "bin", "vtlinstall"), os.X_OK):
        sys.exit(f"no {args.build}/bin/vtlinstall: build the installer first")

    work = tempfile.mkdtemp(prefix="vt_install_scale_", dir=args.dir)
    rows = []
    try:
        disks = {n: make_diskette(os.path.join(work, f"disk{n}"), n) for n in (100, 400, 1600)}
        drive = os.path.join(work, "C")
        copy = os.path.join(work, "cp")

        def fresh():
            shutil.rmtree(drive, ignore_errors=True)
            shutil.rmtree(copy, ignore_errors=True)
            os.makedirs(drive)

        if args.only in (None, "copy"):
            for n, disk in disks.items():
                row = Row(f"install {n} files / cp -r", "install", "cp -r",
                          2.0 if n == 1600 else None)
                for run in range(args.runs):
                    pair(row, run, install_command(args.build, disk, drive),
                         ["cp", "-r", os.path.join(disk, "FILES"), copy], fresh)
                rows.append(row)
                print(row.line(), flush=True)

        if args.only in (None, "full"):
            full = os.path.join(work, "full")
            fill(os.path.join(full, "VANTREL"), 16000, 0)
            empty = os.path.join(work, "empty")
            os.makedirs(empty)
            row = Row("into 16,000 / into 0", "16,000", "0", 1.5)

            def reset_both():
                clean_install(full)
                clean_install(empty)
                shutil.rmtree(os.path.join(empty, "VANTREL"), ignore_errors=True)

            for run in range(args.runs):
                pair(row, run, install_command(args.build, disks[100], full),
                     install_command(args.build, disks[100], empty), reset_both)
            rows.append(row)
            print(row.line(), flush=True)

        if args.only in (None, "dry"):
            for label, count, size, per in (("200 MB", 50, 4 << 20, None),
                                             ("20,000 files", 20000, 512, 1000)):
                big = os.path.join(work, "big")
                shutil.rmtree(big, ignore_errors=True)
                fill(os.path.join(big, "DATA"), count, size, per)
                row = Row(f"dry run / install, {label}", "dry run", "install", 2.0)
                for run in range(args.runs):
                    pair(row, run, install_command(args.build, disks[100], big, "--dry-run"),
                         install_command(args.build, disks[100], big),
                         lambda: (clean_install(big),
                                  shutil.rmtree(os.path.join(big, "VANTREL"),
                                                ignore_errors=True)))
                rows.append(row)
                print(row.line(), flush=True)
        print(f"({FILE_SIZE // 1024} KB files, median of {args.runs} rounds)")
        return 1 if any(row.missed() for row in rows) else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
