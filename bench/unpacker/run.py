#!/usr/bin/env python3
"""Compares the unpacker with ncompress's decoder (compress -dc, 12-bit codes) on a mixed corpus
of text, C headers and binaries that it gathers from this machine.

Each file is packed by our packer and by compress -b12; each decoder then decodes its own
stream of the same data, as a process reading a file and writing to /dev/null (ours as the
installer unpacks a file). Printed: the output throughput of both (bytes per second of
processor time, best of several runs taken in turn) and their instructions per output byte
under callgrind, with the ratios. Goals: on the whole corpus, throughput at least 2.5 times
ncompress's, and on no part of it below 1.5 times.

    bench/unpacker/run.py [BUILD_DIR] [--runs N] [--size BYTES]
"""
import argparse
import filecmp
import glob
import os
import resource
import shutil
import subprocess
import sys
import tempfile

THROUGHPUT_GOAL = 2.5
PART_THROUGHPUT_GOAL = 1.5


def gather(pattern_sets, size, out_path):
    """Concatenates the files matching the patterns, in name order, up to size bytes."""
    written = 0
    with open(out_path, "wb") as out:
        for pattern in pattern_sets:
            for path in sorted(glob.glob(pattern, recursive=True)):
                if written >= size:
                    return written
                if not os.path.isfile(path) or os.path.islink(path):
                    continue
                try:
                    with open(path, "rb") as f:
                        data = f.read(size - written)
                except OSError:
                    continue
                out.write(data)
                written += len(data)
    return written


def run_time(command):
    """The processor time (user and system) of one run: less disturbed by other work on the
    machine than the time on the clock."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def best_times(commands, runs):
    """The least time of each command over the runs, taken in turn, so that both decoders meet
    the same conditions on the machine."""
    best = [None] * len(commands)
    for _ in range(runs):
        for i, command in enumerate(commands):
            used = run_time(command)
            best[i] = used if best[i] is None else min(best[i], used)
    return best


def instructions(command, work):
    out_file = os.path.join(work, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    for line in result.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split("Collected :")[1].strip().replace(",", ""))
    raise RuntimeError("callgrind gave no count for " + " ".join(command))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--size", type=int, default=4 << 20, help="bytes of each corpus part")
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "unpacker_bench")
    for tool, hint in ((bench, "build the unpacker_bench target"), ("compress", "install ncompress"),
                       ("valgrind", "install valgrind")):
        if shutil.which(tool) is None and not os.access(tool, os.X_OK):
            sys.exit(f"run.py: {tool} not found ({hint})")

    parts = {
        "text": ["/usr/share/doc/**/copyright", "/usr/share/common-licenses/*"],
        "headers": ["/usr/include/**/*.h"],
        "binaries": ["/usr/bin/*", "/usr/lib/x86_64-linux-gnu/*.so*"],
    }
    with tempfile.TemporaryDirectory(prefix="unpacker_bench_") as work:
        rows = []
        for name, patterns in parts.items():
            plain = os.path.join(work, name)
            size = gather(patterns, args.size, plain)
            if size == 0:
                sys.exit(f"run.py: found nothing for the {name} part")
            ours = plain + ".lzw"
            theirs = plain + ".Z"
            subprocess.run([bench, "pack", plain, ours], check=True)
            with open(theirs, "wb") as f:
                subprocess.run(["compress", "-b12", "-c", plain], stdout=f, check=True)
            for command in ([bench, "decode", ours], ["compress", "-dc", theirs]):
                back = plain + ".back"
                with open(back, "wb") as f:
                    subprocess.run(command, stdout=f, check=True)
                if not filecmp.cmp(back, plain, shallow=False):
                    sys.exit(f"run.py: {command[0]} did not give back the {name} part")
            our_cmd = [bench, "decode", ours]
            their_cmd = ["compress", "-dc", theirs]
            our_time, their_time = best_times([our_cmd, their_cmd], args.runs)
            rows.append({
                "name": name, "size": size,
                "our_packed": os.path.getsize(ours), "their_packed": os.path.getsize(theirs),
                "our_time": our_time, "their_time": their_time,
                "our_ir": instructions(our_cmd, work), "their_ir": instructions(their_cmd, work),
            })

    print(f"{'part':<10}{'bytes':>10}{'packed':>10}{'.Z':>10}{'MB/s':>9}{'MB/s nc':>9}{'ratio':>7}"
          f"{'Ir/B':>7}{'Ir/B nc':>9}")
    for r in rows:
        print(f"{r['name']:<10}{r['size']:>10}{r['our_packed']:>10}{r['their_packed']:>10}"
              f"{r['size'] / r['our_time'] / 1e6:>9.1f}{r['size'] / r['their_time'] / 1e6:>9.1f}"
              f"{r['their_time'] / r['our_time']:>7.2f}"
              f"{r['our_ir'] / r['size']:>7.1f}{r['their_ir'] / r['size']:>9.1f}")
    total = sum(r["size"] for r in rows)
    our_speed = total / sum(r["our_time"] for r in rows)
    their_speed = total / sum(r["their_time"] for r in rows)
    lowest = min(rows, key=lambda r: r["their_time"] / r["our_time"])
    our_ipb = sum(r["our_ir"] for r in rows) / total
    their_ipb = sum(r["their_ir"] for r in rows) / total
    print(f"throughput on the mixed corpus: unpacker {our_speed / 1e6:.1f} MB/s, ncompress "
          f"{their_speed / 1e6:.1f} MB/s, ratio {our_speed / their_speed:.2f} "
          f"(goal at least {THROUGHPUT_GOAL:.1f})")
    print(f"lowest ratio of a part: {lowest['their_time'] / lowest['our_time']:.2f} "
          f"({lowest['name']}; goal at least {PART_THROUGHPUT_GOAL:.1f})")
    print(f"instructions per output byte: unpacker {our_ipb:.1f}, ncompress {their_ipb:.1f}, "
          f"ratio {their_ipb / our_ipb:.2f}")

if __name__ == "__main__":
    main()
