#!/usr/bin/env python3
"""Times vtlextract on a collection of 200 generated diskette sets against the installer's
batch installation of the same sets, and the collection run with --jobs 8 against --jobs 1.

Each set is the sample distribution's script and layout with files of its own (random bytes
and text of varied sizes, packed, archived and split by instpack as the sample's are), on mixed
media: a third as directories, a third as 360K images, a third as a zip of the images. Timed,
each the best of --runs rounds:

- list, test and extract of the whole collection, one vtlextract per set, one after another;
- the installation of every set, one vtlinstall --batch per set into a fresh C:, one after
  another (the whole program: start-up, script, checks, copies, unpacking, WIN.INI);
- the collection extracted with --collection --jobs 1 and --jobs 8, and tested so.

Goals: extract at most the time of the installs; --jobs 8 at least 5 times faster than --jobs 1
on a machine of 8 cores or more.

    bench/vtlextract/run.py [BUILD_DIR] [--sets N] [--runs N]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time


def run(command, ok=(0,)):
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode not in ok:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.decode()[-2000:]}")


def make_sets(root, work, instpack, sample_data, count):
    """The collection's sets; returns the sources of each, in order."""
    sample = os.path.join(root, "samples", "vnotes")
    make = os.path.join(root, "samples", "make_diskettes.sh")
    rng = random.Random(27)
    sets = []
    for i in range(count):
        tree = os.path.join(work, "trees", str(i))
        shutil.copytree(sample, tree)
        # Records of a few kinds, as data files hold them: they pack as the sample's do.
        chunks = [bytes(rng.randrange(256) for _ in range(rng.randrange(4, 24))) for _ in range(24)]
        for folder, name, low, high in (("program", "VNOTES.EXE", 2000, 9000),
                                        ("data", "CARDS.DAT", 500, 3000),
                                        ("data", "INDEX.DAT", 300, 2000),
                                        ("data", "TEMPLATE.DAT", 8000, 20000)):
            data = bytearray()
            size = rng.randrange(low, high)
            while len(data) < size:
                data += rng.choice(chunks)
            with open(os.path.join(tree, folder, name), "wb") as f:
                f.write(bytes(data[:size]))
        with open(os.path.join(tree, "data", "WORDS.TXT"), "w") as f:
            words = ["card", "note", "index", "vantrel", "date", "entry", "list", "field"]
            f.write("\r\n".join(rng.choice(words) + str(rng.randrange(999))
                                for _ in range(rng.randrange(2800, 3400))))
        out = os.path.join(work, "sets", str(i))
        os.makedirs(out)
        template = os.path.join(tree, "data", "TEMPLATE.DAT")
        with open(template, "rb") as f:
            whole = f.read()
        size = len(whole)
        for _ in range(12):
            made = subprocess.run(["bash", make, instpack, tree, out, sample_data], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
            if made.returncode == 0:
                break
            # The packed template must make the two segments the script names.
            size = size * 2 if "makes 1 segments" in made.stderr.decode() else size * 2 // 3
            with open(template, "wb") as f:
                f.write((whole * 4)[:size])
        else:
            sys.exit(f"set {i} cannot be made: {made.stderr.decode()}")
        disks = [os.path.join(out, f"disk{n}") for n in (1, 2, 3)]
        images = [os.path.join(out, f"disk{n}.img") for n in (1, 2, 3)]
        if i % 3 == 0:
            sets.append(disks)
        elif i % 3 == 1:
            sets.append(images)
        else:
            archive = os.path.join(out, "set.zip")
            run(["zip", "-q", "-j", archive] + images)
            sets.append([archive])
    return sets


def best(runs, body, setup=lambda: None):
    times = []
    for _ in range(runs):
        setup()
        start = time.perf_counter()
        body()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--sets", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    bindir = os.path.abspath(os.path.join(args.build, "bin"))
    vtlextract = os.path.join(bindir, "vtlextract")
    install = os.path.join(bindir, "vtlinstall")
    instpack = os.path.join(bindir, "instpack")
    answers = os.path.join(root, "samples", "demo-answers.txt")
    data = os.path.abspath(os.path.join(args.build, "samples", "data"))
    for needed in (vtlextract, install, instpack, data):
        if not os.path.exists(needed):
            sys.exit(f"no {needed}: build vtlextract, install_program, instpack and sample_data"
                     " first")
    if shutil.which("zip") is None:
        sys.exit("no zip: bash scripts/setup.sh test")

    work = tempfile.mkdtemp(prefix="vt_vtlextract_bench_")
    try:
        sets = make_sets(root, work, instpack, data, args.sets)
        listing = os.path.join(work, "sets.txt")
        with open(listing, "w") as f:
            f.writelines("\t".join(s) + "\n" for s in sets)
        out = os.path.join(work, "out")

        def fresh(path):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)

        def clear():
            # The previous round's output goes before the clock starts: its removal is no
            # part of what is timed.
            fresh(out)

        def each(action):
            def body():
                for i, s in enumerate(sets):
                    extra = ["--extract", os.path.join(out, str(i))] if action == "extract" \
                        else [f"--{action}"]
                    run([vtlextract] + extra + s)
            return body

        def installs():
            for i, s in enumerate(sets):
                c = os.path.join(out, str(i))
                os.makedirs(c)
                run([install, "--batch", "--quiet", "--floppy", "A=" + ",".join(s), "--drive",
                     "C=" + c, "--answers", answers])

        def collection(jobs, action=("--extract", out)):
            def body():
                run([vtlextract, *action, "--collection", listing, "--report",
                     os.path.join(out, "report.jsonl"), "--jobs", str(jobs)], ok=(0, 1))
            return body

        figures = {
            "list": best(args.runs, each("list"), clear),
            "test": best(args.runs, each("test"), clear),
            "extract": best(args.runs, each("extract"), clear),
            "install": best(args.runs, installs, clear),
            "jobs 1": best(args.runs, collection(1), clear),
            "jobs 8": best(args.runs, collection(8), clear),
            "test jobs 1": best(args.runs, collection(1, ("--test",)), clear),
            "test jobs 8": best(args.runs, collection(8, ("--test",)), clear),
        }
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"{args.sets} sets, best of {args.runs} rounds, {os.cpu_count()} cores")
    for name, seconds in figures.items():
        print(f"  {name:12} {seconds:7.2f} s")
    ratio = figures["extract"] / figures["install"]
    speedup = figures["jobs 1"] / figures["jobs 8"]
    print(f"  extract / install       {ratio:5.2f}  (goal: at most 1)")
    print(f"  jobs 1 / jobs 8         {speedup:5.2f}  (goal: at least 5 on 8 cores)")
    print(f"  the same for --test     {figures['test jobs 1'] / figures['test jobs 8']:5.2f}")
    return 0 if ratio <= 1 and (speedup >= 5 or (os.cpu_count() or 1) < 8) else 1


if __name__ == "__main__":
    sys.exit(main())
