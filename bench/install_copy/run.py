#!/usr/bin/env python3
"""Times the installation of one large plain file and a directory of small ones by the install
program in batch mode against cp copying the same files, side by side in one run.

A diskette directory holds install.inf, a file of SIZE bytes of random data and SMALL files of
16 KB in a subdirectory; each round installs them into a fresh drive C: (the whole program:
start-up, script, checks, the copies and the finish, which writes every file and directory
through to the disk) and, with --unsafe-io, without writing them through; and copies them with
cp into a fresh directory of the same file system, once alone and once followed by sync of the
copied files and their directories; the four in alternating order. Printed: the best
wall-clock time of each and two ratios: the durable install against cp followed by sync, the
install with --unsafe-io against cp alone. Goal: each at most 1.2.

    bench/install_copy/run.py [BUILD_DIR] [--runs N] [--size BYTES] [--small N] [--dir DIR]
"""
import argparse
import filecmp
import os
import shlex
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
SMALL_RECORD = """(0, 0, "SMALL\\\\*.DAT", "SMALL\\\\", NONE)
"""


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.decode()}")
    return elapsed


def write_random(path, size):
    with open(path, "wb") as f:
        remaining = size
        while remaining > 0:
            chunk = min(remaining, 1 << 20)
            f.write(os.urandom(chunk))
            remaining -= chunk


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size", type=int, default=64 * 1024 * 1024)
    parser.add_argument("--small", type=int, default=64, help="files of 16 KB beside the big one")
    parser.add_argument("--dir", default=None, help="where the files go (default: a temp dir)")
    args = parser.parse_args()

    install = os.path.join(args.build, "bin", "vtlinstall")
    if not os.access(install, os.X_OK):
        sys.exit(f"no {install}: build the target install_program first")

    work = tempfile.mkdtemp(prefix="vt_install_copy_", dir=args.dir)
    try:
        disk = os.path.join(work, "disk1")
        os.makedirs(os.path.join(disk, "SMALL"))
        with open(os.path.join(disk, "INSTALL.INF"), "w", newline="\r\n") as f:
            script = SCRIPT + (SMALL_RECORD if args.small > 0 else "")
            f.write(script.replace("\\\\", "\\"))
        source = os.path.join(disk, "BIG.DAT")
        write_random(source, args.size)
        small = [f"F{i:05d}.DAT" for i in range(args.small)]
        for name in small:
            write_random(os.path.join(disk, "SMALL", name), 16 * 1024)

        best = {}
        peers = ["install", "install --unsafe-io", "cp", "cp + sync"]
        for run in range(args.runs):
            drive = os.path.join(work, "C")
            copy_dir = os.path.join(work, "cp")
            order = peers if run % 2 == 0 else list(reversed(peers))
            for name in order:
                target = drive if name.startswith("install") else copy_dir
                shutil.rmtree(target, ignore_errors=True)
                os.makedirs(target)
                if name.startswith("install"):
                    command = [install, "--batch", "--floppy", f"A={disk}", "--drive", f"C={target}"]
                    if name.endswith("--unsafe-io"):
                        command.append("--unsafe-io")
                else:
                    copy = (f"cp {shlex.quote(source)} {shlex.quote(os.path.join(disk, 'SMALL'))} "
                            f"{shlex.quote(target)}/ -r")
                    if name == "cp + sync":
                        files = [os.path.join(target, "BIG.DAT"), os.path.join(target, "SMALL")]
                        files += [os.path.join(target, "SMALL", n) for n in small]
                        copy += " && sync " + " ".join(shlex.quote(f) for f in files + [target])
                    command = ["sh", "-c", copy]
                subprocess.run(["sync"], check=True)  # no peer writes out another's data
                t = timed(command)
                best[name] = t if name not in best else min(best[name], t)
                if name.startswith("install"):
                    installed = os.path.join(target, "VANTREL", "BIG.DAT")
                    if not filecmp.cmp(source, installed, shallow=False):
                        sys.exit("the installed file differs from the source")
                    installed_small = os.path.join(target, "VANTREL", "SMALL")
                    if small and len(os.listdir(installed_small)) != len(small):
                        sys.exit("not every small file was installed")

        durable = best["install"] / best["cp + sync"]
        unsafe = best["install --unsafe-io"] / best["cp"]
        print(f"files            1 of {args.size} bytes and {args.small} of 16 KB, "
              f"best of {args.runs} runs")
        for name in peers:
            print(f"{name:20} {best[name] * 1000:8.1f} ms")
        print(f"install / (cp + sync)           {durable:6.2f}  (goal: at most {GOAL})")
        print(f"install --unsafe-io / cp        {unsafe:6.2f}  (goal: at most {GOAL})")
        return 0 if durable <= GOAL and unsafe <= GOAL else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
