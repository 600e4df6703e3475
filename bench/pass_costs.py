#!/usr/bin/env python3
"""What a whole conversion costs. First the host calls and user-space instructions per shown line
of four whole runs, answered from a file, output redirected: a 10,000-line source (one line in
ten a comment, a third of the rest matching no entry) through a map of 60 keywords of 3 to 11
letters and through one of 2,000 keywords of 3 to 39 letters (kind-1 entries, each keyword
followed by a blank, the source lines starting with a keyword in capitals), the bundled map on
the bundled sample, and the small map and its source again, saved with LF line ends. Beside them,
the floor: a bare loop (map_floor) that makes, for every
shown line, only what the map's rules force (open, fstat, one read, close, and the comparison
with the last reading). Then the peak memory of runs whose maps are large, of long keywords and
of short ones, beside a run with a one-entry map.

    cmake --preset default && cmake --build --preset default && python3 bench/pass_costs.py [build]

Host calls are counted by strace -f -c over the whole run, start-up included; instructions by
valgrind's callgrind (user space only, and the same count on every run of the same binary), with
the shares of the keyword index's lookup and of the comparison of the map's bytes; peak memory is
the run's largest resident set, as the kernel reports it for the finished child.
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
LINES = 10_000
ANSWERS = b"1\r SOURCE.CFG\rOUT.CFG\r"
LETTERS = "abcdefghijklmnopqrstuvwxyz"

# (what, keywords, shortest, longest)
KEYWORD_MAPS = (
    ("60 keywords of 3 to 11 letters", 60, 3, 11),
    ("2,000 keywords of 3 to 39 letters", 2_000, 3, 39),
)


def distinct_keywords(count, shortest, longest):
    """Random keywords of small letters, as many of each length as the count allows."""
    rng = random.Random(count)
    seen = set()
    words = []
    while len(words) < count:
        length = shortest + len(words) % (longest - shortest + 1)
        word = "".join(rng.choice(LETTERS) for _ in range(length))
        if word not in seen:
            seen.add(word)
            words.append(word)
    rng.shuffle(words)
    return words


def write_answers(work, source):
    with open(os.path.join(work, "answers"), "wb") as out:
        out.write(b"1\r %s\rOUT.CFG\r" % source.encode())


def keyword_workload(work, count, shortest, longest, line_end=b"\r\n"):
    """The map and the source, their lines ended by `line_end`; returns the number of lines the
    program shows."""
    words = distinct_keywords(count, shortest, longest)
    with open(os.path.join(work, "veskar.dat"), "wb") as out:
        for word in words:
            out.write(b"1%s%s %s%s %s" % (line_end, word.encode(), line_end,
                                          word.capitalize().encode(), line_end))
    rng = random.Random(20261222)
    shown = 0
    with open(os.path.join(work, "SOURCE.CFG"), "wb") as out:
        for line in range(LINES):
            pick = rng.randrange(30)
            if pick < 3:
                out.write(b"; comment line %d of the configuration%s" % (line, line_end))
                continue
            shown += 1
            if pick < 12:
                # A word that no keyword with its blank begins.
                while True:
                    word = "".join(rng.choice(LETTERS)
                                   for _ in range(rng.randint(shortest, longest)))
                    if not any((word + " ").startswith(w + " ") for w in words):
                        break
            else:
                word = rng.choice(words)
            out.write(b"%s C:\\SOME\\PATH\\%d\\ and a text value%s" % (word.upper().encode(), line,
                                                                       line_end))
    write_answers(work, "SOURCE.CFG")
    return shown


def bundled_workload(work):
    for name in ("veskar.dat", "BINKLEY.CFG"):
        shutil.copy(os.path.join(ROOT, "examples", name), os.path.join(work, name))
    write_answers(work, "BINKLEY.CFG")
    with open(os.path.join(work, "BINKLEY.CFG"), "rb") as source:
        lines = source.read().split(b"\r\n")
    return sum(1 for line in lines[:-1] if not line.startswith(b";"))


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


# The parts of a line's cost that are named apart: the lookup among the keywords, and the
# comparison of the map's fresh reading with the kept one.
SHARES = (("the index's find", "KeywordIndex::find("), ("comparing the map", "MapCache::holds("))


def instructions(command, work, top=0, answered=True):
    """The run's user-space instructions, the inclusive ones of each of SHARES, and with --top the
    listing of the functions that spend the most."""
    out = os.path.join(work, "callgrind.out")
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + command
    if answered:
        run(command, work)
    else:
        subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
    total = 0
    for row in open(out):
        if row.startswith("totals:") or row.startswith("summary:"):
            total = int(row.split()[1])
    listing = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                             capture_output=True, text=True).stdout
    rows = [r for r in listing.splitlines() if re.match(r"^\s*[\d,]+ \(", r)]
    shares = {}
    for what, name in SHARES:
        # A function that has code of other files inlined is listed once for each; the largest
        # inclusive figure is the whole function's.
        shares[what] = max([int(r.split()[0].replace(",", "")) for r in rows if name in r],
                           default=0)
    return total, shares, "\n".join(rows[:top])


def cost_report(program, build, top):
    print("per shown line of a whole run:")
    print("  %-38s %6s %10s %8s %8s %12s %10s" % ("", "shown", "host calls", "instr.", "index",
                                                  "map compared", "floor"))
    loop = os.path.join(ROOT, build, "bench", "map_floor")
    workloads = [(what, lambda work, c=count, s=shortest, n=longest:
                  keyword_workload(work, c, s, n))
                 for what, count, shortest, longest in KEYWORD_MAPS]
    workloads.append(("the bundled map on the bundled sample", bundled_workload))
    # Read by their LF line ends, at the cost of CR LF ones.
    _, count, shortest, longest = KEYWORD_MAPS[0]
    workloads.append(("the same 60, saved with LF line ends",
                      lambda work: keyword_workload(work, count, shortest, longest, b"\n")))
    for what, make in workloads:
        work = tempfile.mkdtemp(prefix="veskar-costs-")
        try:
            shown = make(work)
            calls, by_name = host_calls(program, work)
            total, shares, listing = instructions([program], work, top)
            source = "SOURCE.CFG" if os.path.exists(os.path.join(work, "SOURCE.CFG")) \
                else "BINKLEY.CFG"
            loop_total = instructions([loop, "veskar.dat", source], work, answered=False)[0]
            loop_bare = instructions([loop, "veskar.dat", source, "--no-compare"], work,
                                     answered=False)[0]
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print("  %-38s %6d %10.2f %8.0f %8.0f %12.0f %10.0f" % (
            what, shown, calls / shown, total / shown, shares["the index's find"] / shown,
            shares["comparing the map"] / shown, (loop_total - loop_bare) / shown))
        print("  %-38s host calls: %s; the bare loop: %.0f" % (
            "", ", ".join("%s %.2f" % (name, count / shown)
                          for name, count in sorted(by_name.items(), key=lambda kv: -kv[1])
                          if count >= shown / 100), loop_total / shown))
        if listing:
            print("\ninclusive instructions (whole run) by function:\n" + listing + "\n")
    print("(index: the keyword index's lookup; map compared: the fresh reading of the map "
          "compared with the kept one; floor: that comparison alone in the bare loop, which "
          "makes the map's cycle of %d host calls and nothing else)" % MAP_CYCLE_CALLS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--top", type=int, default=0)
    parser.add_argument("--memory-only", action="store_true")
    args = parser.parse_args()
    program = os.path.join(ROOT, args.build, "veskar")
    if not args.memory_only:
        cost_report(program, args.build, args.top)
    memory_report(program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
