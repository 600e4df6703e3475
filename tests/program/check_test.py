"""veskar --check on a fixture per finding: each finding at its file and line, the exit status,
and what the check predicts held against the real program, run in batch mode on the same files
(the failure's message and how many lines it shows before it, or a normal end), with its counts
held against what --unmatched lists."""

import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, emulated, main, sanitized, windows  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
EXAMPLES = ""
MAP = b"1\r\naddress\r\nAddress\r\n0\r\nport\r\nPort\r\n"
SOURCE = b"; my node\r\nAddress 1:2/3\r\nPort 1\r\nBaud 9600\r\n"
FINDING = re.compile(rb"^(.+?)(?::(\d+))?: (.+)$")
NOTE = re.compile(rb"^(.+?): note: it holds no CR, so it is read with LF line ends, each LF "
                  rb"ending a line, as on the system that saved it$")
STOP = re.compile(rb'; (?:the conversion will (?:end normally|stop with "([^"]+)" '
                  rb'(?:before it shows a line|at .+:(\d+), after (\d+) lines? shown))'
                  rb'|(the target will be empty): [^;]+)\n$')
COUNTS = re.compile(rb"\((\d+) lines? shown: (\d+) carried, (\d+) that no entry takes")
REPORT = re.compile(rb"\r\n([A-Za-z/ ]+) in module VESKAR   at address "
                    rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")
LAST_PROMPT = b"MCMAIL1.CFG)\r\n : \r\n"
# The command that the line-end findings give, before the file's name.
LINE_END_FIX = b"sed -i -z 's/\\r\\?\\n\\|\\r/\\r\\n/g' "


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


# Each fixture: the files (veskar.dat among them unless it is missing), the source as typed, the
# findings expected as (file, line, a phrase of the message), and the environment. A finding
# about a whole file (one that cannot be read) has no line: None.
FIXTURES = [
    # The map.
    ("map with LF line ends", {"veskar.dat": MAP.replace(b"\r\n", b"\n")}, "SRC.CFG", []),
    ("map with LF line ends and one CR", {"veskar.dat": MAP.replace(b"\r\n", b"\n")[:-1] + b"\r\n"},
     "SRC.CFG",
     [("veskar.dat", 1, b"ends with LF alone, not CR LF (and so do 4 more): the pass reads "
                        b"lines 1 to 6 as one line"),
      ("veskar.dat", 7, b"reads past the end of the map here")]),
    ("map with CR line ends", {"veskar.dat": MAP.replace(b"\r\n", b"\r")}, "SRC.CFG",
     [("veskar.dat", 1, b"ends with CR alone, not CR LF (and so do 5 more)")]),
    ("map of four lines", {"veskar.dat": MAP + b"1\r\n"}, "SRC.CFG",
     [("veskar.dat", 8, b"the entry that begins at line 7 has only 1 of its 3 lines (a blank "
                        b"line after the last entry counts as one); remove line 7, or complete")]),
    ("map lacking one line", {"veskar.dat": MAP + crlf(b"1", b"baud")}, "SRC.CFG",
     [("veskar.dat", 9, b"has only 2 of its 3 lines (a blank line after the last entry counts as "
                        b"one); remove lines 7 to 8, or complete the entry")]),
    ("map with a blank line behind", {"veskar.dat": MAP + b"\r\n"}, "SRC.CFG",
     [("veskar.dat", 8, b'stops with "Input past end of file" at the first line it shows, after '
                        b"the entries before it have been applied: the pass reads past the end")]),
    ("empty map", {"veskar.dat": b""}, "SRC.CFG", [("veskar.dat", 1, b"the map is empty")]),
    ("no map", {"veskar.dat": None}, "SRC.CFG",
     [("veskar.dat", None, b'"File not found" at the first line it shows: there is no '
                           b"veskar.dat")]),
    ("kind with a blank", {"veskar.dat": crlf(b"1 ", b"address", b"Address")}, "SRC.CFG",
     [("veskar.dat", 1, b'the kind "1 " is neither "0" nor "1"')]),
    ("kind 2", {"veskar.dat": MAP + crlf(b"2", b"baud", b"Baud")}, "SRC.CFG",
     [("veskar.dat", 7, b'the kind "2" is neither')]),
    ("capital letter", {"veskar.dat": crlf(b"1", b"Address", b"Address")}, "SRC.CFG",
     [("veskar.dat", 2, b'"Address" holds a capital letter: it never matches')]),
    ("empty keyword", {"veskar.dat": MAP + crlf(b"1", b"", b"All ")}, "SRC.CFG",
     [("veskar.dat", 8, b"the source keyword is empty: the entry takes every line that is shown "
                        b'and writes "All " followed by the whole line; write its keyword, or '
                        b"remove the entry (lines 7 to 9)")]),
    ("keyword begins another",
     {"veskar.dat": crlf(b"1", b"sysop", b"Sysop", b"1", b"sysopndx", b"SysopNDX"),
      "SRC.CFG": crlf(b"Sysop Me", b"SysopNDX 1")}, "SRC.CFG",
     [("veskar.dat", 2, b'"sysop" begins the keyword "sysopndx" of the entry at line 4 with no '
                        b"blank"),
      ("SRC.CFG", 2, b'the entry "sysop" (veskar.dat:1) takes this line too')]),
    ("keyword begins two others",
     {"veskar.dat": crlf(b"1", b"sysop", b"Sysop", b"1", b"sysopndx", b"SysopNDX", b"1",
                         b"sysopx", b"SysopX")}, "SRC.CFG",
     [("veskar.dat", 2, b'"sysop" begins the keyword "sysopndx" of the entry at line 4 (and 1 '
                        b"more) with no blank")]),
    ("entry twice", {"veskar.dat": MAP + crlf(b"1", b"address", b"Address")}, "SRC.CFG",
     [("veskar.dat", 7, b"stands at line 1 too: each line it takes is written twice")]),
    ("map with a mark inside", {"veskar.dat": MAP + b"\x1a1\r\nbaud\r\nBaud\r\n"}, "SRC.CFG",
     [("veskar.dat", 7, b"an end-of-file mark (byte 0x1A) stands here with 15 bytes behind it")]),
    # The source.
    ("source with LF line ends", {"SRC.CFG": SOURCE.replace(b"\r\n", b"\n")}, "SRC.CFG", []),
    ("source with LF line ends and one CR",
     {"SRC.CFG": SOURCE.replace(b"\r\n", b"\n")[:-1] + b"\r\n"}, "SRC.CFG",
     [("SRC.CFG", 1, b"lines 1 to 4 as one line of 40 bytes, a comment, so nothing of it is")]),
    ("source with one LF alone", {"SRC.CFG": crlf(b"Address 1:2/3\nPort 1", b"Baud 9600")},
     "SRC.CFG", [("SRC.CFG", 1, b"the pass reads lines 1 to 2 as one line of 20 bytes")]),
    ("source with CR line ends", {"SRC.CFG": SOURCE.replace(b"\r\n", b"\r")}, "SRC.CFG",
     [("SRC.CFG", 1, b"ends with CR alone, not CR LF (and so do 3 more)")]),
    ("source with one CR alone", {"SRC.CFG": crlf(b"Address 1") + b"Port 1\r" + crlf(b"Baud 1")},
     "SRC.CFG",
     [("SRC.CFG", 2, b"this line ends with CR alone, not CR LF: the pass ends the line")]),
    ("source with two CRs alone", {"SRC.CFG": b"Address 1\rPort 1\r" + crlf(b"Baud 1")},
     "SRC.CFG", [("SRC.CFG", 1, b"ends with CR alone, not CR LF (and so do 1 more): the pass")]),
    ("source with one LF alone, its count", {"SRC.CFG": crlf(b"Address 1\nPort 1")}, "SRC.CFG",
     [("SRC.CFG", 1, b"this line ends with LF alone, not CR LF: the pass reads lines 1 to 2")]),
    ("a keyword inside a word that ends in 0", {"SRC.CFG": crlf(b"Address 1", b"Port0 1")},
     "SRC.CFG",
     [("SRC.CFG", 2, b'the numeric entry "port" (veskar.dat:4) takes this line too, its keyword '
                     b'ending inside the word "Port0"')]),
    ("a name the shell must quote", {"A!B.CFG": crlf(b"Address 1\nPort 1")}, "A!B.CFG",
     [("A!B.CFG", 1, b"give the file CR LF line ends, for example with: " + LINE_END_FIX +
                     b"'A!B.CFG'")]),
    ("a tab where the keyword ends in a blank",
     {"veskar.dat": MAP + crlf(b"1", b"sysop ", b"Sysop "),
      "SRC.CFG": crlf(b"Address 1", b"Sysop\tJoe Doe", b"Sysop Ann")}, "SRC.CFG",
     [("SRC.CFG", 2, b'a tab stands behind "Sysop" here, where the entry "sysop " '
                     b"(veskar.dat:7) needs a blank, so that entry does not take the line, "
                     b"though BinkleyTerm reads the tab as a blank; add an entry of the same kind "
                     b'and target keyword with the source keyword "sysop\\x09"')]),
    ("a tab and the entry for it", {"veskar.dat": MAP + crlf(b"1", b"sysop ", b"Sysop ", b"1",
                                                             b"sysop\t", b"Sysop "),
                                    "SRC.CFG": crlf(b"Address 1", b"Sysop\tJoe Doe")},
     "SRC.CFG", []),
    ("line past the limit", {"SRC.CFG": crlf(b"Address 1", b"x" * 40000, b"Port 1")}, "SRC.CFG",
     [("SRC.CFG", 2, b'"Illegal function call" here, before it shows the line')]),
    ("source with a mark inside", {"SRC.CFG": crlf(b"Address 1") + b"\x1a" + crlf(b"Port x")},
     "SRC.CFG", [("SRC.CFG", 2, b"so nothing of line 2 behind it is read")]),
    ("port held in a variable", {"SRC.CFG": crlf(b"Address 1", b"Port %PORT%", b"Port %X%")},
     "SRC.CFG", [("SRC.CFG", 2, b'"Type mismatch": the numeric entry "port" (veskar.dat:4) '
                  b'reads " %PORT%" as a number and cannot; make that entry kind 1'),
                 ("SRC.CFG", 3, b'"Type mismatch"')]),
    ("number too large", {"veskar.dat": crlf(b"0", b"baud", b"Baud"),
                          "SRC.CFG": crlf(b"Address 1", b"Baud 1E400")}, "SRC.CFG",
     [("SRC.CFG", 2, b'"Overflow": the numeric entry "baud" (veskar.dat:1) reads " 1E400" '
                     b"as a number too large for it")]),
    ("output line past the limit", {"veskar.dat": crlf(b"1", b"x", b"X" * 32000),
                                    "SRC.CFG": crlf(b"Address 1", b"x " + b"y" * 1000)},
     "SRC.CFG",
     [("SRC.CFG", 2, b'"Illegal function call": the entry "x" (veskar.dat:1) would write')]),
    ("empty source", {"SRC.CFG": b""}, "SRC.CFG", [("SRC.CFG", 1, b"the source is empty")]),
    # The paths given.
    ("a second dot", {"BINKLEY.CFG.bak": SOURCE}, "BINKLEY.CFG.bak",
     [("BINKLEY.CFG.bak", None, b'copy or rename the file to a name DOS takes, such as '
                                b'"BINKLEY.bak"; a name holds one ".", and byte 12 is a second '
                                b'one')]),
    ("a long name part", {"binkley-old.cfg": SOURCE}, "binkley-old.cfg",
     [("binkley-old.cfg", None, b'such as "binkley-.cfg"; "binkley-old" is longer than the 8 '
                                b'bytes that DOS takes before a ".", so DOS ends it there with a '
                                b'"." of its own, and the name then holds two')]),
    ("a blank in a long name", {"my binkley.cfg": SOURCE}, "my binkley.cfg",
     [("my binkley.cfg", None, b'"my binkley" is longer than the 8 bytes')]),
    ("a refused byte", {"a+b.cfg": SOURCE}, "a+b.cfg",
     [("a+b.cfg", None, b'byte 2 (0x2B, "+") is one that DOS refuses in a name')]),
    ("a control byte", {"SRC.CFG": SOURCE}, "SRC\x1b[2J.CFG",
     [("SRC\\x1B[2J.CFG", None, b"byte 4 (0x1B) is one that DOS refuses in a name")]),
    ("a wildcard", {"SRC.CFG": SOURCE}, "SRC.C?G",
     [("SRC.C?G", None, b'byte 6 (0x3F, "?") is a wildcard')]),
    ("above the root", {"dos/c/SRC.CFG": SOURCE}, "\\..\\SRC.CFG",
     [("\\..\\SRC.CFG", None, b'the ".." at byte 2 climbs above the top of drive C:')],
     {"VESKAR_DRIVE_C": "dos/c"}),
    ("too long", {}, "\\" + "\\".join(["ABCDEFGH"] * 15),
     [("\\" + "\\".join(["ABCDEFGH"] * 15), None, b"it is 137 bytes long as DOS counts it")]),
    ("another drive", {}, "D:SRC.CFG",
     [("D:SRC.CFG", None, b'"Device unavailable" before it reads a line: name the file on C:, '
                          b"the only drive; drive D: does not exist")]),
    ("another drive from its root", {}, "D:\\SRC.CFG",
     [("D:\\SRC.CFG", None, b'"Path not found" before it reads a line: name the file on C:, '
                            b"the only drive; drive D: does not exist")]),
    ("no such file", {}, "NONE.CFG",
     [("NONE.CFG", None, b'"File not found" before it reads a line: there is no such file')]),
    ("the keyboard", {}, "KYBD:", [("KYBD:", None, b"this names a device, not a file")]),
    ("no such directory", {}, "NODIR\\SRC.CFG",
     [("NODIR/SRC.CFG", None, b"a directory on its path does not exist")]),
    # Nothing to find; the counts alone.
    ("a clean pair", {}, "SRC.CFG", []),
    ("the source in the drive folder", {"dos/c/BINK/Src.Cfg": SOURCE}, "\\bink\\src.cfg", [],
     {"VESKAR_DRIVE_C": "dos/c"}),
    # A name printed holds no byte that a terminal acts on: the C1 control CSI, UTF-8 or not.
    ("a drive folder named in bytes past ASCII", {"dos/\u00e9\u009b/SRC.CFG": SOURCE},
     "\\SRC.CFG", [], {"VESKAR_DRIVE_C": "dos/\u00e9\u009b"}),
]


# Fixtures whose source names no file that exists as typed.
NAMES_NOTHING = {"no map", "a control byte", "a wildcard", "above the root", "too long",
                 "another drive", "another drive from its root", "no such file",
                 "no such directory", "the keyboard"}


class Check(ScratchCase):
    prefix = "veskar-check-"

    def run_program(self, args, answers=b"", env_extra=None):
        env = dict(os.environ)
        env.pop("VESKAR_DRIVE_C", None)
        env.update(env_extra or {})
        return subprocess.run(command(BINARY) + args, input=answers, cwd=self.dir, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def set_up_fixture(self, files):
        """The files given, and the usual map and source where none is given; None: no file."""
        for name in os.listdir(self.dir):
            shutil.rmtree(self.path(name)) if os.path.isdir(self.path(name)) else os.remove(
                self.path(name))
        files = {"veskar.dat": MAP, "SRC.CFG": SOURCE, **files}
        for name, data in files.items():
            if data is not None:
                self.write(name, data)

    def check(self, source, env, notes=None):
        """The exit status, the findings (file, line, message) and the last line; the files
        that a note says are read with LF line ends go into `notes`."""
        done = self.run_program(["--check", source], env_extra=env)
        self.assertEqual(done.stderr, b"")
        *findings, summary = done.stdout.split(b"\n")[:-1]
        noted = [f for f in findings if NOTE.match(f)]
        if notes is not None:
            notes.extend(NOTE.match(f).group(1) for f in noted)
        findings = [FINDING.match(f).groups() for f in findings if f not in noted]
        return done.returncode, findings, summary + b"\n"

    def real_run(self, source, env, unmatched=False):
        answers = b"1\r " + source.encode() + b"\rOUT.CFG\r"
        args = ["--unmatched", "LEFT.TXT"] if unmatched else []
        done = self.run_program(args, answers=answers, env_extra=env)
        after = done.stdout.rsplit(LAST_PROMPT, 1)
        self.assertEqual(len(after), 2, done.stdout[-300:])
        report = REPORT.search(after[1])
        shown = after[1][:report.start()] if report else after[1]
        return done.returncode, report.group(1) if report else None, shown.split(b"\r\n")[:-1]

    def test_each_finding_at_its_line_and_its_prediction_is_what_the_run_does(self):
        for fixture in FIXTURES:
            name, files, source, expected = fixture[:4]
            env = fixture[4] if len(fixture) > 4 else {}
            with self.subTest(name):
                self.set_up_fixture(files)
                notes = []
                status, findings, summary = self.check(source, env, notes)
                self.assertEqual(status, 1 if expected else 0, findings)
                # A file read whose lines end with LF, as it holds no CR, is a note, no finding.
                every = {"veskar.dat": MAP, "SRC.CFG": SOURCE, **files}
                read = ["veskar.dat"] + (["SRC.CFG"] if source == "SRC.CFG" else [])
                self.assertEqual(notes, [name.encode() for name in read if every.get(name)
                                         and b"\n" in every[name] and b"\r" not in every[name]])
                for file, line, phrase in expected:
                    number = None if line is None else str(line).encode()
                    self.assertTrue(any(f == file.encode() and n == number and phrase in m
                                        for f, n, m in findings), (file, line, phrase, findings))
                self.assertEqual(len(findings), len(expected), findings)
                # The file a finding names opens from here, where there is one.
                for f, _, _ in findings:
                    if name not in NAMES_NOTHING or (f == b"veskar.dat" and name != "no map"):
                        self.assertTrue(os.path.exists(self.path(f.decode())), f)
                if name == "the source in the drive folder" and not windows():
                    self.assertIn(b" and dos/c/BINK/Src.Cfg (", summary)
                if name == "a drive folder named in bytes past ASCII" and not windows():
                    self.assertIn(b" and dos/\\xC3\\xA9\\xC2\\x9B/SRC.CFG (", summary)
                self.assertTrue(all(0x20 <= b < 0x7F or b == 0x0A for b in summary), summary)
                # A source that the check does not read (a device) has no forecast to hold.
                if summary.endswith(b" (not read)\n"):
                    continue
                self.assert_run_as_predicted(source, env, summary,
                                             files.get(source, files.get("SRC.CFG", SOURCE)))

    def assert_run_as_predicted(self, source, env, summary, source_bytes):
        """The real program run in batch mode on the files checked: the failure predicted after
        as many lines shown, at the line predicted; or a normal end, its lines shown and those
        that --unmatched lists as many as the check counted."""
        stop = STOP.search(summary)
        self.assertIsNotNone(stop, summary)
        real_status, real_report, real_lines = self.real_run(source, env)
        real_shown = len(real_lines)
        # A shown line that holds an LF is shown as two; a file without CR has its lines by LF.
        line_end = b"\r\n" if b"\r" in source_bytes else b"\n"
        crlf_only = line_end == b"\n" or b"\n" not in source_bytes.replace(b"\r\n", b"")
        if stop.group(1) is None:
            self.assertEqual((real_status, real_report), (0, None))
            shown, carried, left = (int(n) for n in COUNTS.search(summary).groups())
            if crlf_only:
                self.assertEqual(real_shown, shown)
            self.assertEqual(carried + left, shown)
            # An end that writes nothing is said as such, never as an end alone.
            self.assertEqual(stop.group(4) is not None, carried == 0, summary)
            self.assertEqual(os.path.getsize(self.path("OUT.CFG")) == 0, carried == 0)
            os.remove(self.path("OUT.CFG"))
            self.real_run(source, env, unmatched=True)
            self.assertEqual(self.read("LEFT.TXT").count(b"\r\n"), left)
            for name in ("OUT.CFG", "LEFT.TXT"):
                os.remove(self.path(name))
            return
        self.assertEqual((real_status, real_report), (1, stop.group(1)))
        self.assertEqual(real_shown, int(stop.group(3) or 0), summary)
        # The line it stops at: shown last or, when reading it failed, the line behind those
        # shown.
        if stop.group(2) and crlf_only:
            number = int(stop.group(2))
            lines = source_bytes.split(line_end)[:source_bytes.count(line_end)]
            self.assertLessEqual(number, max(len(lines), 1))
            before = [line for line in lines[:number - 1] if not line.startswith(b";")]
            self.assertTrue(real_lines[-1:] == lines[number - 1:number] or real_lines == before,
                            (number, real_lines[-1:]))

    def test_each_explained_line_is_what_the_run_without_the_dialogue_does(self):
        """--explain on every fixture, held against the conversion of the same files with the
        two paths on the command line: the lines it says are written are the target's, the lines
        it says are left are what --unmatched lists, where it says the run stops the run stops,
        and both exit with the same status. The run writes nothing to standard output."""
        for fixture in FIXTURES:
            name, files, source = fixture[:3]
            env = fixture[4] if len(fixture) > 4 else {}
            with self.subTest(name):
                self.set_up_fixture(files)
                explained = self.run_program(["--explain", source], env_extra=env)
                self.assertEqual(explained.stderr, b"")
                written, left, stop = self.explained_run(explained.stdout)
                done = self.run_program([source, "OUT.CFG", "--unmatched", "LEFT.TXT"],
                                        env_extra=env)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(explained.returncode, done.returncode, explained.stdout)
                self.assertEqual(done.returncode, 1 if stop else 0, done.stderr)
                for file, lines in (("OUT.CFG", written), ("LEFT.TXT", left)):
                    if os.path.exists(self.path(file)):
                        self.assertEqual(self.read(file), b"".join(x + b"\r\n" for x in lines),
                                         (file, explained.stdout))
                    else:
                        self.assertEqual(lines, [])
                # The line on standard error names the line the explanation stops at.
                at_line = re.match(rb"veskar: (.+?):(\d+): ", done.stderr)
                if at_line and at_line.group(1) != b"veskar.dat":
                    self.assertEqual(int(at_line.group(2)), stop, done.stderr)
                for file in ("OUT.CFG", "LEFT.TXT"):
                    if os.path.exists(self.path(file)):
                        os.remove(self.path(file))

    @staticmethod
    def explained_run(printed):
        """What --explain says a run writes, lists and where it stops (its source line, or
        -1 before any line), up to the first stop."""
        def unescaped(text):
            return re.sub(rb"\\x([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), text)
        written, left, stop = [], [], None
        for line in printed.split(b"\n")[:-1]:
            found = re.match(rb"^(.+?):(\d+): (.*)$", line)
            if found is None:  # about the source as a whole: it stops before any line
                return written, left, -1
            number, body = int(found.group(2)), found.group(3)
            if body.startswith(b"after the stop: "):
                break
            written += [unescaped(m.group(1)) for m in re.finditer(
                rb'writing "(.*?)"(?= \(the number text|, and by |; then |; note: |$)', body)]
            taken = re.match(rb'left: no entry takes it; --unmatched writes "(.*?)"(?:; note: |$)',
                             body)
            if taken:
                left.append(unescaped(taken.group(1)))
            if b"the conversion stops" in body.split(b"; note: ")[0]:
                stop = number
                break
        return written, left, stop

    def test_the_line_end_fix_it_gives_mends_the_file_and_changes_nothing_run_again(self):
        # Each row: the map's bytes and the source's, either with the line ends to mend; what the
        # pass reads of each after the fix (the lines, a blank one kept).
        lines = crlf(b"Address 1:2/3", b"", b"Port 1")
        for name, map_bytes, source in (
                ("LF alone among CR LF", MAP, b"Address 1:2/3\n\r\nPort 1\r\n"),
                ("CR alone", MAP, b"Address 1:2/3\r\rPort 1\r"),
                ("CR alone, LF alone and CR LF", MAP, b"Address 1:2/3\r\n\rPort 1\n"),
                ("a map with CR alone", MAP.replace(b"\r\n", b"\r"), lines),
                ("a map with LF alone and one CR LF",
                 MAP.replace(b"\r\n", b"\n")[:-1] + b"\r\n", lines)):
            with self.subTest(name):
                self.set_up_fixture({"veskar.dat": map_bytes, "SRC.CFG": source})
                _, findings, _ = self.check("SRC.CFG", {})
                fixes = {m[m.index(LINE_END_FIX):] for _, _, m in findings if LINE_END_FIX in m}
                self.assertTrue(fixes, findings)
                for fix in sorted(fixes) * 2:
                    subprocess.run(fix.decode(), shell=True, cwd=self.dir, check=True)
                status, findings, _ = self.check("SRC.CFG", {})
                self.assertEqual((status, findings), (0, []))
                self.assertEqual((self.read("veskar.dat"), self.read("SRC.CFG")), (MAP, lines))

    def test_a_name_it_could_take_passes_the_rules(self):
        for typed, suggested in (("BINKLEY.CFG.bak", "BINKLEY.bak"),
                                 ("binkley-old.cfg", "binkley-.cfg"),
                                 ("my binkley.cfg", "my binkl.cfg"), ("a+b.cfg", "a_b.cfg")):
            with self.subTest(typed):
                self.set_up_fixture({typed: SOURCE})
                _, findings, _ = self.check(typed, {})
                self.assertIn(b'such as "' + suggested.encode() + b'"', findings[0][2])
                os.rename(self.path(typed), self.path(suggested))
                status, findings, _ = self.check(suggested, {})
                self.assertEqual((status, findings), (0, []))

    def test_the_bundled_samples_are_clean_and_nothing_is_written(self):
        names = ["BINKLEY.CFG", "BINKXE.CFG", "veskar.dat"]
        for name in names:
            with open(os.path.join(EXAMPLES, name), "rb") as f:
                self.write(name, f.read())
        for args in (["--check"], ["--check", "BINKLEY.CFG"], ["--check=binkxe.cfg"]):
            with self.subTest(args=args):
                done = self.run_program(args)
                self.assertEqual(done.returncode, 0, done.stdout)
                self.assertEqual(done.stdout.count(b"\n"), 1)
                self.assertTrue(done.stdout.startswith(b"veskar: no findings in veskar.dat ("),
                                done.stdout)
                self.assertEqual(sorted(os.listdir(self.dir)), names)
                if len(args) > 1:
                    self.assert_run_as_predicted(args[-1].split("=")[-1], {}, done.stdout,
                                                 self.read(args[-1].split("=")[-1].upper()))

    def test_the_bundled_map_takes_a_tab_where_a_keyword_ends_in_a_blank(self):
        # Each of its keywords that ends in a blank, with a tab behind it in the source: before,
        # each such line was dropped and the check found nothing.
        with open(os.path.join(EXAMPLES, "veskar.dat"), "rb") as f:
            self.write("veskar.dat", f.read())
        pairs = [(b"Sysop", b"Sysop"), (b"Answer", b"Answer"), (b"Inbound", b"Inbound"),
                 (b"Hold", b"Outbound"), (b"Outbound", b"Outbound"), (b"NetMail", b"NetMail")]
        self.write("SRC.CFG", b"".join(b"%s\tC:\\%d\r\n" % (word, n)
                                       for n, (word, _) in enumerate(pairs)))
        done = self.run_program(["--check", "SRC.CFG"])
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn(b"(6 lines shown: 6 carried, 0 that no entry takes", done.stdout)
        self.run_program([], answers=b"1\r SRC.CFG\rOUT.CFG\r")
        self.assertEqual(self.read("OUT.CFG"), b"".join(b"%s C:\\%d\r\n" % (target, n)
                                                        for n, (_, target) in enumerate(pairs)))
        # Without the entries for a tab, the check names each line and the entry to add.
        with open(os.path.join(EXAMPLES, "veskar.dat"), "rb") as f:
            entries = f.read().split(b"\r\n")
        self.write("veskar.dat", b"".join(
            b"\r\n".join(entries[i:i + 3]) + b"\r\n" for i in range(0, len(entries) - 1, 3)
            if not entries[i + 1].endswith(b"\t")))
        done = self.run_program(["--check", "SRC.CFG"])
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertEqual([f.split(b": ")[0] for f in done.stdout.split(b"\n")[:-2]],
                         [b"SRC.CFG:%d" % n for n in range(1, 7)])
        for word, _ in pairs:
            self.assertIn(b'source keyword "%s\\x09"' % word.lower(), done.stdout)

    def test_every_name_it_prints_shows_bytes_past_ascii_as_hex(self):
        # The working directory and the drive folder hold the C1 control CSI, raw and in UTF-8:
        # a name printed in a finding, in its message or in the last line, holds neither.
        if windows():
            self.skipTest("names of POSIX bytes")
        here = os.path.join(os.fsencode(self.dir), b"w\xc2\x9b")
        drive = os.path.join(os.fsencode(self.dir), b"c\x9b")
        os.makedirs(here)
        os.makedirs(drive)
        shown_here = os.fsencode(self.dir) + b"/w\\xC2\\x9B"
        shown_drive = os.fsencode(self.dir) + b"/c\\x9B"
        rows = [
            # (the map, the source's bytes, the source as typed, what the output must hold)
            (None, None, "SRC.CFG", [b"(" + shown_here + b"); start veskar where your map is"]),
            (MAP, crlf(b"Address 1\nPort 1"), "\\SRC.CFG",
             [shown_drive + b"/SRC.CFG:1: this line ends with LF alone",
              LINE_END_FIX + b"'" + shown_drive + b"/SRC.CFG'",
              b" and " + shown_drive + b"/SRC.CFG (1 line shown"]),
            (MAP, crlf(b"Port %X%"), "\\SRC.CFG",
             [shown_drive + b'/SRC.CFG:1: the conversion stops here with "Type mismatch"',
              b"at " + shown_drive + b"/SRC.CFG:1, after 1 line shown"]),
            (MAP, None, "\\NODIR\\SRC.CFG",
             [b"(looked for in " + shown_drive + b"/NODIR); drive C: is \"" + shown_drive + b"\"",
              b" and " + shown_drive + b"/NODIR/SRC.CFG (not read)"]),
            (MAP, None, "\\..\\SRC.CFG", [b"climbs above the top of drive C: (\"" + shown_drive]),
        ]
        env = dict(os.environ, VESKAR_DRIVE_C=drive.decode("utf-8", "surrogateescape"))
        for map_bytes, source_bytes, typed, phrases in rows:
            with self.subTest(typed=typed, map=map_bytes is not None):
                for folder in (here, drive):
                    for name in os.listdir(folder):
                        os.remove(os.path.join(folder, name))
                if map_bytes is not None:
                    with open(os.path.join(here, b"veskar.dat"), "wb") as f:
                        f.write(map_bytes)
                if source_bytes is not None:
                    with open(os.path.join(drive, b"SRC.CFG"), "wb") as f:
                        f.write(source_bytes)
                done = subprocess.run(command(BINARY) + ["--check", typed], cwd=here, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertTrue(all(0x20 <= b < 0x7F or b == 0x0A for b in done.stdout),
                                done.stdout)
                for phrase in phrases:
                    self.assertIn(phrase, done.stdout)

    def test_a_usage_error_is_status_2(self):
        for args in (["--check", "A", "B"], ["--check", "--unmatched", "L"], ["--check="]):
            with self.subTest(args=args):
                done = self.run_program(args)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr.count(b"\n"), 1)


def link_to(target):
    return lambda case, name: os.symlink(target, case.path(name))


def named_pipe(case, name):
    os.mkfifo(case.path(name))


def sparse(size):
    def make(case, name):
        with open(case.path(name), "wb") as f:
            f.truncate(size)
    make.any_host = True
    return make


# A file that the check must not read to its end, or may not read at all: what it puts in place
# of the usual map or source, the source named, the finding expected as (file, line, phrase) and
# how the last line ends. Before, each of these aborted the check or kept it from ever ending.
UNREAD = [
    ("a map the host refuses to read", "veskar.dat", link_to("/proc/self/mem"), "SRC.CFG",
     ("veskar.dat", 1, b'stops with "Path/File access error" at the first line it shows, while '
                       b"it reads this line of the map: "),
     b'; the conversion will stop with "Path/File access error" at SRC.CFG:2, after 1 line '
     b"shown\n"),
    ("a source the host refuses to read", "SRC.CFG", link_to("/proc/self/mem"), "SRC.CFG",
     ("SRC.CFG", 1, b'stops with "Path/File access error" while it reads this line: '),
     b'; the conversion will stop with "Path/File access error" at SRC.CFG:1, after 0 lines '
     b"shown\n"),
    ("a device that never ends as the source", "SRC.CFG", link_to("/dev/zero"), "SRC.CFG",
     ("SRC.CFG", None, b"it is a device, not a file: the conversion would read it as a stream "
                       b"of bytes, which may never end"), b" and SRC.CFG (not read)\n"),
    ("a device that never ends as the map", "veskar.dat", link_to("/dev/urandom"), "SRC.CFG",
     ("veskar.dat", None, b"it is a device, not a file"),
     b" and SRC.CFG (not read, as veskar.dat is not)\n"),
    ("a named pipe as the source", "SRC.CFG", named_pipe, "SRC.CFG",
     ("SRC.CFG", None, b"it is a named pipe: the conversion would wait here for a writer"),
     b" and SRC.CFG (not read)\n"),
    ("a named pipe as the map", "veskar.dat", named_pipe, "SRC.CFG",
     ("veskar.dat", None, b"it is a named pipe: the conversion would wait here for a writer"),
     b" and SRC.CFG (not read, as veskar.dat is not)\n"),
    ("a source past what a run reads in reasonable time", "SRC.CFG", sparse((64 << 20) + 1),
     "SRC.CFG", ("SRC.CFG", None, b"it holds 67108865 bytes, more than the 64 MiB that the "
                                  b"check reads of a file"), b" and SRC.CFG (not read)\n"),
]


class CheckEnds(ScratchCase):
    prefix = "veskar-check-"

    def check(self, args, **options):
        return subprocess.run(command(BINARY) + args, cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60, **options)

    def test_what_it_does_not_read_to_its_end_is_a_finding(self):
        for name, replaced, make, source, (file, line, phrase), tail in UNREAD:
            if windows() and not getattr(make, "any_host", False):
                continue  # links to POSIX devices, named pipes
            with self.subTest(name):
                for old in os.listdir(self.dir):
                    os.remove(self.path(old))
                for kept in {"veskar.dat", "SRC.CFG"} - {replaced}:
                    self.write(kept, {"veskar.dat": MAP, "SRC.CFG": SOURCE}[kept])
                make(self, replaced)
                done = self.check(["--check", source])
                self.assertEqual((done.returncode, done.stderr), (1, b""), done.stdout)
                *findings, summary = done.stdout.split(b"\n")[:-1]
                self.assertEqual(len(findings), 1, findings)
                number = None if line is None else str(line).encode()
                self.assertEqual(FINDING.match(findings[0]).groups()[:2], (file.encode(), number))
                self.assertIn(phrase, findings[0])
                self.assertTrue((summary + b"\n").endswith(tail), summary)
                # --explain reads as the check does, and ends with the same finding.
                explained = self.check(["--explain", source])
                self.assertEqual((explained.returncode, explained.stderr), (1, b""))
                self.assertIn(findings[0] + b"\n", explained.stdout)

    def wchan_of(self, process, word):
        """Waits until the process waits in the kernel at a place whose name holds the word;
        skips the test where the kernel does not name the place."""
        named = False
        for _ in range(1200):
            with open("/proc/%d/wchan" % process.pid) as f:
                place = f.read()
            if word in place:
                return True
            named = named or place not in ("", "0")
            time.sleep(0.05)
        if not named:
            process.kill()
            self.skipTest("the kernel does not say where a process waits")
        return False

    def test_a_writer_waiting_on_a_named_pipe_still_waits(self):
        if windows() or not os.path.exists("/proc/self/wchan"):
            self.skipTest("POSIX named pipes, and where a process waits")
        # The check opens no named pipe: a writer that waits for the conversion to open it is
        # not let through to write into nothing.
        self.write("veskar.dat", MAP)
        os.mkfifo(self.path("SRC.CFG"))
        writer = subprocess.Popen(["sh", "-c", "echo Address 1:2/3 > SRC.CFG"], cwd=self.dir)
        self.addCleanup(writer.wait)
        self.assertTrue(self.wchan_of(writer, "partner"))
        done = self.check(["--check", "SRC.CFG"])
        self.assertIn(b"would wait here for a writer", done.stdout)
        self.assertIsNone(writer.poll())
        with open("/proc/%d/wchan" % writer.pid) as f:
            self.assertIn("partner", f.read())
        with open(self.path("SRC.CFG"), "rb") as f:
            self.assertEqual(f.read(), b"Address 1:2/3\n")

    def test_memory_that_runs_out_is_a_refusal_of_its_own(self):
        if windows() or emulated() or sanitized(BINARY):
            self.skipTest("a limit on the address space of a native program")
        # A map of 1.4 million short entries, 16 MiB, and less address space than the check of
        # its entries takes: before, the check aborted (status 134).
        self.write("veskar.dat", b"".join(b"1\r\nk%06d\r\n\r\n" % i for i in range(1_400_000)))
        self.write("SRC.CFG", SOURCE)
        limit = 40 << 20
        done = self.check(["--check", "SRC.CFG"], preexec_fn=lambda: resource.setrlimit(
            resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual((done.returncode, done.stdout), (4, b""))
        self.assertEqual(done.stderr, b"veskar: --check ran out of memory before its end, and "
                                      b"says nothing of the files; give it more memory, or check "
                                      b"a smaller map\n")

    def test_a_signal_ends_it_while_its_report_waits(self):
        if windows() or not os.path.exists("/proc/self/wchan"):
            self.skipTest("POSIX signals, and where a process waits")
        # Findings enough to fill a pipe that nobody reads.
        self.write("veskar.dat", b"".join(b"2\r\nk%d\r\nT\r\n" % i for i in range(2000)))
        check = subprocess.Popen(command(BINARY) + ["--check"], cwd=self.dir,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(check.stdout.close)
        self.addCleanup(check.stderr.close)
        self.assertTrue(self.wchan_of(check, "pipe"))
        check.send_signal(signal.SIGTERM)
        self.assertEqual(check.wait(timeout=60), -signal.SIGTERM)

    def test_a_device_of_the_host_is_a_finding_on_windows(self):
        if not windows():
            self.skipTest("the Windows null device")
        self.write("veskar.dat", MAP)
        done = self.check(["--check", "NUL"])
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn(b": it is a device, not a file", done.stdout)
        self.assertTrue(done.stdout.endswith(b" (not read)\n"), done.stdout)


if __name__ == "__main__":
    main(globals())
