#!/usr/bin/env python3
"""Runs every benchmark of the project side by side and prints the performance report as
Markdown: each figure beside the baseline measured in the same run.

    cmake --preset default && cmake --build --preset default && python3 bench/report.py
"""

import json
import os
import pty
import select
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, sys.argv[1] if len(sys.argv) > 1 else "build")
BENCH = os.path.join(BUILD, "bench")
VESKAR = os.path.join(BUILD, "veskar")


def run_benchmark(name, *extra):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([os.path.join(BENCH, name), "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json", *extra],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       cwd=tempfile.gettempdir())
        results = json.load(open(out.name))["benchmarks"]
    return {r["name"].split("/")[0]: r
            for r in results if r.get("run_type", "iteration") == "iteration"}


def ns(result):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[result["time_unit"]]
    return result["real_time"] * scale


def startup_to_first_screen(runs=20):
    """Milliseconds from the start of the program to the language prompt on a pseudo-terminal."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(VESKAR, [VESKAR])
        seen = b""
        while b"Select Language" not in seen:
            ready, _, _ = select.select([fd], [], [], 5)
            if not ready:
                break
            seen += os.read(fd, 65536)
        times.append((time.perf_counter() - start) * 1000)
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        os.close(fd)
    return statistics.median(times)


def sample_conversion_peak():
    """Peak resident memory (KiB) of converting the bundled sample, answers redirected."""
    with tempfile.TemporaryDirectory() as work:
        for name in ("veskar.dat", "BINKLEY.CFG"):
            with open(os.path.join(ROOT, "examples", name), "rb") as src, \
                    open(os.path.join(work, name), "wb") as dst:
                dst.write(src.read())
        report = os.path.join(work, "peak")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, VESKAR], cwd=work,
                       input=b"1\r BINKLEY.CFG\rMCMAIL1.CFG\r", stdout=subprocess.DEVNULL,
                       check=True)
        return int(open(report).read().split()[-1])


def main():
    rows = []
    num = run_benchmark("bench_numtext", "--benchmark_repetitions=3")
    for what, ours, peers in (
            ("read config-like texts", "BM_ReadConfig_Veskar",
             ("BM_ReadConfig_FromChars", "BM_ReadConfig_Strtod")),
            ("read 17-digit decimals", "BM_ReadLong_Veskar",
             ("BM_ReadLong_FromChars", "BM_ReadLong_Strtod")),
            ("write random doubles", "BM_WriteRandom_Veskar",
             ("BM_WriteRandom_ToChars", "BM_WriteRandom_Snprintf")),
            ("write small integers", "BM_WriteSmall_Veskar",
             ("BM_WriteSmall_ToChars", "BM_WriteSmall_Snprintf"))):
        mine = ns(num[ours])
        cells = ["%.1f ns" % mine] + ["%.1f ns (%.2f×)" % (ns(num[p]), ns(num[p]) / mine)
                                      for p in peers]
        rows.append((what, *cells))
    print("## Numbers (time per number; × = peer time / ours, above 1 means we are faster)\n")
    print("| case | veskar | from_chars / to_chars | strtod / snprintf |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")

    conv = run_benchmark("bench_conversion")
    ours, bare, awk = (ns(conv[k]) / 1e6
                       for k in ("BM_conversion_pass", "BM_bare_loop", "BM_awk_baseline"))
    print("\n## Conversion of 100,000 lines with a 60-entry map, read for every line\n")
    print("| what | time | time / bare loop's |")
    print("|---|---|---|")
    print("| veskar conversion pass | %.0f ms | %.2f |" % (ours, ours / bare))
    print("| bare loop: open, fstat, one read, close per line | %.0f ms | 1.00 |" % bare)
    print("| awk, map held in memory | %.0f ms | %.2f |" % (awk, awk / bare))
    costs = subprocess.run([sys.executable, os.path.join(ROOT, "bench", "pass_costs.py"),
                            os.path.relpath(BUILD, ROOT)], capture_output=True, text=True).stdout
    print("\nA whole run of 10,000 lines (`bench/pass_costs.py`):\n\n" +
          "\n".join("    " + row for row in costs.splitlines()))

    files = run_benchmark("bench_textfile")
    print("\n## Text files\n")
    print("| what | veskar | plain host calls for the same bytes | veskar / plain |")
    print("|---|---|---|---|")
    for what, ours, base, unit, scale in (
            ("read a 100,000-line file", "BM_ReadLines", "BM_ReadLinesBaseline", "ms", 1e6),
            ("open, read whole, close a 2 KB map, once", "BM_MapCycle", "BM_MapCycleBaseline",
             "µs", 1e3)):
        print("| %s | %.2f %s | %.2f %s | %.2f |"
              % (what, ns(files[ours]) / scale, unit, ns(files[base]) / scale, unit,
                 ns(files[ours]) / ns(files[base])))
    calls = files["BM_MapCycle"].get("host_calls_per_cycle")
    if calls:
        print("\nHost calls per map cycle: %d." % calls)

    disp = run_benchmark("bench_display")
    shown = disp["BM_ScreenLinesThroughTerminalDisplay"]
    ratio = shown.get("terminal_bytes_per_text_byte", 0)
    print("\n## Terminal output of 10,000 shown lines of 60 bytes\n")
    print("| what | time | terminal bytes per text byte | per shown line |")
    print("|---|---|---|---|")
    print("| screen model through the terminal display | %.2f ms | %.4f | %.1f |" %
          (ns(shown) / 1e6, ratio, ratio * 60))
    window = disp["BM_ScreenLinesThroughAWindow"]
    ratio = window.get("terminal_bytes_per_text_byte", 0)
    print("| the same on a terminal of 80 by 12, in a window | %.2f ms | %.4f | %.1f |" %
          (ns(window) / 1e6, ratio, ratio * 60))
    raw = disp["BM_RawTextBaseline"]
    print("| the raw text with CR LF, written as it is | %.2f ms | %.4f | %.1f |" %
          (ns(raw) / 1e6, raw.get("terminal_bytes_per_text_byte", 62 / 60), 62))

    print("\n## The whole program\n")
    print("| what | figure |")
    print("|---|---|")
    print("| start-up to the language prompt on a pseudo-terminal (median of 20) | %.1f ms |"
          % startup_to_first_screen())
    print("| peak resident memory converting the sample | %d KiB |" % sample_conversion_peak())


if __name__ == "__main__":
    main()
