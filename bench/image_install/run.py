#!/usr/bin/env python3
"""Times the installation of the bundled sample from diskette images against the same
installation from the diskettes as host directories, side by side in one run.

The sample's three diskettes (built by the target sample_diskettes) are written as 1.44M raw
images by instpack --image; each round installs the sample into a fresh drive C: from the
directories and from the images, the two in alternating order (the whole program: start-up,
script, checks, prompts, copies, unpacking, WIN.INI). A raw image is read whole by one read of
the file when its diskette goes in, then served from memory. Printed: the minimum and median
wall-clock time of each and the ratio of the medians. Goal: from images at most 1.3 times as
long as from directories.

    bench/image_install/run.py [BUILD_DIR] [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 1.3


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
    instpack = os.path.join(args.build, "bin", "instpack")
    disks = os.path.join(args.build, "samples", "diskettes")
    answers = os.path.join(root, "samples", "demo-answers.txt")
    for needed in (install, instpack, os.path.join(disks, "disk1", "INSTALL.INF")):
        if not os.path.exists(needed):
            sys.exit(f"no {needed}: build install_program, instpack and sample_diskettes first")

    work = tempfile.mkdtemp(prefix="vt_image_install_")
    try:
        dirs = [os.path.join(disks, f"disk{n}") for n in (1, 2, 3)]
        images = []
        for n, d in enumerate(dirs, 1):
            image = os.path.join(work, f"disk{n}.img")
            subprocess.run([instpack, "--image", "1.44M", image, d], check=True,
                           stdout=subprocess.DEVNULL)
            images.append(image)

        def run(sources, name, i):
            c = os.path.join(work, f"C-{name}-{i}")
            os.makedirs(c)
            seconds = timed([install, "--batch", "--quiet", "--floppy", "A=" + ",".join(sources),
                             "--drive", "C=" + c, "--answers", answers])
            shutil.rmtree(c)
            return seconds

        run(dirs, "warm", 0)
        run(images, "warm", 1)
        from_dirs, from_images = [], []
        for i in range(args.runs):
            if i % 2 == 0:
                from_dirs.append(run(dirs, "dirs", i))
                from_images.append(run(images, "images", i))
            else:
                from_images.append(run(images, "images", i))
                from_dirs.append(run(dirs, "dirs", i))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def show(name, times):
        print(f"{name:24} min {min(times) * 1000:7.1f} ms   median "
              f"{statistics.median(times) * 1000:7.1f} ms")

    show("from directories", from_dirs)
    show("from 1.44M raw images", from_images)
    ratio = statistics.median(from_images) / statistics.median(from_dirs)
    print(f"images / directories (medians): {ratio:.2f}   goal: at most {GOAL}")


if __name__ == "__main__":
    main()
