"""The edges of the process, one row each, with the expectation written next to it: closed
standard streams, a target that is one of the program's own descriptors or the keyword map,
every signal whose default action ends a process, a file-size limit, and input that ends at the
key wait. The rows run the real program with its streams redirected; the closed standard input
and a signal also run in tmux, where the terminal has to come back."""

import os
import re
import resource
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from prompted import Prompted  # noqa: E402
from runner import command, command_line, emulated, has_tmux, main  # noqa: E402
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


def limit_file_size(size):
    def limit():
        no_core_file()
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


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
                             cwd=self.dir, input=answers, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=seconds, preexec_fn=no_core_file)
        return run.returncode, run.stdout, run.stderr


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


class ProcessRows(unittest.TestCase):
    def folder(self):
        folder = Folder()
        self.addCleanup(folder.close)
        return folder

    def prompted(self, folder, stdin=subprocess.PIPE):
        return Prompted(BINARY, folder.dir, stdin=stdin, preexec_fn=no_core_file)

    def test_closed_standard_streams_are_empty_or_discarding(self):
        f = self.folder()
        _, empty_input, _ = f.shell("</dev/null")
        self.assertRegex(empty_input, report(b"Input past end of file"))
        rows = [
            # redirections, answers, status, standard output (None: the target is looked at)
            ("<&-", None, 1, empty_input),  # as </dev/null: 62 at the first question
            ("<&- >&-", None, 1, b""),      # 62 as well, nothing shown anywhere, no hang
            ("2>&-", ANSWERS, 0, None),     # the conversion, whole
            ("<&- 2>&-", None, 1, empty_input),
        ]
        for redirections, answers, status, out in rows:
            if MEMCHECK and "2>&-" in redirections:
                continue  # the memory checker cannot start without its standard error
            with self.subTest(redirections=redirections):
                got_status, got_out, got_err = f.shell(redirections, answers, seconds=10)
                self.assertEqual(got_status, status)
                self.assertEqual(got_err, b"")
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
        rows = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                signal.SIGPROF, signal.SIGXCPU, signal.SIGIO, signal.SIGRTMIN, signal.SIGRTMAX,
                signal.SIGINT,   # sent from outside while no question waits
                signal.SIGSEGV]  # sent by another process: no fault of the program's own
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
                                            stdout=subprocess.DEVNULL, preexec_fn=no_core_file)
                    deadline = time.time() + 30
                    while (not os.path.exists(target) or os.path.getsize(target) < 4096) \
                            and time.time() < deadline:
                        time.sleep(0.01)
                    proc.send_signal(sig)
                    self.assertEqual(proc.wait(timeout=30), -sig)
                written = f.read("OUT.CFG")
                self.assertLess(len(written), len(full), "the signal came too late to test")
                self.assertTrue(full.startswith(written))
                self.assertTrue(written.endswith(b"\r\n"), written[-40:])

    def test_a_file_size_limit_is_a_full_disk(self):
        f = self.folder()
        f.write("SRC.CFG", source_lines(5000))
        limit = 100 * 512
        run = subprocess.run(command(BINARY), cwd=f.dir, input=ANSWERS, stdout=subprocess.PIPE,
                             timeout=60, preexec_fn=limit_file_size(limit))
        # No death by SIGXFSZ: the write past the limit fails as on a full disk, exit 1, and
        # what reached the file before stays.
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stdout, report(b"Disk full"))
        self.assertEqual(f.read("OUT.CFG"), expected_target(5000)[:limit])

    def test_input_that_ends_at_the_key_wait_ends_normally_with_status_3(self):
        f = self.folder()
        status, out, _ = f.shell("", b"1\r")
        _, whole_run, _ = f.shell("", ANSWERS)
        # What a whole run shows up to the end of the notice, and nothing more (no report); the
        # status says that nothing was converted.
        self.assertEqual(status, 3)
        self.assertTrue(out.endswith(b"should have a perfectly running MCMAIL <grin> ;-)\r\n"))
        self.assertEqual(whole_run[:len(out)], out)


@unittest.skipUnless(has_tmux(), "no tmux")
class TerminalRows(unittest.TestCase):
    """In tmux at 80 by 25, behind a shell that keeps the pane and writes down the status and
    the terminal's modes once the program has ended."""

    def start(self, redirections=""):
        folder = Folder()
        self.addCleanup(folder.close)
        script = ("stty sane; cd %s && %s %s; echo $? > status; stty -a > stty; touch done"
                  % (quote(folder.dir), command_line(BINARY), redirections))
        pane = Pane("process", "sh", "-c", script + "; sleep 86400")
        self.addCleanup(pane.close)
        return folder, pane

    def ended(self, folder, pane):
        deadline = time.time() + 15
        while not os.path.exists(folder.path("done")):
            if time.time() > deadline:
                raise AssertionError("the program did not end:\n" + "\n".join(pane.screen()))
            time.sleep(0.05)
        settings = folder.read("stty").decode().split()
        for flag in ("icanon", "echo", "isig", "icrnl", "opost"):
            self.assertIn(flag, settings)
        return int(folder.read("status"))

    def test_closed_standard_input_is_an_empty_one(self):
        folder, pane = self.start("<&-")
        # The prompt, then 62 as for an empty redirected input; no wait for a key, exit 1.
        screen = pane.wait_text("Input past end of file in module VESKAR   at address")
        self.assertIn(PROMPT.decode(), screen[9])
        self.assertEqual(self.ended(folder, pane), 1)
        self.assertNotIn("Hit any key", "\n".join(pane.screen()))

    def test_a_quit_signal_at_a_question_gives_the_terminal_back(self):
        folder, pane = self.start()
        pane.wait_text(PROMPT.decode())
        shell = pane.run("display", "-p", "-t", "app", "#{pane_pid}").strip()
        program = subprocess.run(["pgrep", "-P", shell], stdout=subprocess.PIPE).stdout.split()
        os.kill(int(program[0]), signal.SIGQUIT)
        self.assertEqual(self.ended(folder, pane), 128 + signal.SIGQUIT)


if __name__ == "__main__":
    main(globals())
