#!/usr/bin/env python3
"""Times vtlimage converting a data directory of old images against copying the same image files,
side by side in one run.

A data directory holds objects.pim, one entry file and about 40 MB of old images of the sizes a
screen of the time had (monochrome, three and four planes). Each round puts the old images back
and writes them through to the disk (as a user's images at rest are), then runs in turn, in an
order that alternates from round to round:

  vtlimage   the whole program in batch mode converting the directory in place;
  cp         one cp of every image file into a fresh directory (a plain copy);
  cp+fsync   a copy of every image file that flushes each one to the disk before the next (as a
             program that replaces each file safely on its own does);
  replace    vtlimage_safe_replace (built beside the benchmarks): each image replaced by a copy
             of itself with vtlimage's file work and crash safety, and no conversion.

After each of them the disk is synced, untimed, so that what one left for the disk to write
later (cp leaves all of its copy) does not slow the next.

Printed: the minimum and median wall-clock time of each and the ratios of vtlimage to the
others, taken round by round (so that a drift of the machine's speed cancels out). Goal: vtlimage
takes at most 2 times as long as the plain copy. The ratio of replace to cp is what the disk and
the file calls alone cost on the machine: a floor no crash-safe conversion in place goes below.

    bench/vtlimage/run.py [BUILD_DIR] [--runs N] [--megabytes MB] [--dir DIR]
"""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

GOAL = 2.0

# width, height, width bytes, planes: screen-sized pictures of every kind.
SHAPES = [
    (640, 480, 80, 4),
    (640, 350, 80, 3),
    (640, 480, 80, 1),
    (1024, 768, 128, 4),
    (101, 51, 14, 4),
    (720, 348, 90, 1),
]
FIELDS = (3, 7)  # the image fields of the one category
RECORD = 43 + 52 * 70


def objects_file(entries):
    record = bytearray(RECORD)
    record[0:6] = b"Photos"
    record[21:23] = struct.pack("<h", entries)
    for field in FIELDS:
        at = 43 + 70 * field
        record[at : at + 5] = b"Photo"
        record[at + 21] = 13
    return b"QX011\0" + bytes(record)


def entry_file(entries):
    out = bytearray(b"QX011\0\0\0")
    for i in range(entries):
        out += f"Item {i}".encode().ljust(28, b"\0")
    return bytes(out)


def old_image(shape, rng):
    width, height, width_bytes, planes = shape
    head = b"QX010\0" + bytes([0, 2, 0])
    head += struct.pack("<HHHHBBI", 0, width, height, width_bytes, planes, 1, 0)
    return head + rng.randbytes(planes * height * width_bytes)


def make_images(megabytes):
    rng = random.Random(42)
    images = {}
    total = 0
    i = 0
    while total < megabytes * 1024 * 1024:
        entry, field = divmod(i, len(FIELDS))
        name = f"000{entry:05d}.{FIELDS[field]:03d}"
        images[name] = old_image(SHAPES[i % len(SHAPES)], rng)
        total += len(images[name])
        i += 1
    return images, total


def write_synced(path, data):
    with open(path, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())


def fsync_copy(sources, target):
    """Copies each file and flushes it before the next."""
    for source in sources:
        with open(source, "rb") as f:
            data = f.read()
        fd = os.open(os.path.join(target, os.path.basename(source)),
                     os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            os.write(fd, data)
            os.fsync(fd)
        finally:
            os.close(fd)


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def run_checked(command):
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.decode()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--megabytes", type=int, default=40)
    parser.add_argument("--dir", default=None, help="where the files go (default: a temp dir)")
    args = parser.parse_args()

    vtlimage = os.path.join(args.build, "bin", "vtlimage")
    replace = os.path.join(args.build, "bench", "vtlimage_safe_replace")
    for program in (vtlimage, replace):
        if not os.access(program, os.X_OK):
            sys.exit(f"no {program}: build the targets vtlimage and vtlimage_safe_replace first")

    images, total = make_images(args.megabytes)
    entries = (len(images) + len(FIELDS) - 1) // len(FIELDS)
    work = tempfile.mkdtemp(prefix="vt_image_bench_", dir=args.dir)
    try:
        drive = os.path.join(work, "c")
        data = os.path.join(drive, "DATA")
        os.makedirs(os.path.join(drive, "WINDOWS"))
        os.makedirs(data)
        write_synced(os.path.join(data, "objects.pim"), objects_file(entries))
        write_synced(os.path.join(data, "obj00000.pim"), entry_file(entries))
        sources = [os.path.join(data, name) for name in sorted(images)]
        convert_cmd = [vtlimage, "--batch", "--drive", f"C={drive}", "--", "C:\\DATA"]

        def convert():
            run_checked(convert_cmd)

        def plain_copy():
            target = os.path.join(work, "cp")
            os.makedirs(target)
            run_checked(["cp"] + sources + [target])

        def flushed_copy():
            target = os.path.join(work, "fsync")
            os.makedirs(target)
            fsync_copy(sources, target)

        def safe_replace():
            run_checked([replace, data] + [os.path.basename(source) for source in sources])

        peers = [("vtlimage", convert), ("cp", plain_copy), ("cp+fsync", flushed_copy),
                 ("replace", safe_replace)]
        times = {name: [] for name, _ in peers}
        for run in range(args.runs):
            for name, data_bytes in images.items():
                write_synced(os.path.join(data, name), data_bytes)
            for copy in ("cp", "fsync"):
                shutil.rmtree(os.path.join(work, copy), ignore_errors=True)
            order = peers if run % 2 == 0 else list(reversed(peers))
            for name, action in order:
                times[name].append(timed(action))
                # What one left for the disk to write later does not slow the next.
                os.sync()
            with open(sources[0], "rb") as f:
                if f.read(7) != b"QX011\0\2":
                    sys.exit("vtlimage left the first image unconverted")

        def ratios(peer, of="vtlimage"):
            return [a / b for a, b in zip(times[of], times[peer])]

        print(f"{len(images)} images, {total / (1024 * 1024):.1f} MB, {args.runs} rounds"
              " (min / median)")
        for name, _ in peers:
            print(f"  {name:10} {min(times[name]) * 1000:8.1f} ms "
                  f"{statistics.median(times[name]) * 1000:8.1f} ms")
        plain = ratios("cp")
        flushed = ratios("cp+fsync")
        print(f"  vtlimage / cp        {min(plain):6.2f} {statistics.median(plain):6.2f}"
              f"   (goal: at most {GOAL})")
        print(f"  vtlimage / cp+fsync  {min(flushed):6.2f} {statistics.median(flushed):6.2f}")
        beside = ratios("replace")
        floor = ratios("cp", of="replace")
        print(f"  vtlimage / replace   {min(beside):6.2f} {statistics.median(beside):6.2f}")
        print(f"  replace / cp         {min(floor):6.2f} {statistics.median(floor):6.2f}"
              "   (the file work alone)")
        return 0 if statistics.median(plain) <= GOAL else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
