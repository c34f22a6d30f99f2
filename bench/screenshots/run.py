#!/usr/bin/env python3
"""Times a batch installation of the bundled sample with --screenshots (a PNG of each box and
wait) against the same installation without it, side by side in one run.

Each round installs the sample from its diskette directories into a fresh drive C:, once with
the pictures written into a fresh directory and once without, the two in alternating order.
Printed: the minimum and median wall-clock time of each and the ratio of the medians. Goal:
with pictures at most 1.5 times as long.

    bench/screenshots/run.py [BUILD_DIR] [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 1.5


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.decode()}")
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    install = os.path.join(args.build, "bin", "vtlinstall")
    disks = os.path.join(args.build, "samples", "diskettes")
    answers = os.path.join(root, "samples", "demo-answers.txt")
    for needed in (install, os.path.join(disks, "disk1", "INSTALL.INF")):
        if not os.path.exists(needed):
            sys.exit(f"no {needed}: build install_program and sample_diskettes first")
    floppy = "A=" + ",".join(os.path.join(disks, f"disk{n}") for n in (1, 2, 3))
    work = tempfile.mkdtemp(prefix="vt_screenshots_")
    try:
        times = {"plain": [], "pictures": []}
        pictures = 0
        for round_ in range(args.runs):
            order = ["plain", "pictures"] if round_ % 2 == 0 else ["pictures", "plain"]
            for kind in order:
                c = os.path.join(work, "C")
                shots = os.path.join(work, "pictures")
                for d in (c, shots):
                    shutil.rmtree(d, ignore_errors=True)
                    os.makedirs(d)
                command = [install, "--batch", "--quiet", "--floppy", floppy, "--drive",
                           "C=" + c, "--answers", answers]
                if kind == "pictures":
                    command += ["--screenshots", shots]
                times[kind].append(timed(command))
                if kind == "pictures":
                    pictures = len(os.listdir(shots))
        plain = statistics.median(times["plain"])
        shown = statistics.median(times["pictures"])
        print(f"the sample installed in batch, {args.runs} runs each:")
        print(f"  without --screenshots   min {min(times['plain']) * 1000:7.1f} ms"
              f"  median {plain * 1000:7.1f} ms")
        print(f"  with --screenshots      min {min(times['pictures']) * 1000:7.1f} ms"
              f"  median {shown * 1000:7.1f} ms  ({pictures} pictures)")
        ratio = shown / plain
        print(f"  ratio {ratio:.2f}; goal: at most {GOAL}: {'met' if ratio <= GOAL else 'NOT met'}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
