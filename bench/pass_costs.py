#!/usr/bin/env python3
"""What a whole conversion costs. First the host calls and user-space instructions per shown line:
the built program converts a 10,000-line source (one line in ten a comment) through a 60-entry
map of kind-1 entries (about 1.5 KB), answered from a file, output redirected; then the same with
the map and the source saved with LF line ends. The host calls
stand beside the four that the map's cycle alone takes for every shown line (open, fstat, one
read, close). Then the peak memory of runs whose maps are large, of long keywords and of short
ones, beside a run with a one-entry map.

    cmake --preset default && cmake --build --preset default && python3 bench/pass_costs.py [build]

Host calls are counted by strace -f -c over the whole run, start-up included; instructions by
valgrind's callgrind (user space only, and the same count on every run of the same binary);
peak memory is the run's largest resident set, as the kernel reports it for the finished child.
--top N also lists the N functions that spend the most instructions, with what they call;
--memory-only skips the counts.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAP_CYCLE_CALLS = 4
ENTRIES = 60
LINES = 10_000
ANSWERS = b"1\r SOURCE.CFG\rOUT.CFG\r"


def keyword(entry):
    return "keyword%d" % (100 + entry)


def write_workload(work, line_end=b"\r\n"):
    """The map and the source, their lines ended by `line_end`; returns the number of lines the
    program shows."""
    with open(os.path.join(work, "veskar.dat"), "wb") as out:
        for entry in range(ENTRIES):
            out.write(b"1%s%s %sTarget%d %s" % (line_end, keyword(entry).encode(), line_end,
                                                entry, line_end))
    rng = random.Random(20261222)
    shown = 0
    with open(os.path.join(work, "SOURCE.CFG"), "wb") as out:
        for line in range(LINES):
            pick = rng.randrange(10)
            if pick == 0:
                out.write(b"; comment line %d of the configuration%s" % (line, line_end))
                continue
            shown += 1
            if pick <= 2:
                out.write(b"Unknown%d some value that no entry carries%s"
                          % (rng.randrange(50), line_end))
                continue
            word = "".join(c.upper() if rng.randrange(2) else c
                           for c in keyword(rng.randrange(ENTRIES)))
            out.write(b"%s C:\\SOME\\PATH\\%d\\ and a text value%s" % (word.encode(), line,
                                                                       line_end))
    with open(os.path.join(work, "answers"), "wb") as out:
        out.write(ANSWERS)
    return shown


def run(command, work):
    with open(os.path.join(work, "answers"), "rb") as answers:
        subprocess.run(command, cwd=work, stdin=answers, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)


def peak_kib(program, work):
    """The largest resident set of one whole run, in KiB. Through time(1): a child forked from
    Python would count Python's own pages, which it holds until it runs the program."""
    report = os.path.join(work, "peak")
    run(["/usr/bin/time", "-f", "%M", "-o", report, program], work)
    return int(open(report).read().split()[-1])


# The largest map that is read whole and kept; a larger one goes through the 512-byte buffer.
KEPT_MAP_LIMIT = 16 * 1024 * 1024


def memory_workload(work, keyword_bytes, map_bytes):
    """A map of kind-1 entries with distinct keywords of `keyword_bytes` bytes, as many as fit in
    `map_bytes`, and a source of three lines: one matches the first entry, one the last, one none.
    Returns the map's size."""
    rng = random.Random(keyword_bytes)
    letters = "abcdefghijklmnopqrstuvwxyz"
    entry = 0
    first = last = b""
    with open(os.path.join(work, "veskar.dat"), "wb") as out:
        size = 0
        while True:
            head = ("%x." % entry).encode()
            word = head + "".join(rng.choice(letters)
                                  for _ in range(keyword_bytes - len(head))).encode()
            record = b"1\r\n%s\r\nT%d\r\n" % (word, entry)
            if entry > 0 and size + len(record) > map_bytes:
                break
            out.write(record)
            size += len(record)
            first = first or word
            last = word
            entry += 1
    with open(os.path.join(work, "SOURCE.CFG"), "wb") as out:
        out.write(b"%s 1\r\n%s 2\r\nnothing matches this line\r\n" % (first.upper(), last))
    with open(os.path.join(work, "answers"), "wb") as out:
        out.write(ANSWERS)
    return size


# (what, keyword bytes, map bytes): long keywords of the longest lines a map holds, and short ones.
MEMORY_CASES = (
    ("long keywords", 32_000, 2 * 1024 * 1024),
    ("long keywords", 32_000, KEPT_MAP_LIMIT),
    ("short keywords", 12, 2 * 1024 * 1024),
    ("short keywords", 12, KEPT_MAP_LIMIT),
)


def memory_report(program):
    """Peak memory of each case beside a run with a one-entry map, measured in the same run."""
    rows = []
    with tempfile.TemporaryDirectory(prefix="veskar-memory-") as work:
        memory_workload(work, 8, 1)
        baseline = peak_kib(program, work)
        for what, keyword_bytes, map_bytes in MEMORY_CASES:
            size = memory_workload(work, keyword_bytes, map_bytes)
            rows.append((what, keyword_bytes, size, peak_kib(program, work)))
    print("peak memory (largest resident set of the whole run):")
    print("  one-entry map: %d KiB" % baseline)
    for what, keyword_bytes, size, peak in rows:
        print("  %-14s of %5d bytes, map %8d bytes: %7d KiB, %5.2f x the map; "
              "above the one-entry run %5.2f x the map" %
              (what, keyword_bytes, size, peak, peak * 1024 / size,
               (peak - baseline) * 1024 / size))


def host_calls(program, work):
    """Every system call of the run, and the count of each kind."""
    report = os.path.join(work, "strace.txt")
    run(["strace", "-f", "-c", "-o", report, program], work)
    by_name = {}
    for row in open(report):
        fields = row.split()
        if len(fields) >= 5 and fields[-1] != "total" and fields[0][0].isdigit():
            by_name[fields[-1]] = int(fields[3])
    return sum(by_name.values()), by_name


def instructions(program, work, top):
    out = os.path.join(work, "callgrind.out")
    run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program], work)
    total = 0
    for row in open(out):
        if row.startswith("totals:") or row.startswith("summary:"):
            total = int(row.split()[1])
    listing = ""
    if top:
        listing = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                 capture_output=True, text=True).stdout
        rows = [r for r in listing.splitlines() if re.match(r"^\s*[\d,]+ \(", r)]
        listing = "\n".join(rows[:top])
    return total, listing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--top", type=int, default=0)
    parser.add_argument("--memory-only", action="store_true")
    args = parser.parse_args()
    program = os.path.join(ROOT, args.build, "veskar")
    if args.memory_only:
        memory_report(program)
        return 0
    work = tempfile.mkdtemp(prefix="veskar-costs-")
    try:
        shown = write_workload(work)
        calls, by_name = host_calls(program, work)
        total, listing = instructions(program, work, args.top)
        # The same files saved with LF line ends: read by them, at the cost of CR LF ones.
        lf_shown = write_workload(work, b"\n")
        lf_calls, _ = host_calls(program, work)
        lf_total, _ = instructions(program, work, 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("shown lines: %d" % shown)
    print("host calls per shown line:        %7.2f (the map's cycle alone: %d)"
          % (calls / shown, MAP_CYCLE_CALLS))
    print("  " + ", ".join("%s %.2f" % (name, count / shown)
                           for name, count in sorted(by_name.items(), key=lambda kv: -kv[1])
                           if count >= shown / 100))
    print("user-space instructions per line: %7.0f" % (total / shown))
    print("the same with LF line ends: host calls %.2f, instructions %.0f per shown line" %
          (lf_calls / lf_shown, lf_total / lf_shown))
    if listing:
        print("\ninclusive instructions (whole run) by function:\n" + listing)
    memory_report(program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
