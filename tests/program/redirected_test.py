"""The whole program with standard input and standard output redirected: exact bytes."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, emulated, main, sanitized  # noqa: E402
from sample_run import MAP, SOURCE, TARGET  # noqa: E402
from scratch_case import Scratch  # noqa: E402

BINARY = ""
EXAMPLES = ""
CRLF = b"\r\n"

BANNER_FIXED = {2: b"Referring to BINKLEY 2.59b and MCMAIL 1.0g4!", 7: b"",
                8: b"Read the docs!!!", 9: b""}
PROMPT = b"Select Language (0 = Italian, 1 = English):"
ITALIAN = [
    b" >>>>> ATTENZIONE <<<<<",
    b"Questo programma non vuole e non pu\x95 fare in modo che semplicemente ",
    b"lanciandolo, voi abbiate un setup di McMail capace di funzionare!",
    b"Non \x8a cos\x8d perch\x8a sono particolarmente cornuto io, ma \x8a cos\x8d solo ed",
    b"esclusivamente perch\x8a vi sono *TROPPE* cose differenti nella configurazione",
    b"di Binkley e di MCMAIL!",
    b"Ergo, dopo aver convertito il BINKLEY.CFG in MCMAIL1.CFG, personalmente vi",
    b"consiglio *CALDAMENTE* di lanciare MCMSETUP e di verificare i campi ",
    b"mancanti... (circa il 40%) In 30 minuti in tutto ritengo che avrete un ",
    b"Mcmail perfettamente funzionante <grin> ;-)",
]
ENGLISH = [
    b" >>>>> WARNING!!! <<<<<",
    b"This program doesn't wanna and doesn't can be an 'all-doing' program!",
    b"Don't you think that after using it You'll have a perfectly running",
    b"MCMAIL! That's because there are *TOO MANY* different things between",
    b"Binkley and MCMAIL!",
    b"So, after converting BINKLEY.CFG -> MCMAIL1.CFG, you must run MCMSETUP",
    b"and control for missing or wrong settings! In about 30 minutes you",
    b"should have a perfectly running MCMAIL <grin> ;-)",
]
SOURCE_PROMPT = b" \xfe) Path & Name of Binkley's CFG (e.g.: \\BINK\\BINKLEY.CFG)"
TARGET_PROMPT = b" \xfe) Path & Name of McMail's CFG (e.g.: \\MCM\\MCMAIL1.CFG)"

SHOWN = [b"Address 2:332/100", b"Baud 19200 ; fast", b"SYSOP Nobody"]


def lines(*texts):
    return b"".join(t + CRLF for t in texts)


class Run(Scratch):
    """The program run once in a scratch directory with the map, the files and the directories
    given, its answers on standard input; what it wrote and its status."""

    def __init__(self, answers, files=None, map_bytes=MAP, dirs=()):
        super().__init__()
        for name in dirs:
            os.mkdir(self.path(name))
        if map_bytes is not None:
            self.write("veskar.dat", map_bytes)
        for name, data in (files or {}).items():
            self.write(name, data)
        proc = subprocess.run(command(BINARY), input=answers, cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30)
        self.out, self.err, self.status = proc.stdout, proc.stderr, proc.returncode


def split_banner(out):
    """The nine banner lines, and what follows them."""
    parts = out.split(CRLF, 9)
    return parts[:9], parts[9]


def path_dialogue(source=b"SRC.CFG", target=b"OUT.CFG"):
    return (lines(b" Enter:", b"", SOURCE_PROMPT) + b" : " + CRLF
            + lines(TARGET_PROMPT) + b" : " + CRLF)


class RedirectedRun(unittest.TestCase):
    def run_program(self, answers, **kw):
        run = Run(answers, **kw)
        self.addCleanup(run.close)
        return run

    def check_banner(self, banner):
        for number, text in BANNER_FIXED.items():
            self.assertEqual(banner[number - 1], text, f"banner line {number}")
        for number in (1, 3, 4, 5, 6):
            self.assertTrue(0 < len(banner[number - 1]) <= 80, f"banner line {number}")

    def test_english_italian_and_no_notice_exact_bytes(self):
        for answer, notice in ((b"1", ENGLISH), (b"0", ITALIAN), (b"2", [])):
            with self.subTest(answer=answer):
                run = self.run_program(answer + b"\r SRC.CFG\rOUT.CFG\r", files={"SRC.CFG": SOURCE})
                self.assertEqual(run.status, 0, run.err)
                banner, rest = split_banner(run.out)
                self.check_banner(banner)
                expected = (PROMPT + CRLF + CRLF + CRLF + b"\x07" + lines(*notice)
                            + path_dialogue() + lines(*SHOWN))
                self.assertEqual(rest, expected)
                self.assertEqual(run.read("OUT.CFG"), TARGET)

    def test_a_target_of_cons_is_standard_output_in_order(self):
        # Each target line follows the shown line that wrote it, through the same sink; FFh
        # never reaches it.
        source = b"Address 2:332/100 \xff end\r\nBaud 19200\r\n"
        run = self.run_program(b"1\r SRC.CFG\rCONS:\r", files={"SRC.CFG": source})
        self.assertEqual(run.status, 0, run.err)
        _, rest = split_banner(run.out)
        self.assertTrue(rest.endswith(path_dialogue(target=b"CONS:") + lines(
            b"Address 2:332/100 \xff end", b"Address 2:332/100  end", b"Baud 19200",
            b"Speed 19200")), rest[-200:])

    def test_missing_source_reports_and_leaves_the_target_untouched(self):
        run = self.run_program(b"1\r NOSUCH.CFG\rOUT.CFG\r", files={"OUT.CFG": b"old\r\n"})
        self.assertEqual(run.status, 1)
        _, rest = split_banner(run.out)
        head, report = rest.split(path_dialogue(), 1)
        self.assertRegex(report, rb"^\r\nFile not found in module VESKAR   at address "
                                 rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")
        self.assertNotIn(b"Hit any key", run.out)
        self.assertEqual(run.read("OUT.CFG"), b"old\r\n")

    def test_what_the_source_answer_names(self):
        # The typed source path, its editing keys and the devices, each to the end of the run:
        # the failure it raises at the open (before the target is touched), or the conversion.
        report = rb"\r\n%s in module VESKAR   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$"
        cases = [
            # (what, source answer, directories, input after the target answer,
            #  failure message or None, lines shown, target or None where none is made)
            ("a path that ends in a separator", b"SRC.CFG\\", (), b"", b"Path not found", [], None),
            ("a missing file in the root", b"\\NOSUCH.CFG", (), b"", b"File not found", [], None),
            ("a missing file in a one-letter directory", b"A\\NOSUCH.CFG", ("A",), b"",
             b"File not found", [], None),
            ("a directory", b"SUB", ("SUB",), b"", b"Path/File access error", [], None),
            # Ctrl+B (Ctrl+Left) from the end goes to the start of CFG0X, a word for the digit 0:
            # Ctrl+E and Backspace leave SRC.
            ("Ctrl+Left takes 0 as a word byte", b"SRC.CFG0X\x02\x05\x08", (), b"",
             b"File not found", [], None),
            # Ctrl+K (Home) and Ctrl+F (Ctrl+Right) twice stop on the 0 that begins a word:
            # Ctrl+E leaves SRC.CFG and a blank that the text answer drops.
            ("Ctrl+Right takes 0 as a word byte", b"SRC.CFG 0X\x0b\x06\x06\x05", (), b"", None,
             SHOWN, TARGET),
            ("byte E0h is typed like any other", b"SRC\xe0.CFG", (), b"", b"Bad file name", [],
             None),
            ("byte F0h is typed like any other", b"SRC\xf0.CFG", (), b"", b"Bad file name", [],
             None),
            # The keyboard device reads the keys up to Enter as one line; the pass then asks it
            # whether it is at its end, which a keyboard cannot say.
            ("the keyboard device", b"KYBD:", (), b"Baud 300 ; fast\r", b"Illegal function call",
             [b"Baud 300 ; fast"], b"Speed 300\r\n"),
        ]
        for what, source, dirs, more, failure, shown, target in cases:
            with self.subTest(what):
                in_root = (n.lower() for n in os.listdir("/"))
                if source.startswith(b"\\NOSUCH") and "nosuch.cfg" in in_root:
                    self.skipTest("the root holds a NOSUCH.CFG")
                run = self.run_program(b"1\r " + source + b"\rOUT.CFG\r" + more,
                                       files={"SRC.CFG": SOURCE}, dirs=dirs)
                _, rest = split_banner(run.out)
                _, after = rest.split(path_dialogue(), 1)
                expected = lines(*shown)
                self.assertEqual(after[:len(expected)], expected)
                if failure is None:
                    self.assertEqual(run.status, 0, after)
                    self.assertEqual(after, expected)
                else:
                    self.assertEqual(run.status, 1, after)
                    self.assertRegex(after[len(expected):], report % re.escape(failure))
                self.assertEqual(run.read("OUT.CFG") if run.exists("OUT.CFG") else None, target)

    def test_bad_answer_is_asked_again_and_the_bell_sounds_once(self):
        run = self.run_program(b"abc\r1\r SRC.CFG\rOUT.CFG\r", files={"SRC.CFG": SOURCE})
        self.assertEqual(run.status, 0, run.err)
        _, rest = split_banner(run.out)
        self.assertTrue(rest.startswith(PROMPT + CRLF + CRLF + b"Redo from start" + CRLF + PROMPT
                                        + CRLF + CRLF + CRLF + b"\x07" + ENGLISH[0]))
        self.assertEqual(run.out.count(b"Redo from start"), 1)
        self.assertEqual(run.out.count(b"\x07"), 1)

    def test_the_value_of_the_answer_chooses_the_notice(self):
        cases = [(b"0", ITALIAN), (b"1", ENGLISH), (b"2", None), (b"-1", None), (b"0.5", None),
                 (b"1.0", ENGLISH), (b"+1", ENGLISH), (b"1E0", ENGLISH), (b"0.0", ITALIAN),
                 (b"-0", ITALIAN), (b"", ITALIAN), (b"   ", ITALIAN), (b"1E-50", ITALIAN),
                 (b"-1E-50", ITALIAN), (b"abc\r2", None)]
        for answer, notice in cases:
            with self.subTest(answer=answer):
                run = self.run_program(answer + b"\r SRC.CFG\rOUT.CFG\r", files={"SRC.CFG": SOURCE})
                self.assertEqual(run.status, 0, run.err)
                after_bell = run.out.split(b"\x07", 1)[1]
                if notice is None:
                    self.assertTrue(after_bell.startswith(b" Enter:"))
                else:
                    self.assertTrue(after_bell.startswith(lines(*notice) + b" Enter:"))

    def test_answers_running_out_end_with_input_past_end_of_file(self):
        run = self.run_program(b"1\r SRC.CFG\r", files={"SRC.CFG": SOURCE})
        self.assertEqual(run.status, 1)
        self.assertRegex(run.out, rb"\r\nInput past end of file in module VESKAR   at address ")

    def test_answers_running_out_name_the_question_that_asked(self):
        addresses = []
        for answers in (b"", b"1\r ", b"1\r SRC.CFG\r"):
            run = self.run_program(answers, files={"SRC.CFG": SOURCE})
            self.assertEqual(run.status, 1)
            found = re.search(rb"Input past end of file in module VESKAR   at address "
                              rb"([0-9A-F]{4}:[0-9A-F]{4})\r\n$", run.out)
            self.assertIsNotNone(found, run.out[-200:])
            addresses.append(found.group(1))
        self.assertEqual(len(set(addresses)), 3, addresses)

    def test_a_nul_byte_ends_the_key_wait_like_any_other(self):
        run = self.run_program(b"1\r\x00SRC.CFG\rOUT.CFG\r", files={"SRC.CFG": SOURCE})
        self.assertEqual(run.status, 0, run.out[-200:])
        self.assertEqual(run.read("OUT.CFG"), TARGET)

    def test_a_start_up_refusal_is_a_line_end_and_its_message(self):
        with open(BINARY, "rb") as f:
            if emulated() or f.read(4) != b"\x7fELF":
                # An address-space limit shows nothing of a program's own under an emulator.
                self.skipTest("the program runs under a wrapper")
        if sanitized(BINARY):
            self.skipTest("AddressSanitizer needs more address space than the limit leaves")
        folder = Scratch("veskar-limits-")  # where a run's files would go
        self.addCleanup(folder.close)

        def start(limit, options):
            """The program under a limit of the address space in KiB: None where the loader
            could not load it (status 127), else its status and what it wrote."""
            run = subprocess.run(["sh", "-c", 'ulimit -v %d && exec "$0" "$@"' % limit, BINARY]
                                 + options, cwd=folder.dir, input=b"", stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=30)
            return None if run.returncode == 127 else (run.returncode, run.stdout, run.stderr)

        # Under every limit at which the program is loaded, from the least one (this host's) up
        # to well past the one its text space needs: the start-up refusal, a line end and the
        # message and no more, or the run, whose banner comes first; never the language
        # runtime's own end ("terminate called ...", SIGABRT) for want of memory to report with.
        # Near the least limit the runtime has next to no memory left; the options take some.
        for options in ([], ["--unmatched", "LEFT.TXT"]):
            with self.subTest(options=options):
                low, high = 1024, 65536
                self.assertIsNotNone(start(high, options))
                while high - low > 1:
                    middle = (low + high) // 2
                    low, high = (low, middle) if start(middle, options) else (middle, high)
                seen = set()
                for limit in list(range(high, high + 1024, 4)) + list(range(high, 65536, 512)):
                    outcome = start(limit, options)
                    self.assertIsNotNone(outcome, "not loaded under %d KiB" % limit)
                    status, out, err = outcome
                    if out == b"\r\nOut of memory":
                        self.assertEqual((status, err), (1, b""), "refused under %d KiB" % limit)
                        seen.add("refused")
                    else:
                        self.assertTrue(out.startswith(b"VESKAR"),
                                        "under %d KiB: %d %r %r" % (limit, status, out[:60], err))
                        seen.add("run")
                self.assertEqual(seen, {"refused", "run"})

    def test_each_bundled_sample_converts_to_its_expected_output(self):
        samples = {"BINKLEY.CFG": "MCMAIL1.CFG", "BINKXE.CFG": "MCMAILXE.CFG"}
        expected = sorted(n for n in os.listdir(EXAMPLES) if n.endswith(".expected"))
        self.assertEqual(expected, sorted(t + ".expected" for t in samples.values()),
                         "every expected conversion in examples/ is tried here")
        map_bytes = open(os.path.join(EXAMPLES, "veskar.dat"), "rb").read()
        for source, target in samples.items():
            with self.subTest(source=source):
                files = {source: open(os.path.join(EXAMPLES, source), "rb").read()}
                answers = b"1\r " + source.encode() + b"\r" + target.encode() + b"\r"
                run = self.run_program(answers, files=files, map_bytes=map_bytes)
                self.assertEqual(run.status, 0, run.out[-400:])
                self.assertEqual(run.read(target),
                                 open(os.path.join(EXAMPLES, target + ".expected"), "rb").read())


if __name__ == "__main__":
    main(globals())
