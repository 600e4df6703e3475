#!/usr/bin/env python3
"""The cursor shapes of the answer editor, in the bytes the editor demo writes to a
pseudo-terminal this test owns (tmux does not pass the shape on where it can be read): an
underline (CSI 4 SP q) in overwrite mode, a block (CSI 2 SP q) in insert mode, and the user's
shape back (CSI 0 SP q) at the end.

Usage: editor_cursor_test.py <editor_demo binary>.
"""

import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, fail  # noqa: E402

DEADLINE = 10.0
UNDERLINE = b"\x1b[4 q"
BLOCK = b"\x1b[2 q"
USER = b"\x1b[0 q"


class Program:
    def __init__(self, binary):
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update(TERM="xterm-256color", LC_ALL="C.UTF-8")
            program = command(binary)
            os.execvp(program[0], program)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid, self.fd, self.output = pid, fd, b""

    def read_until(self, what, wanted):
        """Reads until the output since `start` holds `wanted`; returns what came."""
        start = len(self.output)
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            if wanted in self.output[start:]:
                return self.output[start:]
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.fd, 4096)
                except OSError:
                    break
        fail("%s: %r never came; got %r" % (what, wanted, self.output[start:]))

    def send(self, data):
        os.write(self.fd, data)

    def status(self):
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def last_shape(data):
    """The last DECSCUSR shape in data."""
    found = [(data.rfind(shape), shape) for shape in (UNDERLINE, BLOCK, USER)]
    at, shape = max(found)
    return shape if at >= 0 else None


def main():
    if len(sys.argv) != 2:
        fail("usage: editor_cursor_test.py <editor_demo>")
    program = Program(os.path.abspath(sys.argv[1]))
    # (what, bytes typed, the shape the editor shows while it waits for the next key)
    steps = [
        ("Ins", b"\x1b[2~", BLOCK),
        ("Ins again", b"\x1b[2~", UNDERLINE),
        ("Ctrl+R", b"\x12", BLOCK),
        ("Home ends insert mode", b"\x1b[1~", UNDERLINE),
    ]
    seen = program.read_until("the first question", UNDERLINE)
    if b"\x1b[?25h" not in seen:
        program.read_until("the cursor shown while the editor waits", b"\x1b[?25h")
    for what, typed, shape in steps:
        program.send(typed)
        seen = program.read_until(what, shape)
        if last_shape(seen) != shape:
            fail("%s: the last shape was %r, wanted %r" % (what, last_shape(seen), shape))
    program.send(b"\r")  # an empty answer ends the demo
    seen = program.read_until("the end", USER)
    status = program.status()
    if status != 0:
        fail("exit status %d" % status)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
