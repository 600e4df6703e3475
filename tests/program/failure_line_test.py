"""The line said on standard error after a failure, with the program run as a user runs it: the
answers on standard input, standard error read apart from standard output. A row per kind of
failure: its files, its answers, the line. Standard output stays the DOS report alone: for a few
rows it is compared byte for byte with what the program wrote before it said the line (in
before/, the address of the report left out, as it names a line of the program's own source).
Where the line names --check, the check run as the line says finds the same problem, at the same
file and line, names the file the same way and says its cause in the same words, and foresees the
same report."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, main, windows  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
EXAMPLES = ""
BEFORE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "before")
IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


MAP = crlf(b"1", b"address", b"Address", b"0", b"port", b"Port")
SOURCE = crlf(b"; my node", b"Address 1:2/3", b"Port 1")
REPORT = re.compile(rb"\r\n([A-Za-z/ ]+) in module VESKAR   at address "
                    rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")
ADDRESS = re.compile(rb"at address [0-9A-F]{4}:[0-9A-F]{4}")
FORESEEN = re.compile(rb'the conversion will stop with "([^"]+)"')
HINT = re.compile(r"; see 'veskar --check( (?:\"(.*)\"|(\S+)))?'$")


def sample_map():
    """Where the program says the sample map is: the build's data folder, or on Windows the zip's
    folder, beside veskar.exe."""
    if windows():
        return "the veskar.dat that comes beside veskar.exe in the Windows zip"
    return os.environ.get("VESKAR_DATA_DIR", "/usr/local/share") + "/veskar/veskar.dat"


def answers(source=b"SRC.CFG", target=b"OUT.CFG"):
    return b"1\r " + source + b"\r" + target + b"\r"


# Each row: the name; the files (veskar.dat, SRC.CFG as above unless given; None: no such file;
# a value of DIR: a directory); the answers; the options; the line, where {dir} is the current
# directory's host path, {drive} what drive C: is on the host, and [[...]] the host's own words for
# a refusal (another host has its own);
# a mount the row needs ("SMALL": a full disk, "RO": a read-only one), which only root can make.
DIR = object()
ROWS = [
    # The map: not there, or not three-line entries with CR LF line ends.
    ("no map", {"veskar.dat": None}, answers(), [],
     "veskar: veskar.dat: there is no veskar.dat in the current directory ({dir}); start veskar "
     "where your map is, or copy one here: the sample map is {sample} (examples/veskar.dat in "
     "the source tree); see 'veskar --check'"),
    ("map with LF line ends and one CR",
     {"veskar.dat": MAP.replace(b"\r\n", b"\n")[:-1] + b"\r\n"}, answers(), [],
     "veskar: veskar.dat:7: the pass reads past the end of the map here, having found 1 line "
     "in it, as a line end of LF alone ends no line; give the map CR LF line ends; "
     "see 'veskar --check'"),
    ("map lacking a line", {"veskar.dat": MAP + crlf(b"1", b"baud")}, answers(), [],
     "veskar: veskar.dat:9: the pass reads past the end of the map here, as the entry that "
     "begins at line 7 has only 2 of its 3 lines (a blank line after the last entry counts as "
     "one); remove lines 7 to 8, or complete the entry (kind, source keyword, target keyword); "
     "see 'veskar --check'"),
    ("empty map", {"veskar.dat": b""}, answers(), [],
     "veskar: veskar.dat:1: the map is empty; put its entries in it, three lines each: the kind, "
     "the source keyword, the target keyword; see 'veskar --check'"),
    # The source: not there, empty, a name the rules refuse, a line too long, a value that a
    # numeric entry cannot read.
    ("no source", {}, answers(b"NONE.CFG"), [],
     "veskar: NONE.CFG: there is no such file (looked for in {dir}); a path from \\ starts at "
     "drive C:, which is {drive}, any other path at the current directory; "
     "see 'veskar --check NONE.CFG'"),
    ("no directory of the source", {}, answers(b"NODIR\\SRC.CFG"), [],
     "veskar: NODIR/SRC.CFG: a directory on its path does not exist, or is a file (looked for in "
     "{dir}/NODIR); drive C: is {drive}; see 'veskar --check NODIR/SRC.CFG'"),
    ("empty source", {"EMPTY.CFG": b""}, answers(b"EMPTY.CFG"), [],
     "veskar: EMPTY.CFG:1: the source is empty; name the configuration itself; "
     "see 'veskar --check EMPTY.CFG'"),
    ("source name with a second dot", {"BINKLEY.CFG.bak": SOURCE}, answers(b"BINKLEY.CFG.bak"), [],
     'veskar: BINKLEY.CFG.bak: copy or rename the file to a name DOS takes, such as '
     '"BINKLEY.bak"; a name holds one ".", and byte 12 is a second one; '
     "see 'veskar --check BINKLEY.CFG.bak'"),
    ("map with LF line ends lacking a line", {"veskar.dat": b"1\naddress\nAddress\n0\nport\n"},
     answers(), [],
     "veskar: veskar.dat:6: the pass reads past the end of the map here, as the entry that "
     "begins at line 4 has only 2 of its 3 lines (a blank line after the last entry counts as "
     "one); remove lines 4 to 5, or complete the entry (kind, source keyword, target keyword); "
     "see 'veskar --check'"),
    ("source with LF line ends, too long", {"LONG.CFG": b"Address 1\n" + b"x" * 40000 + b"\n"},
     answers(b"LONG.CFG"), [],
     "veskar: LONG.CFG:2: the line is longer than 32766 bytes, the most a line may hold; "
     "break it into lines; see 'veskar --check LONG.CFG'"),
    ("source with LF line ends and one CR, too long",
     {"LONG.CFG": b"Address 1\n" + b"x" * 40000 + b"\r\n"}, answers(b"LONG.CFG"), [],
     "veskar: LONG.CFG:1: the line is longer than 32766 bytes, the most a line may hold; "
     "the file's lines end with LF alone, which ends no line here, so they are read as one; give "
     "the file CR LF line ends; see 'veskar --check LONG.CFG'"),
    ("port held in a variable", {"SRC.CFG": crlf(b"; my node", b"Address 1", b"Port %PORT%")},
     answers(), [],
     'veskar: SRC.CFG:3: Type mismatch: the numeric entry "port" (veskar.dat:4) reads '
     "\" %PORT%\" as a number and cannot; make that entry kind 1; see 'veskar --check SRC.CFG'"),
    # The same on the first line shown, where the map is read afresh, not taken from its copy.
    ("port held in a variable on the first line shown",
     {"SRC.CFG": crlf(b"; my node", b"Port %PORT%")}, answers(), [],
     'veskar: SRC.CFG:2: Type mismatch: the numeric entry "port" (veskar.dat:4) reads '
     "\" %PORT%\" as a number and cannot; make that entry kind 1; see 'veskar --check SRC.CFG'"),
    ("number too large, behind an entry of no kind",
     {"veskar.dat": crlf(b"1 ", b"address", b"Address", b"0", b"baud", b"Baud"),
      "SRC.CFG": crlf(b"Address 1", b"Baud 1E400")}, answers(), [],
     'veskar: SRC.CFG:2: Overflow: the numeric entry "baud" (veskar.dat:4) reads " 1E400" '
     "as a number too large for it; make that entry kind 1; see 'veskar --check SRC.CFG'"),
    ("line to write too long", {"veskar.dat": crlf(b"1", b"x", b"X" * 32000),
                                "SRC.CFG": crlf(b"Address 1", b"x " + b"y" * 1000)}, answers(), [],
     'veskar: SRC.CFG:2: Illegal function call: the entry "x" (veskar.dat:1) would write a '
     "line of more than 32767 bytes, the most a line may hold; shorten the line or the target "
     "keyword; see 'veskar --check SRC.CFG'"),
    # The files to write: a name the rules refuse, a missing drive or directory, a file in use, a
    # directory, a full or read-only disk.
    ("target name with a long name part", {}, answers(target=b"binkley-old.cfg"), [],
     'veskar: binkley-old.cfg: give it a name DOS takes, such as "binkley-.cfg"; "binkley-old" '
     'is longer than the 8 bytes that DOS takes before a ".", so DOS ends it there with a "." of '
     'its own, and the name then holds two'),
    ("--unmatched name with a control byte", {}, answers(), ["--unmatched", "L\x1b[2J.TXT"],
     'veskar: L\\x1B[2J.TXT: give it a name DOS takes, such as "L__2J.TXT"; byte 2 (0x1B) is '
     'one that DOS refuses in a name, as it refuses every control byte, every byte from 0x7F up, '
     'the double quote and +,:;<=>[]|'),
    ("target on another drive", {}, answers(target=b"D:\\OUT.CFG"), [],
     "veskar: D:\\OUT.CFG: name the file on C:, the only drive; drive D: does not exist"),
    ("no directory of the target", {}, answers(target=b"OUT\\NEW.CFG"), [],
     "veskar: OUT/NEW.CFG: the folder it goes in, {dir}/OUT, does not exist (or is a file); make "
     "that folder first, as veskar makes none, or name a folder that exists; drive C: is {drive}"),
    ("target that is the source", {}, answers(target=b"src.cfg"), [],
     "veskar: src.cfg: it is the same file as the source (SRC.CFG); nothing was written; "
     "name another file"),
    ("target that is the map", {}, answers(target=b"VESKAR.DAT"), [],
     "veskar: VESKAR.DAT: it is the same file as the keyword map (veskar.dat); nothing was "
     "written; name another file"),
    ("target that is the --unmatched file", {}, answers(target=b"left.txt"),
     ["--unmatched", "LEFT.TXT"],
     "veskar: left.txt: it is the same file as the --unmatched file (LEFT.TXT); nothing was "
     "written; name another file"),
    ("target that is a directory", {"OUT": DIR}, answers(target=b"OUT"), [],
     "veskar: OUT: [[Is a directory]] (opening it for writing in {dir})"),
    ("full disk", {}, answers(target=b"SMALL\\OUT.CFG"), [],
     "veskar: SMALL/OUT.CFG: [[No space left on device]] (writing it)", "SMALL"),
    ("read-only disk", {}, answers(target=b"RO\\OUT.CFG"), [],
     "veskar: RO/OUT.CFG: [[Read-only file system]] (creating it in {dir}/RO)", "RO"),
    # Devices.
    ("printer as the source", {}, answers(b"LPT1:"), [],
     "veskar: device LPT1: it only takes output, and the source is read; name a file"),
    ("PIPE: as the target", {}, answers(target=b"PIPE:"), [],
     "veskar: device PIPE: there is no such device here"),
    # The answers.
    ("answers that run out", {}, b"1\r SRC.CFG\r", [],
     "veskar: standard input: the answers ran out at the question for the target's path (an "
     "answer ends with a CR; an LF does not end it)"),
    ("answers with LF ends", {}, b"1\n SRC.CFG\nOUT.CFG\n", [],
     "veskar: standard input: the answers ran out at the question for the language of the notice "
     "(an answer ends with a CR; an LF does not end it)"),
    ("an empty answer", {}, answers(b""), [],
     "veskar: the source: no name was given; name the file"),
]

# Rows whose standard output is held against the program's before this line was said.
BEFORE_ROWS = {"no map": "no_map", "map with LF line ends and one CR": "lf_map",
               "port held in a variable": "port", "target that is the source": "same_file"}


def mount_tmpfs(path, size, *options):
    subprocess.run(["mount", "-t", "tmpfs", "-o", ",".join(("size=%s" % size,) + options), "tmpfs",
                    path], check=True)


class FailureLine(ScratchCase):
    prefix = "veskar-line-"

    def run_program(self, args, stdin=b""):
        env = dict(os.environ)
        env.pop("VESKAR_DRIVE_C", None)
        return subprocess.run(command(BINARY) + args, input=stdin, cwd=self.dir, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def set_up(self, files, mount):
        for name, data in {"veskar.dat": MAP, "SRC.CFG": SOURCE, **files}.items():
            if data is DIR:
                os.mkdir(self.path(name))
            elif data is not None:
                self.write(name, data)
        if mount:
            os.mkdir(self.path(mount))
            mount_tmpfs(self.path(mount), "8k", *(("ro",) if mount == "RO" else ()))
            self.addCleanup(subprocess.run, ["umount", "-l", self.path(mount)])
        if mount == "SMALL":
            self.write("SRC.CFG", crlf(*[b"Address 2:332/%d" % i for i in range(2000)]))

    def host_dir(self):
        """The scratch directory as the program names it: a host path, on Windows with its drive
        (wine shows the Linux root as Z:)."""
        return "Z:" + self.dir if windows() else self.dir

    def expected(self, line):
        """The line; on another host a pattern, as the host's words for a refusal are its own."""
        drive = "the host's own drive C:" if windows() else "the root of the file system"
        line = line.replace("{dir}", self.host_dir()).replace("{drive}", drive)
        line = line.replace("{sample}", sample_map())
        parts = re.split(r"(\[\[.*?\]\])", line)
        if windows():
            return re.compile("".join("[^()]+" if p.startswith("[[") else re.escape(p)
                                      for p in parts))
        return "".join(p.strip("[]") if p.startswith("[[") else p for p in parts)

    def test_each_failure_says_what_failed_on_which_file_and_why(self):
        for row in ROWS:
            name, files, stdin, args, line = row[:5]
            mount = row[5] if len(row) > 5 else None
            with self.subTest(name):
                if mount and not IS_ROOT:
                    self.skipTest("mounting a small filesystem needs root")
                self.setUp()
                self.set_up(files, mount)
                done = self.run_program(args, stdin)
                self.assertEqual(done.returncode, 1, done.stdout[-200:])
                report = REPORT.search(done.stdout)
                self.assertIsNotNone(report, done.stdout[-200:])
                err = done.stderr.decode("utf-8", "backslashreplace")
                self.assertTrue(err.endswith("\n") and err.count("\n") == 1, err)
                expected = self.expected(line)
                if isinstance(expected, str):
                    self.assertEqual(err[:-1], expected)
                else:
                    self.assertIsNotNone(expected.fullmatch(err[:-1]), (err, expected.pattern))
                self.assertTrue(all(0x20 <= b < 0x7F for b in done.stderr[:-1]), done.stderr)
                if name in BEFORE_ROWS:
                    with open(os.path.join(BEFORE, BEFORE_ROWS[name] + ".out"), "rb") as f:
                        self.assertEqual(ADDRESS.sub(b"", done.stdout), ADDRESS.sub(b"", f.read()))
                self.assert_check_finds_it(err[:-1], report.group(1))

    def assert_check_finds_it(self, line, report):
        """Where the line names --check, the check finds the same problem: at the file the line
        names, named the same way, and at its line; said in the same words, the check's being
        what the conversion does followed by the line's; and it foresees the report that the run
        gave."""
        hint = HINT.search(line)
        if not hint:
            return
        source = hint.group(2) or hint.group(3)
        done = self.run_program(["--check"] + ([source] if source else []))
        self.assertEqual(done.returncode, 1, done.stdout)
        subject = line[len("veskar: "):line.index(": ", len("veskar: "))]
        at_line = re.search(r":\d+$", subject)
        file, _, number = subject.rpartition(":") if at_line else (subject, "", "")
        cause = line[len("veskar: ") + len(subject) + 2:hint.start()]
        cause = cause[len(report) + 2:] if cause.startswith(report.decode() + ": ") else cause
        quoted = b'"' + report + b'"'
        findings = [re.match(rb"^(.+?)(?::(\d+))?: (.+)$", finding)
                    for finding in done.stdout.split(b"\n")[:-2]]
        self.assertTrue(any(at.group(1).decode() == file and quoted in at.group(3) and
                            at.group(3).endswith(b": " + cause.encode()) and
                            (at.group(2) or b"").decode() == number for at in findings),
                        (line, done.stdout))
        if source:
            self.assertEqual(FORESEEN.search(done.stdout).group(1), report, done.stdout)

    def test_a_long_name_is_cut_with_dots_only_where_it_is_cut(self):
        # The line keeps the first 512 bytes of a name as it was typed, the room held for it
        # whatever memory is left; "..." stands for what did not fit, and for nothing else.
        self.set_up({}, None)
        for length, shown in ((511, "A" * 511), (512, "A" * 512), (513, "A" * 512 + "...")):
            with self.subTest(length=length):
                done = self.run_program(["--unmatched", "A" * length], answers())
                self.assertEqual(done.returncode, 1, done.stdout[-200:])
                self.assertTrue(done.stderr.decode().startswith("veskar: %s: " % shown),
                                done.stderr[:40] + b"..." + done.stderr[500:])

    def test_no_line_after_the_normal_end_or_the_break(self):
        self.set_up({}, None)
        for stdin, status in ((answers(), 0), (b"1\x03", 130)):
            with self.subTest(status=status):
                done = self.run_program([], stdin)
                self.assertEqual((done.returncode, done.stderr), (status, b""))


if __name__ == "__main__":
    main(globals())
