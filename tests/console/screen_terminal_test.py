#!/usr/bin/env python3
"""The screen on a real terminal: the screen demo runs in a private tmux server at 80 by 25.

Checks: the text window scrolls while the bottom line (the function-key line) stays put, code
page 437 glyphs are drawn, the failure report and the closing wait appear, a key ends the wait,
and afterwards the terminal is back in its normal mode with the program's text still on the
screen. A second run ends the closing wait with SIGTERM and checks the same restore.

Usage: screen_terminal_test.py <screen_demo binary>. Exit status 77 when tmux is missing.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command_line, fail, require  # noqa: E402
from scratch_case import Scratch  # noqa: E402
from tmux_pane import Pane, quote  # noqa: E402

DEADLINE = 20.0  # seconds for any one thing to appear


def open_pane(workdir, command):
    return Pane("screen", "cd %s && %s; sleep 86400" % (quote(workdir), command),
                deadline=DEADLINE)


def check(condition, message):
    if not condition:
        fail(message)


def wait_for_file(path):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        if os.path.exists(path) and open(path).read().endswith("\n"):
            return open(path).read().strip()
        time.sleep(0.05)
    fail("no file " + path)


FKEYS = "".join(str(k).ljust(8) for k in range(1, 11)).rstrip()
REPORT = re.compile(r"^Illegal function call in module VESKAR   at address "
                    r"[0-9A-F]{4}:[0-9A-F]{4}$")
TAIL = "; echo $? > status; stty -a > stty.txt; echo done > finished"


def check_normal_mode(workdir):
    modes = open(os.path.join(workdir, "stty.txt")).read().split()
    for flag in ("icanon", "echo", "isig", "icrnl", "opost"):
        check(flag in modes and "-" + flag not in modes, "terminal mode %s not back: %s" %
              (flag, " ".join(modes)))


def key_ends_the_wait(demo, workdir):
    pane = open_pane(workdir, command_line(demo) + TAIL)
    try:
        pane.wait_text("Hit any key to return to system")
        rows = pane.screen()
        check(rows[24] == FKEYS, "bottom line moved or changed: %r" % rows[24])
        check(all("line 01" not in row for row in rows), "the window did not scroll")
        glyph_rows = [row for row in rows if row.startswith("glyphs")]
        check(glyph_rows == ["glyphs \u263a \u2190 \u25a0 end"], "glyphs: %r" % glyph_rows)
        at = rows.index(glyph_rows[0])
        check(rows[at + 1] == "", "no empty line before the report: %r" % rows[at + 1])
        check(REPORT.match(rows[at + 2]) is not None, "report: %r" % rows[at + 2])
        check(rows[at + 3] == "" and rows[at + 4] == "Hit any key to return to system",
              "closing wait: %r" % rows[at + 3:at + 5])
        check(rows[at - 1] == "line 30", "last shown line: %r" % rows[at - 1])
        state = pane.state("cursor_flag", "wrap_flag", "scroll_region_upper",
                           "scroll_region_lower", "alternate_on")
        check(state == {"cursor_flag": "0", "wrap_flag": "0", "scroll_region_upper": "0",
                        "scroll_region_lower": "23", "alternate_on": "0"},
              "modes while running: %s" % state)

        # The wait discards what was typed before it began, and its start cannot be seen from
        # outside: the key is sent again until the program has ended.
        finished = os.path.join(workdir, "finished")
        end = time.monotonic() + DEADLINE
        while not os.path.exists(finished) and time.monotonic() < end:
            pane.keys("x")
            time.sleep(0.3)
        wait_for_file(finished)
        check(open(os.path.join(workdir, "status")).read().strip() == "1", "exit status")
        check_normal_mode(workdir)
        after = pane.screen()
        check(any(REPORT.match(row) for row in after), "the report left the screen")
        check(any(row == "glyphs \u263a \u2190 \u25a0 end" for row in after),
              "the shown text left the screen")
        check(FKEYS not in after, "the function-key line stayed on")
        state = pane.state("cursor_flag", "wrap_flag", "scroll_region_upper",
                           "scroll_region_lower")
        check(state == {"cursor_flag": "1", "wrap_flag": "1", "scroll_region_upper": "0",
                        "scroll_region_lower": "24"}, "modes after the end: %s" % state)
    finally:
        pane.close()


def sigterm_ends_the_wait(demo, workdir):
    started = "sh -c 'echo $$ > pid; exec %s'" % command_line(demo).replace("'", "")
    pane = open_pane(workdir, started + TAIL)
    try:
        pane.wait_text("Hit any key to return to system")
        pid = int(wait_for_file(os.path.join(workdir, "pid")))
        os.kill(pid, 15)
        wait_for_file(os.path.join(workdir, "finished"))
        check(open(os.path.join(workdir, "status")).read().strip() == "143",
              "status after SIGTERM")
        check_normal_mode(workdir)
        state = pane.state("cursor_flag", "wrap_flag", "scroll_region_lower")
        check(state == {"cursor_flag": "1", "wrap_flag": "1", "scroll_region_lower": "24"},
              "modes after SIGTERM: %s" % state)
        check(FKEYS not in pane.screen(), "the function-key line stayed on")
    finally:
        pane.close()


def main():
    require("tmux")
    demo = os.path.abspath(sys.argv[1])
    for test in (key_ends_the_wait, sigterm_ends_the_wait):
        scratch = Scratch("veskar-screen-")
        try:
            test(demo, scratch.dir)
        finally:
            scratch.close()
        print("ok", test.__name__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
