"""The keyword map as the real program reads it: afresh for every source line, whatever happens to
the map between two lines, and with sources that are a pipe or a device. The source is fed line
by line through a named pipe; the kernel reports (inotify) each time the program closes the map
after reading it, so the map can be changed between two lines at a known moment."""

import ctypes
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, emulated, main  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
ANSWERS = b"1\r SRC.CFG\rOUT.CFG\r"
FIRST = b"1\r\nbaud\r\nFirst\r\n"
IN_CLOSE_NOWRITE = 0x10
IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0


def report(message, shown=b""):
    """The end of standard output: the lines shown last, then the failure report."""
    return re.compile(re.escape(shown) + rb"\r\n" + message +
                      rb" in module VESKAR   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")


def holds(proc, name):
    """Whether the running program has a file of that name open, or the new file it writes in
    place of one."""
    fds = "/proc/%d/fd" % proc.pid
    for fd in os.listdir(fds):
        try:
            held = os.path.basename(os.readlink(os.path.join(fds, fd)))
            if held == name or held.startswith(name + ".veskar-unfinished-"):
                return True
        except OSError:
            pass  # closed since it was listed
    return False


class MapCloses:
    """Counts the closes of veskar.dat by a reader, as the kernel reports them."""

    def __init__(self, directory):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, directory.encode(), IN_CLOSE_NOWRITE) < 0:
            raise unittest.SkipTest("no inotify here")
        self.seen = 0

    def wait(self, count, seconds=10):
        deadline = time.time() + seconds
        while self.seen < count:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("the map was read %d times, not %d" % (self.seen, count))
            if not select.select([self.fd], [], [], left)[0]:
                continue
            events = os.read(self.fd, 4096)
            offset = 0
            while offset < len(events):
                _, _, _, length = struct.unpack_from("iIII", events, offset)
                name = events[offset + 16:offset + 16 + length].rstrip(b"\0")
                offset += 16 + length
                self.seen += name == b"veskar.dat"

    def close(self):
        os.close(self.fd)


class FedRun:
    """The program converting SRC.CFG, a named pipe that the test writes line by line."""

    def __init__(self, work):
        source = os.path.join(work, "SRC.CFG")
        os.mkfifo(source)
        self.closes = MapCloses(work)
        with open(os.path.join(work, "answers"), "wb") as f:
            f.write(ANSWERS)
        with open(os.path.join(work, "answers"), "rb") as answers:
            self.proc = subprocess.Popen(command(BINARY), cwd=work, stdin=answers,
                                         stdout=subprocess.PIPE)
        deadline = time.time() + 10
        while True:  # the pipe opens once the program opens it for reading
            try:
                self.pipe = os.open(source, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise AssertionError("the program never opened its source")
                time.sleep(0.01)
        os.set_blocking(self.pipe, True)
        self.lines = 0

    def line(self, text, map_read=True):
        """One source line; returns once the program has read the map for it."""
        os.write(self.pipe, text + b"\r\n")
        if map_read:
            self.lines += 1
            self.closes.wait(self.lines)

    def finish(self):
        os.close(self.pipe)
        out, _ = self.proc.communicate(timeout=30)
        self.closes.close()
        return self.proc.returncode, out


class MapRun(ScratchCase):
    prefix = "veskar-map-"

    def test_the_map_changed_between_two_lines_counts_from_the_next(self):
        large = (b"".join(b"1\r\nnothing%d\r\nNone\r\n" % n for n in range(4000))
                 + b"1\r\nbaud\r\nLarge\r\n")
        self.assertGreater(len(large), 65536)
        cases = (
            ("another size", b"1\r\nbaud\r\nSecond\r\n", b"Second"),
            ("one byte, the same size", b"1\r\nbaud\r\nFirsT\r\n", b"FirsT"),
            ("a map over 64 KB", large, b"Large"),
            ("removed", None, None),
        )
        for name, second, target in cases:
            with self.subTest(name):
                self.setUp()
                self.write("veskar.dat", FIRST)
                run = FedRun(self.dir)
                run.line(b"Baud 1")
                if second is None:
                    os.remove(os.path.join(self.dir, "veskar.dat"))
                    run.line(b"Baud 2", map_read=False)
                    status, out = run.finish()
                    self.assertEqual(status, 1)
                    self.assertRegex(out, report(b"File not found", b"Baud 1\r\nBaud 2\r\n"))
                    self.assertEqual(self.read("OUT.CFG"), b"First 1\r\n")
                    continue
                self.write("veskar.dat", second)
                run.line(b"Baud 2")
                run.line(b"Baud 3")
                status, out = run.finish()
                self.assertEqual(status, 0)
                self.assertIn(b"Baud 1\r\nBaud 2\r\nBaud 3\r\n", out)
                self.assertEqual(self.read("OUT.CFG"),
                                 b"First 1\r\n%s 2\r\n%s 3\r\n" % (target, target))

    def test_a_map_that_cannot_be_read_fails_at_the_first_line_shown(self):
        for how in ("a directory", "unreadable"):
            with self.subTest(how):
                self.setUp()
                self.write("SRC.CFG", b"; comment\r\nBaud 1\r\nBaud 2\r\n")
                program = command(BINARY)
                if how == "a directory":
                    os.mkdir(os.path.join(self.dir, "veskar.dat"))
                else:
                    self.write("veskar.dat", FIRST)
                    os.chmod(os.path.join(self.dir, "veskar.dat"), 0)
                    if IS_ROOT:  # root reads any file: the program runs as nobody
                        if not shutil.which("setpriv") or os.environ.get("VESKAR_MEMCHECK"):
                            self.skipTest("cannot run the program as another user here")
                        nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
                        readable = ["test", "-r", program[0], "-a", "-r", BINARY]
                        if emulated() and subprocess.run(nobody + readable).returncode != 0:
                            self.skipTest("the emulator opens the program by its path, which "
                                          "nobody cannot reach here")
                        os.chmod(self.dir, 0o777)
                        program = nobody + program
                run = subprocess.run(program, cwd=self.dir, input=ANSWERS, stdout=subprocess.PIPE,
                                     timeout=30)
                self.assertEqual(run.returncode, 1)
                self.assertRegex(run.stdout,
                                 report(rb"Path/File access error", b" : \r\nBaud 1\r\n"))
                self.assertEqual(self.read("OUT.CFG"), b"")

    def test_a_termination_while_the_source_pipe_waits_keeps_a_target_that_was_there(self):
        old = b"old McMail configuration, 36 bytes\r\n"
        rows = [
            # the target before the run (None: none), the lines fed before the signal; the target
            # afterwards
            (old, [], old),                        # opened, never written: as it was
            (old, [b"Baud 1"], old),               # ... and so with a line written for it; before,
                                                   # emptied, and the line kept
            (None, [b"Baud 1"], b"First 1\r\n"),  # a new one keeps the line written
        ]
        for before, fed, target in rows:
            with self.subTest(before=before, fed=fed):
                self.setUp()
                self.write("veskar.dat", FIRST)
                if before is not None:
                    self.write("OUT.CFG", before)
                run = FedRun(self.dir)
                for line in fed:
                    run.line(line)
                deadline = time.time() + 10
                while not holds(run.proc, "OUT.CFG"):
                    self.assertLess(time.time(), deadline, "the target was never opened")
                    time.sleep(0.01)
                run.proc.send_signal(signal.SIGTERM)
                self.assertEqual(run.proc.wait(timeout=10), -signal.SIGTERM)
                run.finish()
                self.assertEqual(self.read("OUT.CFG"), target)
                self.assertEqual([n for n in os.listdir(self.dir) if "veskar-unfinished" in n], [])

    def test_sources_that_are_a_pipe_or_a_device_convert(self):
        self.write("veskar.dat", FIRST + b"1\r\naddress\r\nAddress\r\n")
        with self.subTest("a named pipe"):
            run = FedRun(self.dir)
            run.line(b"Baud 1")
            run.line(b"ADDRESS 2")
            self.assertEqual(run.finish()[0], 0)
            self.assertEqual(self.read("OUT.CFG"), b"First 1\r\nAddress 2\r\n")
        with self.subTest("a terminal device"):
            # Its lines pass as they are written (no CR translation, no echo); the end-of-file
            # key at the start of a line is the end of the source.
            master, slave = pty.openpty()
            self.addCleanup(os.close, master)
            self.addCleanup(os.close, slave)
            modes = termios.tcgetattr(slave)
            modes[0] &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR | termios.IXON)
            modes[3] &= ~(termios.ECHO | termios.ISIG)
            termios.tcsetattr(slave, termios.TCSANOW, modes)
            device = os.ttyname(slave).replace("/", "\\").encode()
            proc = subprocess.Popen(command(BINARY), cwd=self.dir, stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE)
            os.write(master, b"Baud 3\r\naddress 4\r\n" + bytes([modes[6][termios.VEOF][0]]))
            out, _ = proc.communicate(b"1\r " + device + b"\rOUT.CFG\r", timeout=30)
            self.assertEqual(proc.returncode, 0, out[-300:])
            self.assertEqual(self.read("OUT.CFG"), b"First 3\r\nAddress 4\r\n")


if __name__ == "__main__":
    main(globals())
