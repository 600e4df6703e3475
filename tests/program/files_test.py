"""What a run reads and what it leaves of the files it writes, as a user meets it: the answers on
standard input, standard output and error read apart. Each row says what the program did before
and what it does now.

Reading: a disk file that holds no CR is read by its LF line ends, the source and the map alike;
a file with a CR anywhere, and a pipe, keep the DOS rule.

Writing: an existing target or --unmatched file is written into a new file beside it, which takes
its place only at the normal end; after a failure, the break end or a signal it keeps every byte
and no new file is left behind, and the line on standard error says so, with the lines that were
not written. A file new to the run keeps the lines written, as on DOS, and so does one that no new
file can stand in for (another hard link, a directory the user may not write in, an owner the new
file cannot be given). A link is written through and stays a link; the mode stays."""

import os
import re
import signal
import stat
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, main, windows  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
EXAMPLES = ""
IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
OLD = b"OLD McMail configuration, tuned by hand\r\n"
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def lf(*lines):
    return b"".join(line + b"\n" for line in lines)


def answers(source=b"BINKLEY.CFG", target=b"MCMAIL1.CFG"):
    return b"1\r " + source + b"\r" + target + b"\r"


def bundled_map():
    with open(os.path.join(EXAMPLES, "veskar.dat"), "rb") as f:
        return f.read()


def report(message):
    return re.compile(rb"\r\n" + re.escape(message) +
                      rb" in module VESKAR   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")


def leftovers(folder):
    return sorted(name for name in os.listdir(folder) if ".veskar-unfinished-" in name)


class Files(ScratchCase):
    prefix = "veskar-files-"

    def run_program(self, stdin, args=(), prefix=(), cwd=None):
        return subprocess.run(list(prefix) + command(BINARY) + list(args), input=stdin,
                              cwd=cwd or self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)

    def shown(self, stdout):
        """The lines the run showed, behind the last question."""
        return stdout.rsplit(b"MCMAIL1.CFG)\r\n : \r\n", 1)[-1]

    # --- reading ----------------------------------------------------------------------------

    def test_a_file_without_cr_is_read_by_its_lf_line_ends(self):
        config = lf(b"; my config", b"System Pinewood Point", b"Address 1:2/3")
        converted = crlf(b"System Pinewood Point", b"Address 1:2/3")
        big_map = lf(*[b"1\nk%d\nK%d" % (i, i) for i in range(1, 1000000)])
        self.assertGreater(len(big_map), 16 * 1024 * 1024)  # read through the buffer, not whole
        rows = [
            # name; the source, the map (None: the bundled one); the status, the target, the
            # report (None: the normal end)
            # Before: one line, a comment: nothing shown, the old target emptied, exit 0.
            ("a source saved on Linux, beginning with a comment", config, None, 0, converted, None),
            # Before: one line behind the keyword "system", LF bytes and all.
            ("a source saved on Linux, beginning with a keyword", lf(b"System X", b"Address 1:2/3"),
             None, 0, crlf(b"System X", b"Address 1:2/3"), None),
            # Before: 62 at the first line shown, the map read as one line.
            ("a map saved on Linux", crlf(b"Address 1:2/3", b"Baud 9600"),
             lf(b"1", b"address", b"Address", b"0", b"baud", b"Speed"), 0,
             crlf(b"Address 1:2/3", b"Speed 9600"), None),
            # Before: 62 at the first line, the whole map one line.
            ("a map saved on Linux, above 16 MiB", lf(b"k1 x", b"k5 y"), big_map, 0,
             crlf(b"K1 x", b"K5 y"), None),
            # Before and now: the CR behind the mark is not read.
            ("a source without CR before its end-of-file mark",
             lf(b"Address 1:2/3") + b"\x1a" + crlf(b"System X"), None, 0, crlf(b"Address 1:2/3"),
             None),
            # Before and now: a CR anywhere keeps the DOS rule, the LFs alone part of the line.
            ("a source with one CR", lf(b"; my config", b"System X") + crlf(b"Address 1:2/3"),
             None, 0, b"", None),
            ("a map with one CR", crlf(b"Address 1:2/3"), lf(b"1", b"address") + crlf(b"Address"),
             1, b"", b"Input past end of file"),
        ]
        for name, source, mapping, status, target, failure in rows:
            with self.subTest(name):
                self.setUp()
                self.write("veskar.dat", bundled_map() if mapping is None else mapping)
                self.write("BINKLEY.CFG", source)
                self.write("MCMAIL1.CFG", OLD)
                done = self.run_program(answers())
                self.assertEqual(done.returncode, status, done.stderr)
                if failure is None:
                    self.assertEqual(self.read("MCMAIL1.CFG"), target)
                    self.assertEqual(done.stderr, b"")
                else:
                    self.assertRegex(done.stdout, report(failure))
                    self.assertEqual(self.read("MCMAIL1.CFG"), OLD)
        if not windows():
            with self.subTest("a source that is a pipe keeps the DOS rule"):
                self.setUp()
                self.write("veskar.dat", bundled_map())
                os.mkfifo(self.path("BINKLEY.CFG"))

                def feed():
                    with open(self.path("BINKLEY.CFG"), "wb") as pipe:
                        pipe.write(lf(b"System X", b"Address 1:2/3"))
                feeder = threading.Thread(target=feed)
                feeder.start()
                done = self.run_program(answers())
                feeder.join()
                self.assertEqual(done.returncode, 0)
                self.assertEqual(self.read("MCMAIL1.CFG"), b"System X\nAddress 1:2/3\n\r\n")

    # --- writing ----------------------------------------------------------------------------

    def set_up_run(self, mapping, source, target=OLD, unmatched=None):
        self.setUp()
        self.write("veskar.dat", mapping)
        self.write("BINKLEY.CFG", source)
        for name, data in (("MCMAIL1.CFG", target), ("LEFT.TXT", unmatched)):
            if data is not None:
                self.write(name, data)

    def test_a_failed_run_leaves_a_file_that_was_there_as_it_was(self):
        two = crlf(b"System Pinewood Point", b"Address 1:2/3")
        blank_behind = bundled_map() + b"\r\n"
        rows = [
            # name; the map, the source; the target and the --unmatched file before (None:
            # none); the report (None: the normal end); the target and the --unmatched file
            # after; what the line on standard error ends with
            # Before: the target emptied, "System Pinewood Point" in it.
            ("a blank line behind the map's last entry", blank_behind, two, OLD, None,
             b"Input past end of file", OLD, b"",
             "; the target (MCMAIL1.CFG) was left as it was, 1 line not written"),
            # Before and now: a new target keeps the line, as on DOS.
            ("the same, the target new", blank_behind, two, None, None, b"Input past end of file",
             crlf(b"System Pinewood Point"), b"", "see 'veskar --check'"),
            # Before: both emptied, the target holding its 2 lines.
            ("a value a numeric entry cannot read", bundled_map(), two + crlf(b"PollTries %TRIES%"),
             OLD, OLD, b"Type mismatch", OLD, OLD,
             "; the target (MCMAIL1.CFG) was left as it was, 2 lines not written; the "
             "--unmatched file (LEFT.TXT) was left as it was"),
            # Before and now: the normal end puts the new lines in place, none for --unmatched.
            ("the normal end", bundled_map(), two, OLD, OLD, None, two, b"", None),
        ]
        for name, mapping, source, target, unmatched, failure, target_after, unmatched_after, \
                said in rows:
            with self.subTest(name):
                self.set_up_run(mapping, source, target, unmatched)
                done = self.run_program(answers(), ["--unmatched", "LEFT.TXT"])
                self.assertEqual(done.returncode, 0 if failure is None else 1, done.stderr)
                if failure is None:
                    self.assertEqual(done.stderr, b"")
                else:
                    self.assertRegex(done.stdout, report(failure))
                    self.assertTrue(done.stderr.decode().endswith(
                        said.replace("{dir}", self.host_dir()) + "\n"), done.stderr)
                self.assertEqual(self.read("MCMAIL1.CFG"), target_after)
                self.assertEqual(self.read("LEFT.TXT"), unmatched_after)
                self.assertEqual(leftovers(self.dir), [])

    def host_dir(self):
        return "Z:" + self.dir if windows() else self.dir

    def test_the_normal_end_keeps_the_mode_and_writes_through_a_link(self):
        if windows():
            self.skipTest("POSIX modes and links")
        rows = [
            # name; the map's failure or not; what the name MCMAIL1.CFG is
            ("normal end, a file of mode 0640", False, "plain"),
            ("normal end, a link", False, "link"),
            ("a failure, a link", True, "link"),
        ]
        for name, fails, kind in rows:
            with self.subTest(name):
                mapping = bundled_map() + (b"\r\n" if fails else b"")
                self.set_up_run(mapping, crlf(b"System X"), None)
                real = self.path(*(("real",) if kind == "link" else ()), "MCMAIL1.CFG")
                self.write(os.path.relpath(real, self.dir), OLD)
                os.chmod(real, 0o640)
                if kind == "link":
                    os.symlink(os.path.join("real", "MCMAIL1.CFG"), self.path("MCMAIL1.CFG"))
                done = self.run_program(answers())
                self.assertEqual(done.returncode, 1 if fails else 0)
                with open(real, "rb") as f:
                    self.assertEqual(f.read(), OLD if fails else crlf(b"System X"))
                self.assertEqual(stat.S_IMODE(os.stat(real).st_mode), 0o640)
                self.assertEqual(os.path.islink(self.path("MCMAIL1.CFG")), kind == "link")
                self.assertEqual(leftovers(self.dir) + leftovers(os.path.dirname(real)), [])

    def test_where_no_new_file_can_stand_in_the_file_is_written_in_place(self):
        # Before and now: the lines written before the failure stay, as on DOS.
        if windows():
            self.skipTest("POSIX links, owners and permissions")
        rows = ["another hard link", "a directory the user may not write in",
                "another user's file"]
        for name in rows:
            with self.subTest(name):
                self.set_up_run(bundled_map() + b"\r\n", crlf(b"System X"))
                prefix = []
                if name == "another hard link":
                    os.link(self.path("MCMAIL1.CFG"), self.path("OTHER.CFG"))
                else:
                    if not IS_ROOT and name == "another user's file":
                        self.skipTest("a file of another user's needs root to make")
                    if IS_ROOT:
                        prefix = self.as_nobody()
                        os.chmod(self.dir, 0o777 if name == "another user's file" else 0o755)
                        for file in os.listdir(self.dir):
                            os.chmod(self.path(file), 0o644)
                        if name == "another user's file":
                            os.chmod(self.path("MCMAIL1.CFG"), 0o666)
                        else:
                            os.chown(self.path("MCMAIL1.CFG"), *self.nobody_ids())
                    else:
                        os.chmod(self.dir, 0o555)
                        self.addCleanup(os.chmod, self.dir, 0o755)
                done = self.run_program(answers(), prefix=prefix)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(self.read("MCMAIL1.CFG"), crlf(b"System X"))
                self.assertNotIn(b"left as it was", done.stderr)
                if name == "another hard link":
                    self.assertEqual(self.read("OTHER.CFG"), crlf(b"System X"))
                if name == "another user's file":
                    self.assertEqual(os.stat(self.path("MCMAIL1.CFG")).st_uid, 0)
                self.assertEqual(leftovers(self.dir), [])

    def as_nobody(self):
        """The program run as nobody, where root runs the tests."""
        if subprocess.run(NOBODY + ["test", "-x", command(BINARY)[0]]).returncode != 0:
            self.skipTest("nobody cannot run the program from here")
        return NOBODY

    def nobody_ids(self):
        ids = subprocess.run(NOBODY + ["sh", "-c", "id -u; id -g"], stdout=subprocess.PIPE,
                             check=True)
        return [int(n) for n in ids.stdout.split()]

    def test_a_signal_leaves_a_file_that_was_there_as_it_was(self):
        if windows():
            self.skipTest("POSIX signals")
        big = crlf(*[b"Address 2:332/%d" % i for i in range(200000)])
        rows = [
            # the target before (None: new), the signal; each: the target afterwards
            (OLD, signal.SIGTERM),   # as it was; before, emptied and holding the lines flushed
            (None, signal.SIGTERM),  # the lines flushed, whole, as before
            (OLD, signal.SIGHUP),
            # as it was, and the new file left beside it, named for what it is
            (OLD, signal.SIGKILL),
        ]
        for target, sig in rows:
            with self.subTest(existing=target is not None, signal=signal.Signals(sig).name):
                self.set_up_run(bundled_map(), big, target)
                proc = subprocess.Popen(command(BINARY), cwd=self.dir, stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                proc.stdin.write(answers())
                proc.stdin.flush()
                deadline = time.time() + 30
                while time.time() < deadline:
                    written = [n for n in os.listdir(self.dir) if n.startswith("MCMAIL1.CFG")
                               and (target is None or n != "MCMAIL1.CFG")]
                    if written and os.path.getsize(self.path(written[0])) >= 4096:
                        break
                    time.sleep(0.01)
                proc.send_signal(sig)
                self.assertEqual(proc.wait(timeout=30), -sig)
                self.assertEqual(proc.stderr.read(), b"")
                proc.stderr.close()
                proc.stdin.close()
                written = self.read("MCMAIL1.CFG")
                if target is not None:
                    self.assertEqual(written, target)
                else:
                    self.assertTrue(0 < len(written) < len(big) and big.startswith(written))
                if sig == signal.SIGKILL:
                    self.assertEqual(leftovers(self.dir),
                                     ["MCMAIL1.CFG.veskar-unfinished-%d" % proc.pid])
                else:
                    self.assertEqual(leftovers(self.dir), [])

    def test_the_break_end_and_a_device_or_a_pipe_as_the_target_are_as_before(self):
        with self.subTest("Ctrl+C at the target's question"):
            self.set_up_run(bundled_map(), crlf(b"System X"))
            done = self.run_program(b"1\r BINKLEY.CFG\rMCM\x03")
            self.assertEqual(done.returncode, 130)
            self.assertEqual(self.read("MCMAIL1.CFG"), OLD)
            self.assertEqual(leftovers(self.dir), [])
        with self.subTest("the null device"):
            self.set_up_run(bundled_map(), crlf(b"System X"))
            device = b"NUL" if windows() else b"\\dev\\null"
            self.assertEqual(self.run_program(answers(target=device)).returncode, 0)
            self.assertEqual(leftovers(self.dir), [])
        if windows():
            return
        with self.subTest("a named pipe"):
            self.set_up_run(bundled_map(), crlf(b"System X", b"Address 1"), None)
            os.mkfifo(self.path("MCMAIL1.CFG"))
            got = []

            def drain():
                with open(self.path("MCMAIL1.CFG"), "rb") as pipe:
                    got.append(pipe.read())
            reader = threading.Thread(target=drain)
            reader.start()
            self.assertEqual(self.run_program(answers()).returncode, 0)
            reader.join()
            self.assertEqual(got, [crlf(b"System X", b"Address 1")])
            self.assertEqual(leftovers(self.dir), [])


if __name__ == "__main__":
    main(globals())
