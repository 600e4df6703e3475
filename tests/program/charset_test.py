"""The terminal's character set as the locale names it: the whole program on a pseudo-terminal
under C.UTF-8, under a Latin-1 locale the test makes for itself, and under the C locale; the
bytes that reach the terminal, and what a key typed in that set becomes. Output that goes to no
terminal stays the program's own bytes under every locale."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pty_program import PtyProgram  # noqa: E402
from runner import command, emulated, main  # noqa: E402
from sample_run import MAP, SOURCE, TARGET  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
EXAMPLES = ""

LATIN1 = "en_US.ISO-8859-1"
LOCALES = None  # the private folder of the Latin-1 locale, or why there is none


def make_latin1_locale():
    """Made with localedef in a folder of the test's own (no root, nothing of the system's
    changed); the folder, or the reason the Latin-1 cases are skipped."""
    if emulated():
        return None, "a program of another processor under its emulator has neither this " \
            "host's locales nor the conversion modules of its own C library here"
    if shutil.which("localedef") is None:
        return None, "no localedef"
    if not os.path.isdir("/usr/share/i18n/charmaps"):
        return None, "no charmaps (the locales package)"
    folder = tempfile.mkdtemp(prefix="veskar-locales-")
    made = subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                           os.path.join(folder, LATIN1)], capture_output=True)
    check = subprocess.run(["locale", "charmap"], capture_output=True,
                           env=dict(locale_environment(LATIN1), LOCPATH=folder))
    if check.stdout.strip() != b"ISO-8859-1":
        shutil.rmtree(folder, ignore_errors=True)
        return None, "localedef made no Latin-1 locale: %r" % made.stderr[-200:]
    return folder, None


def locale_environment(name):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env["LC_ALL"] = name
    env["TERM"] = "xterm-256color"
    return env


# Per locale: the Italian notice's words as the terminal receives them, the bullet of the path
# questions, the bytes that may reach the terminal from 80h up (None: any), an o grave as it is
# typed there and as the answer's echo shows it. The echo is the glyph of the byte the key became:
# 95h, code page 437's o grave, is drawn so only where the key became 95h.
PROMPT = b"Select Language (0 = Italian, 1 = English):"
ROWS = [
    ("C.UTF-8", b"non pu\xc3\xb2 fare", b"Non \xc3\xa8 cos\xc3\xac perch\xc3\xa8",
     b" \xe2\x96\xa0) Path", None, b"\xc3\xb2", b"\xc3\xb2"),
    (LATIN1, b"non pu\xf2 fare", b"Non \xe8 cos\xec perch\xe8", b" *) Path", {0xF2, 0xE8, 0xEC},
     b"\xf2", b"\xf2"),
    # The C locale is ASCII: a byte from 80h up stands for nothing there and is dropped.
    ("C", b"non puo fare", b"Non e cosi perche", b" *) Path", set(), b"\xf2", b""),
]


class TerminalCharset(ScratchCase):
    prefix = "veskar-charset-"

    def environment(self, name):
        env = locale_environment(name)
        if name == LATIN1:
            folder, reason = LOCALES
            if folder is None:
                self.skipTest(reason)
            env["LOCPATH"] = folder
        return env

    def sample_folder(self, name):
        """A folder of its own for the run under the locale, with the map and the source."""
        self.write(os.path.join(name, "veskar.dat"), MAP)
        self.write(os.path.join(name, "SRC.CFG"), SOURCE)
        return self.path(name)

    def test_the_terminal_gets_the_locales_bytes_and_keys_typed_in_it(self):
        for name, notice, accents, bullet, high, typed, echo in ROWS:
            with self.subTest(name):
                env = self.environment(name)
                folder = self.sample_folder(name)
                program = PtyProgram(BINARY, folder, env)
                program.read_until(PROMPT)
                program.type(b"x" + typed + b"y\r")
                program.read_until(b"Redo from start")
                program.type(b"0\r")
                program.read_until(b"<grin> ;-)")
                program.type(b" ")
                program.read_until(b"Binkley's CFG")
                program.type(b"SRC.CFG\r")
                program.read_until(b"McMail's CFG")
                program.type(b"OUT.CFG\r")
                self.assertEqual(program.finish(), 0)
                seen = program.seen
                self.assertIn(b"x" + echo + b"y", seen)
                self.assertIn(notice, seen)
                self.assertIn(accents, seen)
                self.assertIn(bullet, seen)
                if high is not None:
                    self.assertEqual({b for b in seen if b >= 0x80} - high, set(),
                                     "bytes of another set reached the terminal")
                self.assertEqual(self.read(os.path.join(name, "OUT.CFG")), TARGET)

    def test_redirected_output_is_the_programs_own_bytes_under_every_locale(self):
        for name, *_ in ROWS:
            with self.subTest(name):
                env = self.environment(name)
                folder = self.sample_folder(name)
                run = subprocess.run(command(BINARY), cwd=folder, env=env, capture_output=True,
                                     input=b"0\r SRC.CFG\rOUT.CFG\r", timeout=60)
                self.assertEqual(run.returncode, 0, run.stdout[-300:])
                self.assertIn(b"non pu\x95 fare", run.stdout)
                self.assertIn(b"Non \x8a cos\x8d perch\x8a", run.stdout)
                self.assertIn(b" \xfe) Path", run.stdout)


if __name__ == "__main__":
    LOCALES = make_latin1_locale()
    try:
        main(globals())
    finally:
        if LOCALES[0] is not None:
            shutil.rmtree(LOCALES[0], ignore_errors=True)
