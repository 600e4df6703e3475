"""The whole program with options and with drive C: as a host folder: --help, --version and
command-line mistakes; --unmatched on the bundled example; VESKAR_DRIVE_C. Standard input and
output redirected, exact bytes."""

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
                 (["BINKLEY.CFG"], b"unexpected argument 'BINKLEY.CFG'"),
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
    def convert(self, args=()):
        self.write("veskar.dat", example("veskar.dat"))
        self.write("BINKLEY.CFG", example("BINKLEY.CFG"))
        return run(args, answers=ANSWERS, cwd=self.dir)

    def test_the_example_lists_its_unmatched_lines_and_shows_and_writes_the_same(self):
        plain = self.convert()
        self.assertEqual(plain.returncode, 0, plain.stdout[-300:])
        os.remove(self.path("MCMAIL1.CFG"))
        self.write("LEFT.TXT", b"old list\r\n" * 100)
        listed = self.convert(["--unmatched", "LEFT.TXT"])
        self.assertEqual(listed.returncode, 0, listed.stdout[-300:])
        self.assertEqual(listed.stdout, plain.stdout)
        self.assertEqual(self.read("MCMAIL1.CFG"), example("MCMAIL1.CFG.expected"))
        left = self.read("LEFT.TXT")
        self.assertEqual(left, unmatched_by_hand(example("veskar.dat"), example("BINKLEY.CFG")))
        self.assertGreater(left.count(b"\r\n"), 5)

    def test_the_list_can_be_neither_the_source_nor_the_target(self):
        self.write("MCMAIL1.CFG", b"old target\r\n")
        for name in ("binkley.cfg", ".\\BINKLEY.CFG", "mcmail1.cfg"):
            with self.subTest(unmatched=name):
                done = self.convert(["--unmatched=" + name])
                self.assertEqual(done.returncode, 1)
                self.assertRegex(done.stdout, rb"\r\nFile already open in module VESKAR   at address "
                                              rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")
                self.assertEqual(self.read("BINKLEY.CFG"), example("BINKLEY.CFG"))
                if name != "mcmail1.cfg":
                    self.assertEqual(self.read("MCMAIL1.CFG"), b"old target\r\n")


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
        cases = [(b"C:\\BINK\\BINKLEY.CFG", b"\\MCM\\MCMAIL1.CFG", "dos/c/MCM/MCMAIL1.CFG", "work"),
                 (b"/bink/binkley.cfg", b"OUT.CFG", "work/OUT.CFG", "work"),
                 (b"\\BINK\\..\\BINK\\.\\BINKLEY.CFG", b"c:\\mcm\\NEW.CFG", "dos/c/MCM/NEW.CFG", "work"),
                 (b"BINKLEY.CFG", b"..\\MCM\\HERE.CFG", "dos/c/MCM/HERE.CFG", "dos/c/BINK")]
        for source, target, written, cwd in cases:
            with self.subTest(source=source, target=target):
                done = self.convert(source, target, cwd=cwd)
                self.assertEqual(done.returncode, 0, done.stdout[-300:])
                self.assertEqual(self.read(written), example("MCMAIL1.CFG.expected"))

    def test_the_folder_top_holds_and_the_guard_sees_through_spellings(self):
        cases = [(b"\\..\\BINK\\BINKLEY.CFG", b"OUT.CFG", "work", b"Bad file name"),
                 (b"\\BINK\\BINKLEY.CFG", b"..\\dos\\c\\bink\\binkley.cfg", "work", b"File already open"),
                 (b"\\BINK\\BINKLEY.CFG", b"binkley.cfg", "dos/c/BINK", b"File already open"),
                 (b"..\\..\\..\\work\\veskar.dat", b"OUT.CFG", "dos/c/BINK", b"Bad file name")]
        for source, target, cwd, report in cases:
            with self.subTest(source=source, target=target, cwd=cwd):
                done = self.convert(source, target, cwd=cwd)
                self.assertEqual(done.returncode, 1)
                self.assertRegex(done.stdout, b"\r\n" + report + rb" in module VESKAR   at address ")
                self.assertEqual(self.read("dos/c/BINK/BINKLEY.CFG"), example("BINKLEY.CFG"))

    def test_a_folder_that_is_not_there_is_a_path_not_found(self):
        done = self.convert(b"\\BINK\\BINKLEY.CFG", b"OUT.CFG", folder="../nowhere")
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stdout, rb"\r\nPath not found in module VESKAR   at address ")

    def test_unset_or_empty_the_drive_is_the_host_root(self):
        source = self.path("dos/c/BINK/BINKLEY.CFG").encode()
        for folder in ("", "/"):
            with self.subTest(folder=folder):
                if folder == "" and windows():
                    self.skipTest("on Windows drive C: is the Windows drive C: unless a folder is named")
                done = self.convert(source, b"OUT.CFG", folder=folder)
                self.assertEqual(done.returncode, 0, done.stdout[-300:])
                self.assertEqual(self.read("work/OUT.CFG"), example("MCMAIL1.CFG.expected"))


if __name__ == "__main__":
    main(globals())
