"""The whole program with options and with drive C: as a host folder: --help, --version and
command-line mistakes; --unmatched on the bundled samples; VESKAR_DRIVE_C; the conversion of two
paths given on the command line, without the dialogue. Standard input and output redirected,
exact bytes."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, main, windows  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
EXAMPLES = ""
ANSWERS = b"1\r BINKLEY.CFG\rMCMAIL1.CFG\r"
MAP = b"1\r\naddress\r\nAddress\r\n"


def run(args=(), answers=b"", cwd=None, env_extra=None):
    env = dict(os.environ)
    env.pop("VESKAR_DRIVE_C", None)
    env.update(env_extra or {})
    return subprocess.run(command(BINARY) + list(args), input=answers, cwd=cwd, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)


def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def unmatched_by_hand(map_bytes, source_bytes):
    """The shown lines of a CR LF source that no entry of kind 0 or 1 begins, worked out apart
    from the program: the keyword compared with the line's A to Z lowered."""
    fields = map_bytes.split(b"\r\n")[:-1]
    entries = [(fields[k], fields[k + 1]) for k in range(0, len(fields), 3)]
    left = []
    for line in source_bytes.split(b"\x1a")[0].split(b"\r\n")[:-1]:
        if line.startswith(b";"):
            continue
        lowered = bytes(c + 32 if 0x41 <= c <= 0x5A else c for c in line)
        if not any(kind in (b"0", b"1") and lowered.startswith(key) for kind, key in entries):
            left.append(line + b"\r\n")
    return b"".join(left)


class Scratch(ScratchCase):
    prefix = "veskar-cli-"


class Options(Scratch):
    def test_help_and_version_answer_on_standard_output_and_touch_nothing(self):
        banner = run(answers=b"", cwd=self.dir).stdout.split(b"\r\n", 1)[0]
        version = re.match(rb"VESKAR (\d+\.\d+) ", banner)
        self.assertIsNotNone(version, banner)
        for args in (["--help"], ["-h"], ["--version"], ["--version", "--help"]):
            with self.subTest(args=args):
                done = run(args, cwd=self.dir)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stderr, b"")
                self.assertNotIn(b"\x1b", done.stdout)
                self.assertEqual(os.listdir(self.dir), [])
                if args == ["--version"]:
                    self.assertEqual(done.stdout, b"veskar " + version.group(1) + b"\n")
                else:
                    self.assertTrue(done.stdout.startswith(b"Usage: veskar [--unmatched FILE]\n"))
                    for text in (b"veskar.dat", b"VESKAR_DRIVE_C", b"man veskar", b"  2 "):
                        self.assertIn(text, done.stdout)

    def test_a_wrong_command_line_is_one_line_on_standard_error_and_status_2(self):
        cases = [(["--bogus"], b"unknown option '--bogus'"),
                 (["-x", "--help"], b"unknown option '-x'"),
                 (["BINKLEY.CFG"], b"one path given ('BINKLEY.CFG'): a conversion without "
                                   b"the dialogue takes two, SOURCE and TARGET"),
                 (["A", "B", "--check"], b"unexpected argument 'A': option '--check' takes"),
                 (["--unmatched"], b"option '--unmatched' needs a file name")]
        for args, named in cases:
            with self.subTest(args=args):
                done = run(args, answers=ANSWERS, cwd=self.dir)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.count(b"\n"), 1)
                self.assertTrue(done.stderr.startswith(b"veskar: " + named), done.stderr)
                self.assertTrue(done.stderr.endswith(b"(see 'veskar --help')\n"))
                self.assertEqual(os.listdir(self.dir), [])


class Unmatched(Scratch):
    def convert(self, args=(), source="BINKLEY.CFG", target="MCMAIL1.CFG"):
        self.write("veskar.dat", example("veskar.dat"))
        self.write(source, example(source))
        answers = b"1\r " + source.encode() + b"\r" + target.encode() + b"\r"
        return run(args, answers=answers, cwd=self.dir)

    def test_each_sample_lists_its_unmatched_lines_and_shows_and_writes_the_same(self):
        for source, target in (("BINKLEY.CFG", "MCMAIL1.CFG"), ("BINKXE.CFG", "MCMAILXE.CFG")):
            with self.subTest(source=source):
                plain = self.convert(source=source, target=target)
                self.assertEqual(plain.returncode, 0, plain.stdout[-300:])
                os.remove(self.path(target))
                self.write("LEFT.TXT", b"old list\r\n" * 100)
                listed = self.convert(["--unmatched", "LEFT.TXT"], source, target)
                self.assertEqual(listed.returncode, 0, listed.stdout[-300:])
                self.assertEqual(listed.stdout, plain.stdout)
                self.assertEqual(self.read(target), example(target + ".expected"))
                left = self.read("LEFT.TXT")
                self.assertEqual(left, unmatched_by_hand(example("veskar.dat"), example(source)))
                self.assertGreater(left.count(b"\r\n"), 5)

    def test_a_line_that_only_entries_of_another_kind_begin_is_listed(self):
        # Such an entry writes nothing, so its lines are still to carry over by hand: on the
        # first line shown, for which the map is read, and on the later ones.
        self.write("BINKLEY.CFG", b"Sysop Me\r\nAddress 1:2/3\r\nSysop You\r\n")
        # the kind of the map's entry for sysop; every one: both Sysop lines listed
        for kind in (b"2", b" 1"):
            with self.subTest(kind=kind):
                self.write("veskar.dat",
                           kind + b"\r\nsysop\r\nSysop\r\n1\r\naddress\r\nAddress\r\n")
                done = run(["--unmatched", "LEFT.TXT"], answers=ANSWERS, cwd=self.dir)
                self.assertEqual(done.returncode, 0, done.stdout[-300:])
                self.assertEqual(self.read("LEFT.TXT"), b"Sysop Me\r\nSysop You\r\n")
                self.assertEqual(self.read("MCMAIL1.CFG"), b"Address 1:2/3\r\n")

    def test_an_empty_unmatched_line_reaches_cons_as_a_line_end(self):
        self.write("veskar.dat", MAP)
        self.write("BINKLEY.CFG", b"Address 1\r\n\r\nSysop X\r\n")
        done = run(["--unmatched", "CONS:"], answers=ANSWERS, cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        # Each shown line, and behind it the same line again when no entry took it.
        self.assertTrue(
            done.stdout.endswith(b" : \r\nAddress 1\r\n\r\n\r\nSysop X\r\nSysop X\r\n"),
            done.stdout[-100:])

    def test_the_list_and_the_target_are_both_checked_before_either_is_opened(self):
        old = b"old McMail configuration, 36 bytes\r\n"
        address = (rb"\r\nFile already open in module VESKAR   at address "
                   rb"([0-9A-F]{4}:[0-9A-F]{4})\r\n$")
        rows = [
            # --unmatched, the target answer, the file refused (the list or the target); every
            # one 55, nothing written and nothing made: the source, the map and the old target
            # keep their bytes, and no new list is left behind
            ("binkley.cfg", b"MCMAIL1.CFG", "list"),     # the list is the source
            (".\\BINKLEY.CFG", b"MCMAIL1.CFG", "list"),  # ... however it is spelled
            ("veskar.dat", b"MCMAIL1.CFG", "list"),      # the list is the map
            ("\\dev\\stdin", b"MCMAIL1.CFG", "list"),  # the list is the pipe of the answers
            ("mcmail1.cfg", b"MCMAIL1.CFG", "target"),   # the target is the list: kept as it was
            ("NEW.TXT", b"BINKLEY.CFG", "target"),       # the target is the source: no list made
            ("NEW.TXT", b"VESKAR.DAT", "target"),        # the target is the map: no list made
            ("NEW.TXT", b".\\new.txt", "target"),        # the target is the list, still new
            ("z.cfg", b"Z.CFG", "target"),               # ... z raised to a capital as a to y are
        ]
        # Where the target's refusal stands, as without the option.
        self.write("veskar.dat", example("veskar.dat"))
        self.write("BINKLEY.CFG", example("BINKLEY.CFG"))
        plain = run(answers=b"1\r BINKLEY.CFG\rBINKLEY.CFG\r", cwd=self.dir)
        target_step = re.search(address, plain.stdout).group(1)
        for unmatched, target, refused in rows:
            with self.subTest(unmatched=unmatched, target=target):
                if windows() and "dev" in unmatched:
                    continue  # a Windows program has no \dev\stdin
                for name in set(os.listdir(self.dir)) - {"BINKLEY.CFG", "veskar.dat"}:
                    os.remove(self.path(name))
                self.write("MCMAIL1.CFG", old)
                done = run(["--unmatched=" + unmatched],
                           answers=b"1\r BINKLEY.CFG\r" + target + b"\r", cwd=self.dir)
                self.assertEqual(done.returncode, 1)
                step = re.search(address, done.stdout)
                self.assertIsNotNone(step, done.stdout[-200:])
                self.assertEqual(step.group(1) == target_step, refused == "target")
                self.assertEqual(self.read("BINKLEY.CFG"), example("BINKLEY.CFG"))
                self.assertEqual(self.read("veskar.dat"), example("veskar.dat"))
                self.assertEqual(self.read("MCMAIL1.CFG"), old)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["BINKLEY.CFG", "MCMAIL1.CFG", "veskar.dat"])


class WithoutTheDialogue(Scratch):
    """veskar SOURCE TARGET: what the dialogue does with those two answers, and nothing of the
    dialogue: the same files and exit status, nothing on standard output, after a failure the
    dialogue's line on standard error alone."""

    def set_up(self):
        for name in ("veskar.dat", "BINKLEY.CFG"):
            self.write(name, example(name))
        self.write("OLD.CFG", b"tuned by hand\r\n")

    def dialogue(self, source, target, args=()):
        return run(list(args), answers=b"1\r " + source.encode() + b"\r" + target.encode() + b"\r",
                   cwd=self.dir)

    def files(self):
        return {name: self.read(name) for name in sorted(os.listdir(self.dir))}

    def clear(self):
        for name in os.listdir(self.dir):
            os.remove(self.path(name))

    def test_each_case_leaves_what_the_dialogue_leaves(self):
        # (what, the command line's paths and options, the line on standard error begins)
        cases = [
            ("the sample", ["BINKLEY.CFG", "MCMAIL1.CFG"], b""),
            ("with --unmatched", ["BINKLEY.CFG", "--unmatched", "LEFT.TXT", "MCMAIL1.CFG"], b""),
            ("a target that exists", ["BINKLEY.CFG", "OLD.CFG"], b""),
            ("a DOS path, spelled otherwise", [".\\binkley.cfg", "sub/../OUT.CFG"], b""),
            ("the source as the target", ["BINKLEY.CFG", "binkley.cfg"],
             b"veskar: binkley.cfg: it is the same file as the source"),
            ("the map as the target", ["BINKLEY.CFG", "VESKAR.DAT"], b"veskar: VESKAR.DAT: "),
            ("the target as the unmatched file", ["BINKLEY.CFG", "OLD.CFG", "--unmatched=old.cfg"],
             b"veskar: "),
            ("no such source", ["NOSUCH.CFG", "OUT.CFG"], b"veskar: NOSUCH.CFG: there is no such"),
            ("a name DOS refuses", ["binkley-old.cfg", "OUT.CFG"], b"veskar: binkley-old.cfg: "),
            ("a target in no directory", ["BINKLEY.CFG", "NODIR\\OUT.CFG"], b"veskar: NODIR/"),
        ]
        for what, args, said in cases:
            with self.subTest(what):
                self.set_up()
                paths = [a for a in args if not a.startswith("--") and a != "LEFT.TXT"]
                options = [a for a in args if a not in paths]
                by_dialogue = self.dialogue(*paths, args=options)
                dialogue_files = self.files()
                self.clear()
                self.set_up()
                done = run(args, answers=b"1\r ignored\r", cwd=self.dir)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.returncode, by_dialogue.returncode, done.stderr)
                self.assertEqual(done.stderr, by_dialogue.stderr)
                self.assertTrue(done.stderr.startswith(said), done.stderr)
                self.assertEqual(done.stderr.count(b"\n"), 1 if said else 0)
                self.assertEqual(self.files(), dialogue_files)
                if what == "the sample":
                    self.assertEqual(self.read("MCMAIL1.CFG"), example("MCMAIL1.CFG.expected"))
                self.clear()

    def test_a_failure_after_lines_written_keeps_them_and_says_the_line(self):
        self.write("veskar.dat", b"1\r\naddress\r\nAddress\r\n0\r\nport\r\nPort\r\n")
        self.write("SRC.CFG", b"Address 1:2/3\r\nPort %PORT%\r\nAddress 4:5/6\r\n")
        done = run(["SRC.CFG", "OUT.CFG"], cwd=self.dir)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertTrue(done.stderr.startswith(b"veskar: SRC.CFG:2: Type mismatch: "), done.stderr)
        self.assertEqual(self.read("OUT.CFG"), b"Address 1:2/3\r\n")

    def test_a_terminal_on_standard_output_gets_nothing(self):
        if windows():
            self.skipTest("no pseudo-terminal for a Windows program")
        import pty
        for name in ("veskar.dat", "BINKLEY.CFG"):
            self.write(name, example(name))
        main_end, program_end = pty.openpty()
        try:
            done = subprocess.run(command(BINARY) + ["BINKLEY.CFG", "MCMAIL1.CFG"], cwd=self.dir,
                                  stdin=program_end, stdout=program_end, stderr=subprocess.PIPE,
                                  timeout=30)
            os.set_blocking(main_end, False)
            try:
                shown = os.read(main_end, 4096)
            except BlockingIOError:
                shown = b""
        finally:
            os.close(main_end)
            os.close(program_end)
        self.assertEqual((done.returncode, done.stderr, shown), (0, b"", b""))
        self.assertEqual(self.read("MCMAIL1.CFG"), example("MCMAIL1.CFG.expected"))


class DriveFolder(Scratch):
    """A mailer in a DOS emulator's folder: dos/c is drive C:, the user works in work/."""

    def setUp(self):
        super().setUp()
        self.write("dos/c/BINK/BINKLEY.CFG", example("BINKLEY.CFG"))
        os.makedirs(self.path("dos/c/MCM"))
        self.write("work/veskar.dat", example("veskar.dat"))
        self.write("dos/c/BINK/veskar.dat", example("veskar.dat"))

    def convert(self, source, target, cwd="work", folder=None):
        """The folder is named from work/ by default, as a relative name counts from where the
        program starts; from elsewhere by its full path."""
        if folder is None:
            folder = "../dos/c" if cwd == "work" else self.path("dos/c")
        answers = b"1\r " + source + b"\r" + target + b"\r"
        return run(answers=answers, cwd=self.path(cwd), env_extra={"VESKAR_DRIVE_C": folder})

    def test_paths_from_the_root_are_inside_the_folder_and_relative_ones_stay_here(self):
        cases = [
            (b"C:\\BINK\\BINKLEY.CFG", b"\\MCM\\MCMAIL1.CFG", "dos/c/MCM/MCMAIL1.CFG", "work"),
            (b"/bink/binkley.cfg", b"OUT.CFG", "work/OUT.CFG", "work"),
            (b"\\BINK\\..\\BINK\\.\\BINKLEY.CFG", b"c:\\mcm\\NEW.CFG", "dos/c/MCM/NEW.CFG", "work"),
            (b"BINKLEY.CFG", b"..\\MCM\\HERE.CFG", "dos/c/MCM/HERE.CFG", "dos/c/BINK")]
        for source, target, written, cwd in cases:
            with self.subTest(source=source, target=target):
                done = self.convert(source, target, cwd=cwd)
                self.assertEqual(done.returncode, 0, done.stdout[-300:])
                self.assertEqual(self.read(written), example("MCMAIL1.CFG.expected"))

    def test_the_folder_top_holds_and_the_guard_sees_through_spellings(self):
        cases = [
            (b"\\..\\BINK\\BINKLEY.CFG", b"OUT.CFG", "work", b"Bad file name"),
            (b"\\BINK\\BINKLEY.CFG", b"..\\dos\\c\\bink\\binkley.cfg", "work",
             b"File already open"),
            (b"\\BINK\\BINKLEY.CFG", b"binkley.cfg", "dos/c/BINK", b"File already open"),
            (b"..\\..\\..\\work\\veskar.dat", b"OUT.CFG", "dos/c/BINK", b"Bad file name")]
        for source, target, cwd, report in cases:
            with self.subTest(source=source, target=target, cwd=cwd):
                done = self.convert(source, target, cwd=cwd)
                self.assertEqual(done.returncode, 1)
                self.assertRegex(done.stdout,
                                 b"\r\n" + report + rb" in module VESKAR   at address ")
                self.assertEqual(self.read("dos/c/BINK/BINKLEY.CFG"), example("BINKLEY.CFG"))

    def test_a_folder_that_is_not_there_is_a_path_not_found(self):
        # The scratch directory's own name, which no folder at the root has.
        missing = os.path.basename(self.dir)
        self.write("work/%s/BINK/BINKLEY.CFG" % missing, example("BINKLEY.CFG"))
        self.write("work/BINKLEY.CFG", example("BINKLEY.CFG"))
        rows = [
            # the folder named, the source; every one: 76 at the source, nothing written
            ("../nowhere", b"\\BINK\\BINKLEY.CFG"),  # relative, not there
            # from the root, not there, though a relative folder of that name is
            ("/" + missing, b"\\BINK\\BINKLEY.CFG"),
            ("nowhere", b"\\BINKLEY.CFG"),  # not there: not the current directory, which has one
        ]
        for folder, source in rows:
            with self.subTest(folder=folder, source=source):
                if os.path.exists(folder if folder.startswith("/") else self.path("work", folder)):
                    self.skipTest("%s exists" % folder)
                done = self.convert(source, b"OUT.CFG", folder=folder)
                self.assertEqual(done.returncode, 1)
                self.assertRegex(done.stdout, rb"\r\nPath not found in module VESKAR   at address ")
                self.assertFalse(os.path.exists(self.path("work", "OUT.CFG")))

    def test_a_relative_folder_counts_from_the_longest_current_directory(self):
        # A current directory of 4,095 bytes, the longest a path can be: the folder named from it
        # is there only from the root, and the paths from the root fail as for any folder that is
        # not there; the current directory is not lost on the way, which would take the folder
        # from the root and convert.
        if windows():
            self.skipTest("a POSIX path's longest length")
        deep = self.path("deep")
        while len(deep) < 4095 - 200:
            deep = os.path.join(deep, "d" * 199)
        deep = os.path.join(deep, "e" * (4095 - len(deep) - 1))
        self.assertEqual(len(deep), 4095)
        os.makedirs(deep)
        folder = self.path("dos/c").lstrip("/")
        self.assertFalse(os.path.exists(os.path.join(deep, folder)))
        done = run(answers=b"1\r \\BINK\\BINKLEY.CFG\r\\OUT.CFG\r", cwd=deep,
                   env_extra={"VESKAR_DRIVE_C": folder})
        self.assertEqual(done.returncode, 1, done.stdout[-300:])
        # At the source, before a line is shown or the target made.
        self.assertRegex(done.stdout,
                         rb"MCMAIL1.CFG\)\r\n : \r\n\r\nPath not found in module VESKAR ")
        self.assertFalse(os.path.exists(self.path("dos/c/OUT.CFG")))

    def test_unset_or_empty_the_drive_is_the_host_root(self):
        source = self.path("dos/c/BINK/BINKLEY.CFG").encode()
        for folder in ("", "/"):
            with self.subTest(folder=folder):
                if folder == "" and windows():
                    self.skipTest("on Windows drive C: is the Windows drive C: "
                                  "unless a folder is named")
                done = self.convert(source, b"OUT.CFG", folder=folder)
                self.assertEqual(done.returncode, 0, done.stdout[-300:])
                self.assertEqual(self.read("work/OUT.CFG"), example("MCMAIL1.CFG.expected"))


if __name__ == "__main__":
    main(globals())
