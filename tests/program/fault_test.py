"""Faults during a whole conversion, made real: a full disk, a directory that goes away or turns
read-only between the two answers, a reader that closes the pipe, an interrupt while an answer
waits, a map that fails before anything is written, bad input of every byte value. (The signals
that end a run are rows of process_test.)"""

import os
import random
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from prompted import Prompted  # noqa: E402
from runner import command, main, windows  # noqa: E402
from sample_run import MAP  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
EXAMPLES = ""

IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
OLD = object()  # a file to write as it was before the run


def source_lines(count):
    return b"".join(b"Address 2:332/%d\r\nBaud %d ; fast\r\n" % (i, 300 + i) for i in range(count))


def expected_target(count):
    return b"".join(b"Address 2:332/%d\r\nSpeed %d\r\n" % (i, 300 + i) for i in range(count))


def mount_tmpfs(path, size, *options):
    subprocess.run(["mount", "-t", "tmpfs", "-o", ",".join(("size=%s" % size,) + options),
                    "tmpfs", path], check=True)


class FaultRun(ScratchCase):
    prefix = "veskar-fault-"

    def setUp(self):
        super().setUp()
        self.write("veskar.dat", MAP)

    def mount_point(self, name, size="8k", *options):
        if not IS_ROOT:
            self.skipTest("mounting a small filesystem needs root")
        path = os.path.join(self.dir, name)
        os.mkdir(path)
        try:
            mount_tmpfs(path, size, *options)
        except (subprocess.CalledProcessError, FileNotFoundError) as e:
            self.skipTest("cannot mount a tmpfs here: %s" % e)
        self.addCleanup(subprocess.run, ["umount", "-l", path])
        return path

    def test_a_full_disk_is_disk_full_and_the_flushed_lines_stay(self):
        self.mount_point("small")
        self.write("SRC.CFG", source_lines(2000))
        run = subprocess.run(command(BINARY), cwd=self.dir, input=b"1\r SRC.CFG\rSMALL\\OUT.CFG\r",
                             stdout=subprocess.PIPE, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stdout, rb"\r\nDisk full in module VESKAR   at address "
                                     rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")
        written = self.read(os.path.join("small", "OUT.CFG"))
        self.assertGreater(len(written), 0)
        self.assertEqual(len(written) % 512, 0)
        self.assertTrue(expected_target(2000).startswith(written))

    def test_target_directory_removed_between_the_answers_is_path_not_found(self):
        os.mkdir(os.path.join(self.dir, "OUT"))
        self.write("SRC.CFG", source_lines(3))
        p = Prompted(BINARY, self.dir)
        p.answer(b"1\r SRC.CFG\r")
        p.wait_for(b" : ", count=2)
        os.rmdir(os.path.join(self.dir, "OUT"))
        p.answer(b"OUT\\NEW.CFG\r")
        self.assertEqual(p.finish(), 1)
        self.assertIn(b"\r\nPath not found in module VESKAR   at address ", p.seen)

    def test_target_directory_turned_read_only_between_the_answers_is_permission_denied(self):
        if windows():
            self.skipTest("wine reports a file system mounted read-only as access denied")
        path = self.mount_point("RO", "64k")
        self.write("SRC.CFG", source_lines(3))
        p = Prompted(BINARY, self.dir)
        p.answer(b"1\r SRC.CFG\r")
        p.wait_for(b" : ", count=2)
        subprocess.run(["mount", "-o", "remount,ro", path], check=True)
        p.answer(b"RO\\NEW.CFG\r")
        self.assertEqual(p.finish(), 1)
        self.assertIn(b"\r\nPermission denied in module VESKAR   at address ", p.seen)
        self.assertFalse(os.path.exists(os.path.join(path, "NEW.CFG")))

    def test_a_reader_that_closes_the_pipe_early_does_not_stop_the_conversion(self):
        self.write("SRC.CFG", source_lines(5000))
        with open(os.path.join(self.dir, "answers"), "wb") as f:
            f.write(b"1\r SRC.CFG\rOUT.CFG\r")
        with open(os.path.join(self.dir, "answers"), "rb") as answers:
            proc = subprocess.Popen(command(BINARY), cwd=self.dir, stdin=answers,
                                    stdout=subprocess.PIPE)
            proc.stdout.read(100)
            proc.stdout.close()
            self.assertEqual(proc.wait(timeout=60), 0)
        self.assertEqual(self.read("OUT.CFG"), expected_target(5000))

    def test_an_interrupt_while_an_answer_waits_on_an_open_pipe_is_the_break(self):
        # The terminal's Ctrl+Break is an interrupt signal; it must end a question that waits for
        # more answers on a pipe that stays open, not leave it waiting for the pipe to close.
        if windows():
            self.skipTest("a Windows program has no interrupt signal: "
                          "Ctrl+Break comes from its console")
        self.write("SRC.CFG", source_lines(3))
        p = Prompted(BINARY, self.dir)
        self.addCleanup(lambda: p.proc.poll() is None and p.proc.kill())
        p.answer(b"1\r SRC")
        p.wait_for(b" : ")
        time.sleep(0.2)  # the program now waits for the rest of the answer
        p.proc.send_signal(signal.SIGINT)
        try:
            status = p.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the interrupt did not end the question")
        self.assertEqual(status, 130)
        self.assertEqual(p.finish(), 130)
        self.assertTrue(p.seen.endswith(b" : *Break*"), p.seen[-100:])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "OUT.CFG")))

    def run_measured(self, answers):
        """Runs the program; returns its status, its standard output and its peak resident memory
        in KiB, as GNU time reports it (0 where GNU time is missing)."""
        report = os.path.join(self.dir, "peak")
        timer = (["/usr/bin/time", "-f", "%M", "-o", report]
                 if os.path.exists("/usr/bin/time") else [])
        run = subprocess.run(timer + command(BINARY), cwd=self.dir, input=answers,
                             stdout=subprocess.PIPE, timeout=60)
        peak = int(self.read("peak").split()[-1]) if timer else 0
        return run.returncode, run.stdout, peak

    def test_random_bytes_end_in_a_failure_or_a_conversion_never_a_crash(self):
        rng = random.Random(20261222)
        peak = 0
        for case in range(12):
            with self.subTest(case=case):
                all_bytes = bytes(range(256)) * 4
                source = bytes(rng.choice(all_bytes) for _ in range(rng.choice((100, 5000, 70000))))
                if case % 3 == 0:
                    source += b"A" * 100000  # a line far over the limit
                mapping = bytes(rng.choice(all_bytes) for _ in range(rng.choice((30, 3000))))
                self.write("SRC.CFG", source)
                self.write("veskar.dat", mapping)
                status, out, used = self.run_measured(b"1\r SRC.CFG\rOUT.CFG\r")
                peak = max(peak, used)
                self.assertIn(status, (0, 1))
                if status == 1:
                    self.assertRegex(out, rb"\r\n(Input past end of file|Illegal function call|"
                                     rb"Overflow|Type mismatch) in module VESKAR   at address ")
        print("peak resident memory: %d KiB" % peak, file=sys.stderr)
        self.assertLess(peak, 256 * 1024)  # bounded: no line is ever held past its limit

    def test_a_run_that_fails_leaves_the_files_to_write_that_were_there_as_they_were(self):
        # The map fails at the first line shown, before or after an entry has written a line. A
        # target or --unmatched file that was there keeps every byte (before, one that had got a
        # line was emptied and kept that line); a new one keeps the lines written, as on DOS, or
        # stays empty. The normal end puts the new lines in place of the old, even none.
        source = b"; my setup\r\nSysop Me\r\nAddress 2:332/100\r\n"
        old = b"old McMail configuration, 36 bytes\r\n"
        self.assertEqual(len(old), 36)
        lf_map = b"1\naddress\nAddress\r\n"  # LF line ends with a CR: one line
        rows = [
            # the map (None: no veskar.dat); the failure (None: the normal end), then what the
            # target and the --unmatched file hold afterwards when they were new
            (None, b"File not found", b"", b""),                          # 53 at "Sysop Me"
            (lf_map, b"Input past end of file", b"", b""),                # LF alone: 62
            (b"1\r\naddress\r\n", b"Input past end of file", b"", b""),  # lacks its last line
            (b"1\r\naddress\r\nAddress\r\n\r\n", b"Input past end of file", b"", b""),
            # ... a blank line after the last entry; and with an entry that writes "Sysop Me" first
            (b"1\r\nsysop\r\nSysop\r\n\r\n", b"Input past end of file", b"Sysop Me\r\n", b""),
            # the normal end: a map that matches nothing empties the target all the same
            (b"1\r\nbaud\r\nSpeed\r\n", None, b"", b"Sysop Me\r\nAddress 2:332/100\r\n"),
        ]
        for map_bytes, failure, target, unmatched in rows:
            for existing in (old, None):
                with self.subTest(map=map_bytes, failure=failure, existing=existing is not None):
                    self.setUp()
                    self.write("SRC.CFG", source)
                    if map_bytes is None:
                        os.remove(self.path("veskar.dat"))
                    else:
                        self.write("veskar.dat", map_bytes)
                    if existing is not None:
                        self.write("OUT.CFG", existing)
                        self.write("LEFT.TXT", existing)
                    run = subprocess.run(command(BINARY) + ["--unmatched", "LEFT.TXT"],
                                         cwd=self.dir, input=b"1\r SRC.CFG\rOUT.CFG\r",
                                         stdout=subprocess.PIPE, timeout=60)
                    if failure is None:
                        self.assertEqual(run.returncode, 0, run.stdout[-200:])
                    else:
                        self.assertEqual(run.returncode, 1)
                        self.assertRegex(run.stdout, rb"Sysop Me\r\n\r\n" + failure +
                                         rb" in module VESKAR   at address "
                                         rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")
                    kept = existing is not None and failure is not None
                    self.assertEqual(self.read("OUT.CFG"), existing if kept else target)
                    self.assertEqual(self.read("LEFT.TXT"), existing if kept else unmatched)
                    files = (["LEFT.TXT", "OUT.CFG", "SRC.CFG"]
                             + (["veskar.dat"] if map_bytes else []))
                    self.assertEqual(sorted(os.listdir(self.dir)), files)

    def test_a_write_that_fails_is_reported_once(self):
        # The --unmatched file on a device that is always full: its first line fails, after the
        # map's record has been given back once, and the file's record is released with it, so
        # the end neither closes it again nor reports a second failure.
        if windows():
            self.skipTest("a Windows host has no device that is always full")
        self.write("SRC.CFG", b"Address 2:332/100\r\nNo entry takes this\r\n")
        run = subprocess.run(command(BINARY) + ["--unmatched", "\\dev\\full"], cwd=self.dir,
                             input=b"1\r SRC.CFG\rOUT.CFG\r", stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stdout, rb"this\r\n\r\nDevice I/O error in module VESKAR   at "
                                     rb"address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")
        self.assertEqual(run.stdout.count(b" in module VESKAR "), 1)
        self.assertEqual(run.stderr.count(b"\n"), 1, run.stderr)

    def test_a_map_of_100000_entries(self):
        entries = b"".join(b"1\r\nkey%d\r\nK%d\r\n" % (i, i) for i in range(100000))
        self.write("veskar.dat", entries + b"1\r\naddress\r\nAddr\r\n")
        self.write("SRC.CFG", b"Address 1:2/3\r\nkey99999 x\r\n")
        run = subprocess.run(command(BINARY), cwd=self.dir, input=b"1\r SRC.CFG\rOUT.CFG\r",
                             stdout=subprocess.PIPE, timeout=60)
        self.assertEqual(run.returncode, 0)
        # No word boundary: key9, key99, ... key99999 all begin the second line.
        self.assertEqual(self.read("OUT.CFG"), b"Addr 1:2/3\r\n" + b"K99999 x\r\n" * 5)


if __name__ == "__main__":
    main(globals())
