#!/usr/bin/env python3
"""Host calls and user-space instructions per shown line of a whole conversion: the built program
converts a 10,000-line source (one line in ten a comment) through a 60-entry map of kind-1
entries (about 1.5 KB), answered from a file, output redirected. The host calls stand beside the
four that the map's cycle alone takes for every shown line (open, fstat, one read, close).

    cmake --preset default && cmake --build --preset default && python3 bench/pass_costs.py [build]

Host calls are counted by strace -f -c over the whole run, start-up included; instructions by
valgrind's callgrind (user space only, and the same count on every run of the same binary).
--top N also lists the N functions that spend the most instructions, with what they call.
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


def write_workload(work):
    """The map and the source; returns the number of lines the program shows."""
    with open(os.path.join(work, "veskar.dat"), "wb") as out:
        for entry in range(ENTRIES):
            out.write(b"1\r\n%s \r\nTarget%d \r\n" % (keyword(entry).encode(), entry))
    rng = random.Random(20261222)
    shown = 0
    with open(os.path.join(work, "SOURCE.CFG"), "wb") as out:
        for line in range(LINES):
            pick = rng.randrange(10)
            if pick == 0:
                out.write(b"; comment line %d of the configuration\r\n" % line)
                continue
            shown += 1
            if pick <= 2:
                out.write(b"Unknown%d some value that no entry carries\r\n" % rng.randrange(50))
                continue
            word = "".join(c.upper() if rng.randrange(2) else c for c in keyword(rng.randrange(ENTRIES)))
            out.write(b"%s C:\\SOME\\PATH\\%d\\ and a text value\r\n" % (word.encode(), line))
    with open(os.path.join(work, "answers"), "wb") as out:
        out.write(ANSWERS)
    return shown


def run(command, work):
    with open(os.path.join(work, "answers"), "rb") as answers:
        subprocess.run(command, cwd=work, stdin=answers, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)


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
    args = parser.parse_args()
    program = os.path.join(ROOT, args.build, "veskar")
    work = tempfile.mkdtemp(prefix="veskar-costs-")
    try:
        shown = write_workload(work)
        calls, by_name = host_calls(program, work)
        total, listing = instructions(program, work, args.top)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("shown lines: %d" % shown)
    print("host calls per shown line:        %7.2f (the map's cycle alone: %d)" % (calls / shown,
                                                                            MAP_CYCLE_CALLS))
    print("  " + ", ".join("%s %.2f" % (name, count / shown)
                           for name, count in sorted(by_name.items(), key=lambda kv: -kv[1])
                           if count >= shown / 100))
    print("user-space instructions per line: %7.0f" % (total / shown))
    if listing:
        print("\ninclusive instructions (whole run) by function:\n" + listing)
    return 0


if __name__ == "__main__":
    sys.exit(main())
