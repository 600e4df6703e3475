#!/usr/bin/env python3
"""What `veskar --check` costs beside a baseline measured in the same run, on three kinds of
large files:

1. 160,000 entries that share one keyword (`1`, `sys`, `T<i>`; a 2.5 MiB map), the map alone:
   the check's time beside the conversion's of a one-line source with the same map, which reads
   the map once and keeps it.
2. 1.4 million short entries (`1`, four letters or digits, an empty target; a 15 MiB map): the
   check's peak memory beside the conversion's for the same map, and beside the map's bytes.
3. 200,000 entries (a 5.6 MB map) against 10,000 source lines (one in ten a comment, a third of
   the rest taking no entry): the check's time beside reading the two files once (cat).

    cmake --preset release && cmake --build --preset release &&
        python3 bench/check_costs.py build-release [--before OTHER/veskar]

Times are the median wall time of three runs; peak memory is the largest resident set of the
finished child. --before runs the same cases with another build of the program (an older one,
say) and prints its figures beside.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ANSWERS = b"1\r SOURCE.CFG\rOUT.CFG\r"
RUNS = 3


def write(work, name, data):
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)


def shared_keyword(work):
    write(work, "veskar.dat", b"".join(b"1\r\nsys\r\nT%d\r\n" % i for i in range(160_000)))
    write(work, "SOURCE.CFG", b"System X\r\n")


def short_entries(work):
    alphabet = b"abcdefghijklmnopqrstuvwxyz0123456789"

    def keyword(i):
        return bytes(alphabet[i // 36 ** k % 36] for k in range(4))

    write(work, "veskar.dat", b"".join(b"1\r\n" + keyword(i) + b"\r\n\r\n"
                                       for i in range(1_400_000)))
    write(work, "SOURCE.CFG", b"abcd x\r\n")


def many_entries_many_lines(work):
    rng = random.Random(33)
    write(work, "veskar.dat", b"".join(b"1\r\nkey%06d\r\nTarget%06d\r\n" % (i, i)
                                       for i in range(200_000)))
    lines = []
    for n in range(10_000):
        if n % 10 == 0:
            lines.append(b"; a comment")
        elif n % 3 == 0:
            lines.append(b"Nothing %d" % n)
        else:
            lines.append(b"KEY%06d value %d" % (rng.randrange(200_000), n))
    write(work, "SOURCE.CFG", b"".join(line + b"\r\n" for line in lines))


def timed(command, work, answers=None):
    """Median wall seconds and the largest peak resident set (KiB) of the runs."""
    seconds, peaks = [], []
    report = os.path.join(work, "peak")
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=work,
                       input=answers, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds.append(time.perf_counter() - start)
        with open(report) as f:
            peaks.append(int(f.read().split()[-1]))
    return statistics.median(seconds), max(peaks)


def measure(program, work):
    check = timed([program, "--check"], work)
    check_source = timed([program, "--check", "SOURCE.CFG"], work)
    convert = timed([program], work, ANSWERS)
    return check, check_source, convert


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-release")
    parser.add_argument("--before", help="another build of the program, measured beside")
    args = parser.parse_args()
    programs = [("now", os.path.join(ROOT, args.build, "veskar"))]
    if args.before:
        programs.append(("before", os.path.abspath(args.before)))
    for what, make in (("160,000 entries sharing a keyword", shared_keyword),
                       ("1.4 million short entries", short_entries),
                       ("200,000 entries, 10,000 source lines", many_entries_many_lines)):
        with tempfile.TemporaryDirectory(prefix="veskar-check-costs-") as work:
            make(work)
            map_bytes = os.path.getsize(os.path.join(work, "veskar.dat"))
            source_bytes = os.path.getsize(os.path.join(work, "SOURCE.CFG"))
            read_once, _ = timed(["cat", "veskar.dat", "SOURCE.CFG"], work)
            print("%s: a map of %d bytes, a source of %d bytes; reading both once (cat): "
                  "%.3f s" % (what, map_bytes, source_bytes, read_once))
            for name, program in programs:
                (check, check_peak), (source, source_peak), (convert, convert_peak) = \
                    measure(program, work)
                print("  %-6s --check: %.3f s, %d KiB (%.1f x the map); --check SOURCE.CFG: "
                      "%.3f s (%.1f x reading once), %d KiB; the conversion: %.3f s, %d KiB "
                      "(%.1f x the map); check / conversion: time %.2f, memory %.2f"
                      % (name, check, check_peak, check_peak * 1024 / map_bytes, source,
                         source / read_once, source_peak, convert, convert_peak,
                         convert_peak * 1024 / map_bytes, source / convert,
                         source_peak / convert_peak))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
