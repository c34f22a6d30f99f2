#!/usr/bin/env python3
"""The disk alone, with no vtlextract: 200 "sets" of 40 new files each, every file written
through (fdatasync) before its set's directory is renamed into place, as an extracting
collection writes them, run by 1 and by 8 processes, with and without a temporary file made and
removed beside each file (as the set's packed and split files leave), and with and without the
write-through. What --jobs 8 can gain over --jobs 1 on this disk.

    bench/vtlextract/write_through_model.py [--dir DIR]   (DIR: where to write, default /tmp)
"""
import argparse
import multiprocessing
import os
import shutil
import tempfile
import time

SETS = 200
FILES = 40
DATA = os.urandom(20000)


def one_set(out, number, temporaries, write_through):
    staging = os.path.join(out, f".set-{number}")
    os.makedirs(staging)
    fds = []
    for k in range(FILES):
        if temporaries:
            temporary = os.path.join(staging, f"~{k}.tmp")
            with open(temporary, "wb") as f:
                f.write(DATA[:1000])
            os.unlink(temporary)
        fd = os.open(os.path.join(staging, f"F{k}.DAT"), os.O_WRONLY | os.O_CREAT, 0o644)
        os.write(fd, DATA[:(k * 997) % len(DATA) + 100])
        fds.append(fd)
    for fd in fds:
        if write_through:
            os.fdatasync(fd)
        os.close(fd)
    os.rename(staging, os.path.join(out, str(number)))


def timed(out, jobs, temporaries, write_through):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with multiprocessing.Pool(jobs) as pool:
        start = time.perf_counter()
        pool.starmap(one_set, [(out, n, temporaries, write_through) for n in range(SETS)])
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vt_write_through_model_", dir=args.dir)
    out = os.path.join(work, "out")
    try:
        for temporaries, write_through in ((False, True), (True, True), (True, False)):
            one = min(timed(out, 1, temporaries, write_through) for _ in range(2))
            eight = min(timed(out, 8, temporaries, write_through) for _ in range(2))
            print(f"temporaries {'yes' if temporaries else 'no ':3}  write-through "
                  f"{'yes' if write_through else 'no ':3}  jobs 1 {one:5.2f} s  jobs 8 "
                  f"{eight:5.2f} s  ratio {one / eight:4.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
