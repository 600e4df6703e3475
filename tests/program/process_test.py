"""The edges of the process, one row each, with the expectation written next to it: closed
standard streams, a file to write that is one of the program's own descriptors, its standard
input's or output's file, or the keyword map, every signal whose default action ends a process
(also while a question waits on a pipe that stays open, and while a terminal that does not drain
holds a write), a file-size limit, a limit on the address space, and input that ends at the key
wait. The rows run the real program with its streams redirected, or on a pseudo-terminal; the
closed standard input, a signal, an open that waits, a hangup, a second terminal on standard
input and a terminal that a background job may not read also run in tmux, where the terminal has
to come back. A Windows build runs the rows of its standard streams' files under wine, with the
streams redirected from this side as a caller of the program redirects them; the other rows need
a POSIX process."""

import os
import random
import re
import resource
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from prompted import Prompted  # noqa: E402
from pty_program import PtyProgram  # noqa: E402
from runner import command, command_line, emulated, has_tmux, main, sanitized, windows  # noqa: E402
from scratch_case import Scratch  # noqa: E402
from tmux_pane import Pane, quote  # noqa: E402

BINARY = ""
EXAMPLES = ""

MAP = b"1\r\naddress\r\nAddress\r\n0\r\nbaud\r\nSpeed\r\n"
ANSWERS = b"1\r SRC.CFG\rOUT.CFG\r"
PROMPT = b"Select Language (0 = Italian, 1 = English):"
TARGET_PROMPT = b"McMail's CFG (e.g.: \\MCM\\MCMAIL1.CFG)\r\n : "
MEMCHECK = bool(os.environ.get("VESKAR_MEMCHECK"))


def source_lines(count):
    return b"".join(b"Address 2:332/%d\r\nBaud %d ; fast\r\n" % (i, 300 + i) for i in range(count))


def expected_target(count):
    return b"".join(b"Address 2:332/%d\r\nSpeed %d\r\n" % (i, 300 + i) for i in range(count))


def report(message):
    return re.compile(rb"\r\n" + re.escape(message) +
                      rb" in module VESKAR   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")


def no_core_file():
    # SIGQUIT and the sent faults die with their default action, a core dump where allowed.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def end_group(leader):
    try:
        os.killpg(leader, signal.SIGKILL)
    except ProcessLookupError:
        pass


def limit_file_size(size):
    def limit():
        no_core_file()
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def limit_address_space(kib):
    def limit():
        no_core_file()
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
    return limit


def long_keywords(count=512):
    """A map of `count` keywords of 32,000 bytes each (512: 16 MiB, far more than the text space
    the program claims at start, so that the run can meet the limit after its start), behind one
    for "address"; and the keywords."""
    rng = random.Random(20261222)
    keywords = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(32000))
                for _ in range(count)]
    entries = b"".join(b"1\r\n%s\r\nLong%d\r\n" % (keyword, k)
                       for k, keyword in enumerate(keywords))
    return b"1\r\naddress\r\nAddress\r\n" + entries, keywords


def least_converting_limit(outcome):
    """The least limit of the address space, in KiB and to 1 MiB, under which outcome() says
    "converted"."""
    low, high = 1024, 1024 * 1024
    if outcome(high) != "converted":
        raise AssertionError("no conversion even with %d KiB" % high)
    while high - low > 1024:
        middle = (low + high) // 2
        if outcome(middle) == "converted":
            high = middle
        else:
            low = middle
    return high


class Folder(Scratch):
    """A fresh directory with the map, a small source and a large one."""

    big_lines = 400000

    def __init__(self):
        super().__init__("veskar-process-")
        self.write("veskar.dat", MAP)
        self.write("SRC.CFG", source_lines(3))

    def shell(self, redirections, answers=None, seconds=30):
        """The program started by sh with the redirections, in this folder."""
        run = subprocess.run(["sh", "-c", 'exec "$@" ' + redirections, "sh"] + command(BINARY),
                             cwd=self.dir, input=answers, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=seconds, preexec_fn=no_core_file)
        return run.returncode, run.stdout, run.stderr


def wait_in(pid, channels, what):
    """Waits until the process waits in the kernel where one of the channels says."""
    deadline = time.time() + 15
    while time.time() < deadline:
        try:
            with open("/proc/%d/wchan" % pid) as channel:
                if channel.read().strip() in channels:
                    return
        except OSError:
            pass
        time.sleep(0.02)
    raise AssertionError("the program does not wait in " + what)


def wait_for_partner(pid):
    """Waits until the process waits in the open of a named pipe for its other end."""
    wait_in(pid, ("wait_for_partner",), "an open")


def wait_for_room(pid):
    """Waits until the process waits in a write to a full pipe."""
    wait_in(pid, ("pipe_write", "anon_pipe_write"), "a write")


def own_descriptors(proc):
    """The descriptors above the standard three that a running program holds, with their links
    and flags, as /proc shows them (a memory checker's own lie far above)."""
    found = {}
    fd_dir = "/proc/%d/fd" % proc.pid
    for name in os.listdir(fd_dir):
        fd = int(name)
        if 3 <= fd < 100:
            with open("/proc/%d/fdinfo/%d" % (proc.pid, fd)) as info:
                flags = int(re.search(r"flags:\s*([0-7]+)", info.read()).group(1), 8)
            found[fd] = (os.readlink(os.path.join(fd_dir, name)), flags)
    return found


POSIX_ONLY = "a POSIX process: its shell, its descriptors, its signals"


@unittest.skipIf(windows(), POSIX_ONLY)
class ProcessRows(unittest.TestCase):
    def folder(self):
        folder = Folder()
        self.addCleanup(folder.close)
        return folder

    def prompted(self, folder, stdin=subprocess.PIPE):
        return Prompted(BINARY, folder.dir, stdin=stdin, preexec_fn=no_core_file)

    def started(self, folder, answers=ANSWERS, options=(), stdout=subprocess.DEVNULL,
                preexec_fn=no_core_file):
        """The program running in the folder, its answers given and standard input closed."""
        proc = subprocess.Popen(command(BINARY) + list(options), cwd=folder.dir,
                                stdin=subprocess.PIPE, stdout=stdout, preexec_fn=preexec_fn)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        proc.stdin.write(answers)
        proc.stdin.close()
        return proc

    def wait_for_target(self, folder, size=4096):
        """Waits until the target holds some lines: the conversion is under way."""
        deadline = time.time() + 30
        while (not folder.exists("OUT.CFG") or os.path.getsize(folder.path("OUT.CFG")) < size) \
                and time.time() < deadline:
            time.sleep(0.01)

    def assert_ended_by(self, proc, sig, what):
        try:
            self.assertEqual(proc.wait(timeout=10), -sig)
        except subprocess.TimeoutExpired:
            self.fail("the signal did not end " + what)

    def assert_whole_lines(self, folder, lines):
        """The target, when there is one, holds whole lines of the conversion; returns it."""
        written = folder.read("OUT.CFG") if folder.exists("OUT.CFG") else b""
        self.assertTrue(expected_target(lines).startswith(written))
        self.assertTrue(written.endswith(b"\r\n") or not written, written[-40:])
        return written

    def test_closed_standard_streams_are_empty_or_discarding(self):
        f = self.folder()
        _, empty_input, _ = f.shell("</dev/null")
        self.assertRegex(empty_input, report(b"Input past end of file"))
        ran_out = (b"veskar: standard input: the answers ran out at the question for the language "
                   b"of the notice (an answer ends with a CR; an LF does not end it)\n")
        rows = [
            # redirections, answers, status, standard output (None: the target is looked at),
            # standard error
            ("<&-", None, 1, empty_input, ran_out),  # as </dev/null: 62 at the first question
            ("<&- >&-", None, 1, b"", ran_out),      # 62 as well, nothing shown, no hang
            ("2>&-", ANSWERS, 0, None, b""),         # the conversion, whole
            ("<&- 2>&-", None, 1, empty_input, b""),
        ]
        for redirections, answers, status, out, err in rows:
            if MEMCHECK and "2>&-" in redirections:
                continue  # the memory checker cannot start without its standard error
            with self.subTest(redirections=redirections):
                got_status, got_out, got_err = f.shell(redirections, answers, seconds=10)
                self.assertEqual(got_status, status)
                self.assertEqual(got_err, err)
                if out is not None:
                    self.assertEqual(got_out, out)
                else:
                    self.assertEqual(f.read("OUT.CFG"), expected_target(3))

    def test_the_programs_own_descriptors_are_close_on_exec(self):
        f = self.folder()
        p = self.prompted(f)
        p.wait_for(PROMPT)
        held = own_descriptors(p.proc)
        self.assertEqual(p.finish(), 1)
        self.assertTrue(any(link.startswith("pipe:") for link, _ in held.values()), held)
        for fd, (link, flags) in held.items():
            self.assertTrue(flags & os.O_CLOEXEC, "descriptor %d (%s) survives exec" % (fd, link))

    def refused_target(self, folder, p, target=None):
        p.wait_for(TARGET_PROMPT)
        if target is not None:
            p.answer(target + b"\r")
        self.assertEqual(p.finish(), 1)
        self.assertRegex(p.seen, report(b"File already open"))
        self.assertEqual(folder.read("SRC.CFG"), source_lines(3))
        self.assertEqual(folder.read("veskar.dat"), MAP)

    def test_a_target_that_the_program_reads_or_holds_is_refused_and_kept(self):
        f = self.folder()
        os.symlink("veskar.dat", f.path("LINK.DAT"))
        rows = [
            # target; every one: 55 "File already open", the map and the source unchanged
            b"\\dev\\stdin",    # the pipe that carries the answers: no 64 KB hang
            b"veskar.dat",      # the keyword map: not emptied at the first flush
            b"VESKAR.DAT",      # ... however it is spelled
            b".\\veskar.dat",
            b"LINK.DAT",        # ... or reached through a link
        ]
        for target in rows:
            with self.subTest(target=target):
                p = self.prompted(f)
                p.answer(b"1\r SRC.CFG\r")
                self.refused_target(f, p, target)
        # The wake-up pipe of the program's signals, either end: no 64 KB hang either.
        for end in (0, 1):
            with self.subTest(wake_pipe_end=end):
                p = self.prompted(f)
                p.answer(b"1\r SRC.CFG\r")
                p.wait_for(TARGET_PROMPT)
                pipes = sorted(fd for fd, (link, _) in own_descriptors(p.proc).items()
                               if link.startswith("pipe:"))
                self.assertEqual(len(pipes), 2, pipes)
                self.refused_target(f, p, b"\\proc\\self\\fd\\%d" % pipes[end])
        # Answers from a file, and that file as the target: it is not emptied while it is read.
        answers = b"1\r SRC.CFG\rANS.TXT\r"
        f.write("ANS.TXT", answers)
        with open(f.path("ANS.TXT"), "rb") as stdin:
            p = self.prompted(f, stdin=stdin)
            self.refused_target(f, p)
        self.assertEqual(f.read("ANS.TXT"), answers)

    def test_a_map_of_the_same_name_elsewhere_is_an_ordinary_target(self):
        f = self.folder()
        os.mkdir(f.path("SUB"))
        status, _, _ = f.shell("", b"1\r SRC.CFG\rSUB\\veskar.dat\r")
        self.assertEqual(status, 0)
        self.assertEqual(f.read(os.path.join("SUB", "veskar.dat")), expected_target(3))
        self.assertEqual(f.read("veskar.dat"), MAP)

    def test_every_ending_signal_keeps_the_lines_written_whole(self):
        f = self.folder()
        f.write("SRC.CFG", source_lines(Folder.big_lines))
        full = expected_target(Folder.big_lines)
        rows = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
                signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGIO,
                signal.SIGRTMIN, signal.SIGRTMAX,
                signal.SIGINT,   # sent from outside while no question waits
                signal.SIGSEGV,  # sent by another process: no fault of the program's own
                signal.SIGPIPE,  # ... nor the program's own write to a closed pipe
                signal.SIGXFSZ]  # ... nor its own write past a size limit
        for name in ("SIGPWR", "SIGSTKFLT"):
            if hasattr(signal, name):
                rows.append(getattr(signal, name))
        if MEMCHECK:  # signals the memory checker keeps for itself
            kept = (signal.SIGRTMAX, getattr(signal, "SIGSTKFLT", 0))
            rows = [sig for sig in rows if sig not in kept]
        # Every one: death by that signal, the target a whole-line part of the conversion.
        for sig in rows:
            with self.subTest(signal=signal.Signals(sig).name):
                if emulated() and sig == signal.SIGRTMIN:
                    # SIGRTMAX passes: qemu hands it on as SIGRTMAX-2, and a death by that back
                    # as SIGRTMAX.
                    self.skipTest("qemu-user keeps the first two realtime signals for itself: "
                                  "a SIGRTMIN sent from outside ends it at once")
                target = f.path("OUT.CFG")
                if os.path.exists(target):
                    os.remove(target)
                with open(f.path("answers"), "wb") as a:
                    a.write(ANSWERS)
                with open(f.path("answers"), "rb") as answers:
                    proc = subprocess.Popen(command(BINARY), cwd=f.dir, stdin=answers,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            preexec_fn=no_core_file)
                    deadline = time.time() + 30
                    while (not os.path.exists(target) or os.path.getsize(target) < 4096) \
                            and time.time() < deadline:
                        time.sleep(0.01)
                    proc.send_signal(sig)
                    self.assertEqual(proc.wait(timeout=30), -sig)
                    # No words after a termination (an emulator may say why the program died).
                    said = [line for line in proc.stderr.read().splitlines(True)
                            if not (emulated() and line.startswith(b"qemu: "))]
                    self.assertEqual(said, [])
                    proc.stderr.close()
                written = f.read("OUT.CFG")
                self.assertLess(len(written), len(full), "the signal came too late to test")
                self.assertTrue(full.startswith(written))
                self.assertTrue(written.endswith(b"\r\n"), written[-40:])

    def test_an_open_that_waits_for_a_named_pipes_other_end_ends_by_a_signal(self):
        rows = [
            # what is a named pipe that no one opens, the signal; each: death by that signal,
            # the target's lines (when it has some) whole
            ("source", signal.SIGTERM),
            ("target", signal.SIGHUP),
            ("unmatched", signal.SIGINT),   # no question waits: an interrupt ends the run
            ("map", signal.SIGTERM),        # at the first line shown
            ("map mid-run", signal.SIGHUP),  # the map made a named pipe between two lines
        ]
        for where, sig in rows:
            with self.subTest(where=where, signal=signal.Signals(sig).name):
                f = self.folder()
                os.mkfifo(f.path("PIPE.CFG"))
                answers = {"source": b"1\r PIPE.CFG\rOUT.CFG\r",
                           "target": b"1\r SRC.CFG\rPIPE.CFG\r"}.get(where, ANSWERS)
                options = ["--unmatched", "PIPE.CFG"] if where == "unmatched" else []
                if where == "map":
                    os.replace(f.path("PIPE.CFG"), f.path("veskar.dat"))
                if where == "map mid-run":
                    f.write("SRC.CFG", source_lines(Folder.big_lines))
                proc = self.started(f, answers, options)
                if where == "map mid-run":
                    self.wait_for_target(f)
                    os.replace(f.path("PIPE.CFG"), f.path("veskar.dat"))
                wait_for_partner(proc.pid)
                proc.send_signal(sig)
                self.assert_ended_by(proc, sig, "the open")
                written = self.assert_whole_lines(f, Folder.big_lines)
                if where == "map mid-run":
                    self.assertGreaterEqual(len(written), 4096)

    def test_a_signal_ends_a_run_whose_output_nobody_reads(self):
        f = self.folder()
        f.write("SRC.CFG", source_lines(20000))  # far more than a pipe holds is shown
        rows = [signal.SIGTERM, signal.SIGQUIT, signal.SIGUSR2, signal.SIGIO, signal.SIGTRAP,
                signal.SIGSEGV]
        # Every one: the target's lines flushed, whole, then death by that signal, though what
        # waits for standard output never gets there.
        for sig in rows:
            with self.subTest(signal=signal.Signals(sig).name):
                if f.exists("OUT.CFG"):
                    os.remove(f.path("OUT.CFG"))
                unread, output = os.pipe()
                self.addCleanup(os.close, unread)
                proc = self.started(f, stdout=output)
                os.close(output)
                wait_for_room(proc.pid)
                proc.send_signal(sig)
                self.assert_ended_by(proc, sig, "the write")
                written = self.assert_whole_lines(f, 20000)
                self.assertGreater(len(written), 0)
                self.assertLess(len(written), len(expected_target(20000)))

    def test_a_signal_ends_a_question_that_waits_on_an_open_empty_pipe(self):
        # The answers come from a pipe that stays open and has nothing more: the question waits
        # for it, and a request to end ends the run there, by that signal.
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(sig).name):
                p = self.prompted(self.folder())
                self.addCleanup(p.proc.stdout.close)
                self.addCleanup(p.proc.stdin.close)
                self.addCleanup(lambda p=p: p.proc.poll() is None and p.proc.kill())
                p.wait_for(PROMPT)
                wait_in(p.proc.pid, ("do_sys_poll",), "the wait for the answer")
                p.proc.send_signal(sig)
                self.assert_ended_by(p.proc, sig, "the question")

    def test_a_signal_ends_a_run_whose_terminal_does_not_drain(self):
        # The program on a terminal that stops taking what it draws while the conversion shows
        # its lines: nobody reads the terminal's other end (a stalled session), or its output
        # is stopped (tcflow TCOOFF, as Scroll Lock stops the Linux console's).
        pairs = 20000
        f = self.folder()
        f.write("SRC.CFG", b"".join(b"Address 2:332/%d\r\nBaud %d ; fast\r\nSysop Me %d\r\n"
                                    % (i, 300 + i, i) for i in range(pairs)))
        left = b"".join(b"Sysop Me %d\r\n" % i for i in range(pairs))
        rows = [(stop, sig) for stop in ("nobody reads it", "its output stopped")
                for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT)]
        # Every one: death by that signal, the target and the list of unmatched lines flushed
        # and closed first, whole; the terminal's modes back as they were, though what the
        # screen still had to show never got there.
        for stop, sig in rows:
            with self.subTest(stop=stop, signal=signal.Signals(sig).name):
                for name in ("OUT.CFG", "LEFT.TXT"):
                    if f.exists(name):
                        os.remove(f.path(name))
                # Standard error elsewhere: the words with which an emulator reports the death of
                # its program by SIGQUIT would wait for the terminal too.
                program = PtyProgram(BINARY, f.dir, options=["--unmatched", "LEFT.TXT"],
                                     preexec_fn=no_core_file, stderr=subprocess.DEVNULL)
                self.addCleanup(program.close)
                for prompt, answer in ((PROMPT, b"1\r"), (b"<grin> ;-)", b" "),
                                       (b"Binkley's CFG", b"SRC.CFG\r"), (b"McMail's CFG", None)):
                    program.read_until(prompt)
                    if answer:
                        program.type(answer)
                if stop == "its output stopped":
                    termios.tcflow(program.slave, termios.TCOOFF)
                program.type(b"OUT.CFG\r")
                wait_in(program.proc.pid, ("wait_woken",), "a write to the terminal")
                program.proc.send_signal(sig)
                self.assert_ended_by(program.proc, sig, "the write to the terminal")
                self.assertEqual(program.modes(), program.modes_at_start)
                written = self.assert_whole_lines(f, pairs)
                self.assertGreater(len(written), 0)
                self.assertLess(len(written), len(expected_target(pairs)))
                listed = f.read("LEFT.TXT")
                self.assertTrue(left.startswith(listed) and listed.endswith(b"\r\n"), listed[-40:])
                program.close()

    def test_a_signal_ignored_at_start_stays_ignored(self):
        f = self.folder()
        f.write("SRC.CFG", source_lines(100000))
        # Each, ignored by the caller and then sent: the conversion, whole, exit 0.
        for sig in (signal.SIGTERM, signal.SIGPIPE, signal.SIGXFSZ):
            with self.subTest(signal=signal.Signals(sig).name):
                if f.exists("OUT.CFG"):
                    os.remove(f.path("OUT.CFG"))

                def ignoring(sig=sig):
                    no_core_file()
                    signal.signal(sig, signal.SIG_IGN)
                proc = self.started(f, preexec_fn=ignoring)
                self.wait_for_target(f)
                proc.send_signal(sig)
                self.assertEqual(proc.wait(timeout=60), 0)
                self.assertEqual(f.read("OUT.CFG"), expected_target(100000))

    def test_a_file_size_limit_is_a_full_disk(self):
        f = self.folder()
        f.write("SRC.CFG", source_lines(5000))
        limit = 100 * 512
        run = subprocess.run(command(BINARY), cwd=f.dir, input=ANSWERS, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=60, preexec_fn=limit_file_size(limit))
        # No death by SIGXFSZ: the write past the limit fails as on a full disk, exit 1, and
        # what reached the file before stays; the host's words say which limit it was.
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stdout, report(b"Disk full"))
        self.assertEqual(run.stderr, b"veskar: OUT.CFG: File too large (writing it)\n")
        self.assertEqual(f.read("OUT.CFG"), expected_target(5000)[:limit])

    def test_memory_that_runs_out_is_out_of_memory_with_the_lines_written_kept(self):
        if MEMCHECK or sanitized(BINARY):
            self.skipTest("the memory checker and AddressSanitizer need more address space than "
                          "the limits leave")
        if emulated():
            self.skipTest("a limit on the address space holds the emulator, not the program")
        long_map, keywords = long_keywords()
        rows = [
            # the source, converted through the long keywords' map under limits of the address
            # space from the one it needs whole down: under each, the whole conversion, or 7 "Out
            # of memory" with the lines written before it whole, or the start-up refusal; never a
            # death, and 7 under some, with a line kept
            ("short lines", b"Address 1:2/3\r\nAddress 4:5/6\r\n"),
            ("large lines",
             b"Address 1:2/3\r\n" + b"".join(keywords[k] + b" %d\r\n" % k for k in (9, 63, 0))),
        ]
        for name, source in rows:
            with self.subTest(name):
                f = self.folder()
                f.write("veskar.dat", long_map)
                f.write("SRC.CFG", source)
                self.assertEqual(f.shell("", ANSWERS, seconds=60)[0], 0)
                full = f.read("OUT.CFG")
                self.assertEqual(full.count(b"\r\n"), source.count(b"\r\n"))
                seen = set()
                tiny = self.folder()
                tiny.write("veskar.dat", MAP)
                tiny.write("SRC.CFG", source_lines(1))

                def tiny_outcome(kib):
                    run = subprocess.run(command(BINARY), cwd=tiny.dir, input=ANSWERS,
                                         stdout=subprocess.PIPE, timeout=60,
                                         preexec_fn=limit_address_space(kib))
                    return "converted" if run.returncode == 0 else "not"

                def outcome(kib):
                    if f.exists("OUT.CFG"):
                        os.remove(f.path("OUT.CFG"))
                    run = subprocess.run(command(BINARY), cwd=f.dir, input=ANSWERS,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                                         preexec_fn=limit_address_space(kib))
                    what = "limit %d KiB: status %d, %r, %r" % (kib, run.returncode,
                                                                run.stdout[-80:], run.stderr)
                    if run.returncode == 0:
                        self.assertEqual(f.read("OUT.CFG"), full, what)
                        kind = "converted"
                    elif run.stdout == b"\r\nOut of memory":
                        self.assertEqual(run.returncode, 1, what)
                        self.assertFalse(f.exists("OUT.CFG"), what)
                        self.assertEqual(run.stderr, b"", what)  # a refusal at start says no more
                        kind = "refused at start"
                    else:
                        self.assertEqual(run.returncode, 1, what)
                        self.assertRegex(run.stdout, report(b"Out of memory"), what)
                        self.assertRegex(run.stderr, rb"^veskar: .*memory ran out.*\n$", what)
                        written = f.read("OUT.CFG")
                        self.assertTrue(full.startswith(written), what)
                        self.assertTrue(written == b"" or written.endswith(b"\r\n"), what)
                        kind = "out of memory"
                        if written:
                            seen.add("lines kept")
                    seen.add(kind)
                    return kind

                # The least limit that converts, to 1 MiB, and limits below it down to the least
                # one at which the program converts a one-line source with a one-entry map: below
                # that the loader and the language runtime themselves cannot start (the runtime
                # then has no room even to report the shortage), which no program can help.
                high = least_converting_limit(outcome)
                floor = least_converting_limit(tiny_outcome)
                for step in range(1, 8):
                    outcome(high - step * (high - floor) // 8)
                self.assertIn("out of memory", seen)
                self.assertIn("lines kept", seen)

    def test_an_allocation_that_fails_in_the_name_rules_is_out_of_memory(self):
        # A probe makes one allocation fail, each in turn from the first time the program asks
        # for its working directory on: those of the name rules judging the source's path, the
        # opening of the source and what follows. Every one: "Out of memory", exit 1, nothing
        # written, or the whole conversion where the run makes no more allocations than that.
        # Before, one inside the name rules reached std::terminate: SIGABRT.
        probe = os.environ.get("VESKAR_FAILING_NEW")
        if not probe or emulated() or windows():
            self.skipTest("the probe is preloaded into a program of this host's only")
        f = self.folder()
        seen = set()
        for at in range(80):
            with self.subTest(at=at):
                if f.exists("OUT.CFG"):
                    os.remove(f.path("OUT.CFG"))
                env = dict(os.environ, LD_PRELOAD=probe, VESKAR_FAIL_NEW_AT=str(at))
                run = subprocess.run(command(BINARY), cwd=f.dir, input=ANSWERS, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                                     preexec_fn=no_core_file)
                if run.returncode == 0:
                    self.assertEqual(f.read("OUT.CFG"), expected_target(3))
                    seen.add("converted")
                    continue
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertRegex(run.stdout, report(b"Out of memory"))
                self.assertRegex(run.stderr, rb"^veskar: .*memory ran out.*\n$")
                self.assertFalse(f.exists("OUT.CFG") and f.read("OUT.CFG"))
                seen.add("out of memory")
        self.assertIn("out of memory", seen)

    def test_input_that_ends_at_the_key_wait_ends_normally_with_status_3(self):
        f = self.folder()
        status, out, _ = f.shell("", b"1\r")
        _, whole_run, _ = f.shell("", ANSWERS)
        # What a whole run shows up to the end of the notice, and nothing more (no report); the
        # status says that nothing was converted.
        self.assertEqual(status, 3)
        self.assertTrue(out.endswith(b"should have a perfectly running MCMAIL <grin> ;-)\r\n"))
        self.assertEqual(whole_run[:len(out)], out)


@unittest.skipIf(windows(), POSIX_ONLY)
@unittest.skipUnless(has_tmux(), "no tmux")
class TerminalRows(unittest.TestCase):
    """In tmux at 80 by 25, behind a shell that keeps the pane and writes down the status and
    the terminal's modes once the program has ended."""

    def start(self, redirections="", before="", background=False):
        """The program in a fresh folder, with the redirections, after the commands `before`;
        as a background job of the shell when asked."""
        folder = Folder()
        self.addCleanup(folder.close)
        program = "%s %s" % (command_line(BINARY), redirections)
        if background:
            program += " & wait $!"
        script = ("%sstty sane; cd %s && { %s; }; echo $? > status; stty -a > stty; touch done"
                  % (before, quote(folder.dir), program))
        pane = Pane("process", "sh", "-c", script + "; sleep 86400")
        self.addCleanup(pane.close)
        return folder, pane

    def shell(self, pane):
        return int(pane.run("display", "-p", "-t", "app", "#{pane_pid}"))

    def program(self, pane):
        """The program's process id: the child of the pane's shell."""
        children = subprocess.run(["pgrep", "-P", str(self.shell(pane))], stdout=subprocess.PIPE)
        return int(children.stdout.split()[0])

    def status(self, folder, pane=None):
        deadline = time.time() + 15
        while not os.path.exists(folder.path("done")):
            if time.time() > deadline:
                screen = "\n".join(pane.screen()) if pane else "(the terminal is gone)"
                raise AssertionError("the program did not end:\n" + screen)
            time.sleep(0.05)
        return int(folder.read("status"))

    def ended(self, folder, pane):
        status = self.status(folder, pane)
        settings = folder.read("stty").decode().split()
        for flag in ("icanon", "echo", "isig", "icrnl", "opost"):
            self.assertIn(flag, settings)
        return status

    def test_closed_standard_input_is_an_empty_one(self):
        folder, pane = self.start("<&-")
        # The prompt, then 62 as for an empty redirected input; no wait for a key, exit 1.
        screen = pane.wait_text("Input past end of file in module VESKAR   at address")
        self.assertIn(PROMPT.decode(), screen[9])
        self.assertEqual(self.ended(folder, pane), 1)
        self.assertNotIn("Hit any key", "\n".join(pane.screen()))

    def test_a_terminal_that_a_background_job_may_not_read_ends_the_input(self):
        # Started in the background by a shell with job control, with the signals that would
        # stop it there ignored: once a key is typed, a read of the terminal fails (EIO) at the
        # first question, which is the end of the input, 62 and exit 1, not a wait that reads
        # again and again.
        folder, pane = self.start(before="set -m; trap '' TTIN TTOU; ", background=True)
        pane.wait_text(PROMPT.decode())
        self.addCleanup(end_group, self.program(pane))  # its own group, which outlives the pane
        pane.literal("1")
        pane.wait_text("Input past end of file in module VESKAR   at address")
        self.assertEqual(self.ended(folder, pane), 1)

    def test_a_quit_signal_at_a_question_gives_the_terminal_back(self):
        folder, pane = self.start()
        pane.wait_text(PROMPT.decode())
        os.kill(self.program(pane), signal.SIGQUIT)
        self.assertEqual(self.ended(folder, pane), 128 + signal.SIGQUIT)

    def test_a_hangup_while_hangups_are_ignored_ends_the_run_with_1(self):
        # As under nohup: the terminal goes away (its window closed), no signal comes, and the
        # read finds the end of the input: 62 and exit 1, not a wait that never ends. A new
        # window size comes first, as it might when a window is closed, and its wake-up leaves
        # a stale error behind that the end of the input must not be taken for.
        folder, pane = self.start(before="trap '' HUP; ")
        pane.wait_text(PROMPT.decode())
        # The pane's shell, the program and what the shell runs after it are one process group,
        # which outlives the terminal.
        self.addCleanup(end_group, self.shell(pane))
        # Wiped by another writer, the screen is drawn again once the wake-up has been taken.
        with open(pane.run("display", "-p", "-t", "app", "#{pane_tty}").strip(), "wb") as other:
            other.write(b"\x1b[H\x1b[2Jwiped")
        pane.wait_text("wiped")
        pane.run("resize-window", "-t", "app", "-x", "100", "-y", "30")
        pane.wait_text(PROMPT.decode())
        pane.close()
        self.assertEqual(self.status(folder), 1)

    def test_a_second_terminal_on_standard_input_keeps_its_own_modes(self):
        # The program draws on and reads from the terminal of standard output; the one on
        # standard input is not the program's to change, and nothing is written to it.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        modes = termios.tcgetattr(slave)
        modes[3] &= ~(termios.ECHO | termios.ICANON)
        modes[6][termios.VERASE] = b"\x08"
        termios.tcsetattr(slave, termios.TCSANOW, modes)
        before = termios.tcgetattr(slave)
        folder, pane = self.start("< " + quote(os.ttyname(slave)))
        for wait, keys in ((PROMPT.decode(), "1"), ("<grin> ;-)", None), (" Enter:", "SRC.CFG"),
                           ("McMail's CFG", "OUT.CFG")):
            pane.wait_text(wait)
            if keys is not None:
                pane.keys("-l", keys)
            pane.keys("Enter")
        self.assertEqual(self.ended(folder, pane), 0)
        self.assertEqual(folder.read("OUT.CFG"), expected_target(3))
        self.assertEqual(termios.tcgetattr(slave), before)
        os.set_blocking(master, False)
        try:
            written = os.read(master, 4096)
        except BlockingIOError:
            written = b""
        self.assertEqual(written, b"")

    def test_a_signal_ends_an_open_that_waits_and_gives_the_terminal_back(self):
        folder, pane = self.start()
        os.mkfifo(folder.path("PIPE.CFG"))
        pane.wait_text(PROMPT.decode())
        pane.literal("1")
        pane.keys("Enter")
        pane.wait_text("should have a perfectly running MCMAIL")
        pane.keys("Up")
        pane.wait_text(" Enter:")
        pane.literal("PIPE.CFG")  # a named pipe that no one opens: its open waits
        pane.keys("Enter")
        pane.wait_text("McMail's CFG")
        pane.literal("OUT.CFG")
        pane.keys("Enter")
        program = self.program(pane)
        wait_for_partner(program)
        os.kill(program, signal.SIGTERM)
        self.assertEqual(self.ended(folder, pane), 128 + signal.SIGTERM)


class StandardStreamFiles(unittest.TestCase):
    """The file on standard input or standard output named as a file to write: refused before
    anything is written, on every host; a device there is no file to keep. The streams are
    redirected by this script, from outside the program, as its callers redirect them."""

    def run_with(self, folder, stdin, stdout, named_as, name, stderr=None):
        """Runs the program, with `name` answered as the target or given as the --unmatched file
        (the target then OUT.CFG), the answers on standard input from the file `stdin` (None: a
        pipe), standard output to the file `stdout` (None: a pipe) and standard error to the
        file `stderr` (None: a pipe); its status and what it showed."""
        options = ["--unmatched", name] if named_as == "unmatched" else []
        answers = b"1\r SRC.CFG\r%s\r" % (name if named_as == "target" else "OUT.CFG").encode()
        if stdin:
            folder.write(stdin, answers)
        streams = [open(folder.path(stdin), "rb") if stdin else None] + [
            open(os.devnull if out == os.devnull else folder.path(out), "wb") if out
            else subprocess.PIPE for out in (stdout, stderr)]
        try:
            run = subprocess.run(command(BINARY) + options, cwd=folder.dir, stdin=streams[0],
                                 input=None if stdin else answers, stdout=streams[1],
                                 stderr=streams[2], timeout=60)
        finally:
            for stream in streams:
                if stream not in (None, subprocess.PIPE):
                    stream.close()
        shown = run.stdout if not stdout else b"" if stdout == os.devnull else folder.read(stdout)
        return run.returncode, shown, answers

    def test_a_file_on_a_standard_stream_is_no_file_to_write(self):
        rows = [
            # standard input's file, standard output's and standard error's (None: a pipe),
            # named as, name; status
            ("ANS.TXT", None, None, "target", "ANS.TXT", 1),       # the answers file: 55
            (None, "LOG.TXT", None, "target", "LOG.TXT", 1),       # standard output's file: 55
            (None, "LOG.TXT", None, "unmatched", "LOG.TXT", 1),
            # standard error's file: 55; before, converted, and after a failure the line said on
            # standard error stood over the lines written
            (None, None, "ERR.TXT", "target", "ERR.TXT", 1),
            (None, None, "ERR.TXT", "unmatched", "ERR.TXT", 1),
            ("ANS.TXT", None, None, "target", "OUT.CFG", 0),       # another file beside them
            (None, "LOG.TXT", None, "unmatched", "LEFT.TXT", 0),
            (None, None, "ERR.TXT", "unmatched", "LEFT.TXT", 0),
        ]
        if not windows():  # the names of the standard streams' own files
            rows += [
                (None, "LOG.TXT", None, "target", "\\dev\\stdout", 1),
                (None, None, None, "target", "\\dev\\stdout", 1),        # a pipe: 55 too
                (None, "LOG.TXT", None, "unmatched", "\\dev\\stdout", 1),
                (None, None, None, "unmatched", "\\dev\\stdout", 1),
                (None, os.devnull, None, "target", "\\dev\\stdout", 0),  # a device: written
                (None, os.devnull, None, "unmatched", "\\dev\\stdout", 0),
                (None, None, "ERR.TXT", "target", "\\dev\\stderr", 1),
                (None, None, None, "target", "\\dev\\stderr", 1),        # a pipe: 55 too
                (None, None, None, "unmatched", "\\dev\\stderr", 1),
                (None, None, os.devnull, "target", "\\dev\\stderr", 0),  # a device: written
                (None, None, os.devnull, "unmatched", "\\dev\\stderr", 0),
            ]
        # 55: nothing written, the answers file as it was, standard output's file holding
        # just what the program shows through a pipe when the source is named in its place, and
        # standard error's the line that says why, alone.
        for stdin, stdout, stderr, named_as, name, status in rows:
            with self.subTest(stdin=stdin, stdout=stdout, stderr=stderr, named_as=named_as,
                              name=name):
                folder = Folder()
                self.addCleanup(folder.close)
                got, shown, answers = self.run_with(folder, stdin, stdout, named_as, name, stderr)
                self.assertEqual(got, status)
                if stdin:
                    self.assertEqual(folder.read(stdin), answers)
                if stderr == "ERR.TXT":
                    said = folder.read(stderr)
                    self.assertEqual(said.count(b"\n"), status, said)
                    if status:
                        self.assertIn(b"it is the same file as the program's standard", said)
                if status == 0:
                    if named_as == "unmatched" or name == "OUT.CFG":
                        self.assertEqual(folder.read("OUT.CFG"), expected_target(3))
                    continue
                self.assertRegex(shown, report(b"File already open"))
                self.assertFalse(folder.exists("OUT.CFG"))
                if stdout:
                    _, twin, _ = self.run_with(folder, None, None, named_as, "SRC.CFG")
                    self.assertEqual(shown, twin)


if __name__ == "__main__":
    main(globals())
