#!/usr/bin/env python3
"""Times the installation of one large plain file by the install program in batch mode against
cp copying the same file, side by side in one run.

A diskette directory holds install.inf and a file of SIZE bytes of random data; each round
installs it into a fresh drive C: (the whole program: start-up, script, checks, the copy and the
finish) and copies it with cp into a fresh directory of the same file system, the two in
alternating order. Printed: the best wall-clock time of each and their ratio. Goal: install
takes at most 1.2 times as long as cp.

    bench/install_copy/run.py [BUILD_DIR] [--runs N] [--size BYTES] [--dir DIR]
"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time

GOAL = 1.2

SCRIPT = """[application]
("Vantrel", "Vantrel", "", "Vantrel 1.1 Installation", "", "", "Press Install.", "", NONE)

[directory]
("Prog", "&Program:", "", "C:\\\\VANTREL", "Copying...", "", 0, 0, 0, 0, NONE)

[diskette]
("Vantrel Disk 1")

[file]
(0, 0, "BIG.DAT", "BIG.DAT", NONE)
"""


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
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size", type=int, default=64 * 1024 * 1024)
    parser.add_argument("--dir", default=None, help="where the files go (default: a temp dir)")
    args = parser.parse_args()

    install = os.path.join(args.build, "bin", "vtlinstall")
    if not os.access(install, os.X_OK):
        sys.exit(f"no {install}: build the target install_program first")

    work = tempfile.mkdtemp(prefix="vt_install_copy_", dir=args.dir)
    try:
        disk = os.path.join(work, "disk1")
        os.makedirs(disk)
        with open(os.path.join(disk, "INSTALL.INF"), "w", newline="\r\n") as f:
            f.write(SCRIPT.replace("\\\\", "\\"))
        source = os.path.join(disk, "BIG.DAT")
        with open(source, "wb") as f:
            remaining = args.size
            while remaining > 0:
                chunk = min(remaining, 1 << 20)
                f.write(os.urandom(chunk))
                remaining -= chunk

        best_install = best_cp = None
        for run in range(args.runs):
            drive = os.path.join(work, "C")
            copy_dir = os.path.join(work, "cp")
            shutil.rmtree(drive, ignore_errors=True)
            shutil.rmtree(copy_dir, ignore_errors=True)
            os.makedirs(drive)
            os.makedirs(copy_dir)
            install_cmd = [install, "--batch", "--floppy", f"A={disk}", "--drive", f"C={drive}"]
            cp_cmd = ["cp", source, os.path.join(copy_dir, "BIG.DAT")]
            order = [("install", install_cmd), ("cp", cp_cmd)]
            if run % 2:
                order.reverse()
            for name, command in order:
                t = timed(command)
                if name == "install":
                    best_install = t if best_install is None else min(best_install, t)
                else:
                    best_cp = t if best_cp is None else min(best_cp, t)
            installed = os.path.join(drive, "VANTREL", "BIG.DAT")
            if not filecmp.cmp(source, installed, shallow=False):
                sys.exit("the installed file differs from the source")

        ratio = best_install / best_cp
        print(f"file size        {args.size} bytes, best of {args.runs} runs")
        print(f"cp               {best_cp * 1000:8.1f} ms")
        print(f"install          {best_install * 1000:8.1f} ms")
        print(f"ratio            {ratio:8.2f}  (goal: at most {GOAL})")
        return 0 if ratio <= GOAL else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
