#!/usr/bin/env python3
"""The answer editor on a real terminal: the editor demo runs in a private tmux server at 80 by
25, keys go in with send-keys (so they arrive as the bytes tmux sends for them), and after each
key the answer's line and the cursor are read back.

Usage: editor_terminal_test.py <editor_demo binary>. Exit status 77 when tmux is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command_line, fail, require  # noqa: E402
from scratch_case import Scratch  # noqa: E402
from tmux_pane import Pane, quote  # noqa: E402

DEADLINE = 10.0  # seconds for any one thing to appear


class EditorPane(Pane):
    def expect(self, what, line, text, cursor):
        """Waits until screen line `line` reads `text` and the cursor stands at `cursor`."""
        try:
            self.wait_until(lambda rows: rows[line - 1] == text and self.cursor() == cursor, what)
        except AssertionError:
            fail("%s: wanted line %d %r with the cursor at %s, got %r at %s\n%s" %
                 (what, line, text, cursor, self.screen()[line - 1], self.cursor(),
                  "\n".join(self.screen())))


# (what, keys sent, literal text or None, the answer's line afterwards, cursor column)
STEPS = [
    ("typing", None, "hello world", "? hello world", 14),
    ("Home", "Home", None, "? hello world", 3),
    ("End", "End", None, "? hello world", 14),
    ("Left", "Left", None, "? hello world", 13),
    ("Right", "Right", None, "? hello world", 14),
    ("Ctrl+Left", "C-Left", None, "? hello world", 9),
    ("Ctrl+Left again", "C-Left", None, "? hello world", 3),
    ("Ctrl+Right", "C-Right", None, "? hello world", 9),
    ("Home", "Home", None, "? hello world", 3),
    ("Ins", "IC", None, "? hello world", 3),
    ("typing in insert mode", None, "X", "? Xhello world", 4),
    ("Del", "DC", None, "? Xello world", 4),
    ("Backspace", "BSpace", None, "? ello world", 3),
    ("typing after Backspace still inserts", None, "Y", "? Yello world", 4),
    ("End", "End", None, "? Yello world", 14),
    ("Left to the word", "Left", None, "? Yello world", 13),
    ("Ctrl+Left into the word", "C-Left", None, "? Yello world", 9),
    ("Ctrl+E", "C-e", None, "? Yello", 9),
    ("F1 does nothing", "F1", None, "? Yello", 9),
    ("Up only rings the bell", "Up", None, "? Yello", 9),
    ("typing overwrites after Ctrl+E", None, "w", "? Yello w", 10),
    ("Home", "Home", None, "? Yello w", 3),
    ("typing overwrites", None, "J", "? Jello w", 4),
    ("Esc", "Escape", None, "?", 3),
    ("typing after Esc", None, "done", "? done", 7),
]


def main():
    if len(sys.argv) != 2:
        fail("usage: editor_terminal_test.py <editor_demo>")
    require("tmux")
    demo = os.path.abspath(sys.argv[1])
    scratch = Scratch("veskar-editor-")
    workdir = scratch.dir
    pane = EditorPane("editor", "cd %s && %s; echo $? > status; sleep 86400" %
                      (quote(workdir), command_line(demo)), deadline=DEADLINE)
    try:
        pane.expect("the prompt", 1, "?", (1, 3))
        if pane.state("cursor_flag")["cursor_flag"] != "1":
            fail("the cursor is hidden while the editor waits")
        for what, key, text, row, column in STEPS:
            if key is not None:
                pane.keys(key)
            else:
                pane.literal(text)
            pane.expect(what, 1, row, (1, column))
        pane.keys("Enter")
        pane.expect("the answer after Enter", 2, "[done]", (3, 3))
        # An answer longer than a line wraps at column 80.
        pane.literal("a" * 78 + "bc")
        pane.expect("wrapped answer", 4, "bc", (4, 3))
        pane.keys("Left", "Left", "Left")
        pane.expect("Left across the wrap", 3, "? " + "a" * 78, (3, 80))
        # Enter on the answer's first line: the demo's new line is made from there, so what it
        # shows next starts on the answer's second line.
        pane.keys("Enter")
        pane.expect("the wrapped answer", 5, "c]", (6, 3))
        if pane.screen()[3] != "[" + "a" * 78 + "b":
            fail("the shown answer: %r" % pane.screen()[3])
        pane.literal("abc")
        pane.keys("Home", "C-c")
        pane.expect("Ctrl+C", 6, "? abc*Break*", (6, 13))
        status = os.path.join(workdir, "status")
        end = time.monotonic() + DEADLINE
        while not os.path.exists(status) and time.monotonic() < end:
            time.sleep(0.05)
        if not os.path.exists(status) or open(status).read().strip() != "130":
            fail("exit status after the break: %r" % (open(status).read() if os.path.exists(
                status) else None))
    finally:
        pane.close()
        scratch.close()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
