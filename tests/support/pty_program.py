"""The program with a pseudo-terminal of 80 by 25 on its standard streams, in a session of its
own: what it draws is read from the terminal's other end as it comes, keys are typed there."""

import fcntl
import os
import pty
import select
import struct
import subprocess
import termios
import time

from runner import command


class PtyProgram:
    def __init__(self, binary, cwd, env=None, options=(), preexec_fn=None, stderr=None):
        """Standard error is the terminal too, unless given."""
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes_at_start = self.modes()
        self.proc = subprocess.Popen(command(binary) + list(options), cwd=cwd, env=env,
                                     stdin=self.slave, stdout=self.slave,
                                     stderr=self.slave if stderr is None else stderr,
                                     start_new_session=True, preexec_fn=preexec_fn)
        self.seen = b""

    def read_until(self, marker, seconds=10):
        deadline = time.monotonic() + seconds
        while marker not in self.seen:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if not ready:
                raise AssertionError("no %r in %r" % (marker, self.seen[-400:]))
            try:
                self.seen += os.read(self.master, 65536)
            except OSError:  # the program has ended and the terminal is gone
                raise AssertionError("ended without %r: %r" % (marker, self.seen[-400:]))
        return self.seen

    def type(self, data):
        os.write(self.master, data)

    def modes(self):
        """The terminal's modes as they are now (termios.tcgetattr)."""
        return termios.tcgetattr(self.slave)

    def close(self):
        """The terminal's two ends closed (the program, when it still runs, killed)."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = None

    def finish(self, seconds=30):
        """The exit status, once the program has ended; what it wrote up to then is read."""
        os.close(self.slave)  # the terminal goes with the program
        self.slave = None
        deadline = time.monotonic() + seconds
        while True:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            try:
                chunk = os.read(self.master, 65536) if ready else b""
            except OSError:  # the terminal is gone with the program
                chunk = b""
                ready = []
            self.seen += chunk
            if not chunk and self.proc.poll() is not None:
                break
            if time.monotonic() > deadline:
                self.proc.kill()
                raise AssertionError("the program did not end: %r" % self.seen[-400:])
        os.close(self.master)
        self.master = None
        return self.proc.returncode
