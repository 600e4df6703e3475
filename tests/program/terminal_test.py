"""The whole program in a real terminal: tmux at 80 by 25, keys sent, the screen read back; and in
terminals smaller than the PC's screen, started so or made so while a question waits."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command_line, main  # noqa: E402
from sample_run import MAP, SOURCE, TARGET  # noqa: E402
from tmux_pane import Pane, ProgramPane  # noqa: E402

BINARY = ""
EXAMPLES = ""

PROMPT = "Select Language (0 = Italian, 1 = English):"


class Tmux(ProgramPane):
    """The program at 80 by 25 in a fresh directory, behind a shell that keeps the pane alive
    after it ends, so the final screen, the exit status and the terminal settings the program
    left behind can be read."""

    def __init__(self, files=None, shell=False, modes=None, width=80, height=25):
        """modes: the stty settings the program starts with, beyond stty sane."""
        self.job_shell = shell
        files = {"veskar.dat": MAP, **(files or {"SRC.CFG": SOURCE})}
        program = command_line(BINARY)
        if modes is not None:
            program = "stty %s; %s" % (modes, program)
        super().__init__("program", program, files, prefix="veskar-tty-", job_shell=shell,
                         width=width, height=height)

    # The tests speak of typing text and of tmux commands.
    text = Pane.literal
    tmux = Pane.run
    wait_for = Pane.wait_until

    def convert(self, source="SRC.CFG", target="OUT.CFG"):
        """Answers both path questions from the cleared screen on and waits for the end."""
        self.wait_text(" Enter:")
        self.answer(source)
        self.wait_text("McMail's CFG")
        self.answer(target)
        return self.ended()

    def pid(self):
        """The program: the child of the pane's shell (other tests may run the same binary)."""
        shell = self.tmux("display", "-p", "-t", "app", "#{pane_pid}").strip()
        if self.job_shell:
            shell = self.child_of(shell)
        return int(self.child_of(shell))

    def child_of(self, parent):
        parent = str(parent)
        deadline = time.time() + 10
        while time.time() < deadline:
            out = subprocess.run(["pgrep", "-P", parent], stdout=subprocess.PIPE).stdout.split()
            if out:
                return out[0].decode()
            time.sleep(0.05)
        raise AssertionError("the program is not running")


def window(screen, cursor, width, height, left=1):
    """What a terminal of width by height shows of an 80 by 25 pane's screen with its cursor: the
    cursor's line and the lines above it, the columns from left on; and where its cursor is."""
    line, column = cursor
    top = max(1, line - height + 1)
    rows = [row[left - 1:left - 1 + width].rstrip() for row in screen[top - 1:top - 1 + height]]
    return rows, (line - top + 1, column - left + 1)


class TerminalRun(unittest.TestCase):
    def start(self, **kw):
        t = Tmux(**kw)
        self.addCleanup(t.close)
        return t

    def assert_restored(self, t):
        settings = t.stty()
        for flag in ("icanon", "echo", "isig", "icrnl", "opost"):
            self.assertIn(flag, settings)

    def to_key_wait(self, t, answer="1"):
        t.wait_text(PROMPT)
        t.text(answer)
        t.keys("Enter")

    def test_whole_dialogue_and_conversion(self):
        t = self.start()
        screen = t.wait_text(PROMPT)
        self.assertEqual(screen[1], "Referring to BINKLEY 2.59b and MCMAIL 1.0g4!")
        self.assertEqual(screen[7], "Read the docs!!!")
        self.assertEqual(screen[9], PROMPT)
        self.assertEqual(t.cursor(), (10, len(PROMPT) + 1))

        t.text("abc")
        t.keys("Enter")
        screen = t.wait_text("Redo from start")
        self.assertEqual(screen[9:13], [PROMPT + "abc", "", "Redo from start", PROMPT])
        t.text("1E39")
        t.keys("Enter")
        screen = t.wait_text("Overflow")
        self.assertEqual(screen[12:17],
                         [PROMPT + "1E39", "", "Overflow", "Redo from start", PROMPT])
        t.text("1")
        t.keys("Enter")
        screen = t.wait_text("should have a perfectly running MCMAIL <grin> ;-)")
        # Each shown line ends with a new line, so the last one scrolls the window once more.
        self.assertEqual(screen[14:24], [
            "", " >>>>> WARNING!!! <<<<<",
            "This program doesn't wanna and doesn't can be an 'all-doing' program!",
            "Don't you think that after using it You'll have a perfectly running",
            "MCMAIL! That's because there are *TOO MANY* different things between",
            "Binkley and MCMAIL!",
            "So, after converting BINKLEY.CFG -> MCMAIL1.CFG, you must run MCMSETUP",
            "and control for missing or wrong settings! In about 30 minutes you",
            "should have a perfectly running MCMAIL <grin> ;-)", ""])
        self.assertEqual(screen[24], "")  # the bottom line never scrolls

        t.keys("Up")  # an arrow key ends the wait
        screen = t.wait_text(" Enter:")
        self.assertEqual(screen[0], " Enter:")
        self.assertEqual(screen[2],
                         " \u25a0) Path & Name of Binkley's CFG (e.g.: \\BINK\\BINKLEY.CFG)")
        self.assertEqual(screen[3], " :")  # capture-pane drops trailing blanks
        self.assertEqual(t.cursor(), (4, 4))
        t.text("SRC.CFG")
        t.keys("Enter")
        t.wait_text("McMail's CFG")
        t.text("OUT.CFG")
        t.keys("Enter")
        self.assertEqual(t.ended(), 0)
        screen = t.screen()
        self.assertEqual(screen[3:8], [
            " : SRC.CFG", " \u25a0) Path & Name of McMail's CFG (e.g.: \\MCM\\MCMAIL1.CFG)",
            " : OUT.CFG", "Address 2:332/100", "Baud 19200 ; fast"])
        self.assertEqual(screen[8], "SYSOP Nobody")
        self.assertEqual(t.read("OUT.CFG"), TARGET)
        self.assert_restored(t)

    def test_italian_notice_draws_the_accents_and_ctrl_c_ends_the_wait(self):
        t = self.start()
        self.to_key_wait(t, "0")
        screen = t.wait_text("ATTENZIONE")
        self.assertIn("Non è così perchè sono particolarmente cornuto io, ma è così solo ed",
                      screen)
        self.assertIn("Questo programma non vuole e non può fare in modo che semplicemente", screen)
        t.keys("C-c")
        t.wait_text(" Enter:")

    def test_missing_source_reports_and_waits_for_a_key(self):
        t = self.start()
        self.to_key_wait(t)
        t.wait_text("WARNING")
        t.keys("Space")
        t.wait_text(" Enter:")
        t.text("NOSUCH.CFG")
        t.keys("Enter")
        t.wait_text("McMail's CFG")
        t.text("OUT.CFG")
        t.keys("Enter")
        screen = t.wait_text("Hit any key to return to system")
        row = screen.index("Hit any key to return to system")
        self.assertEqual(screen[row - 3], "")
        self.assertRegex(screen[row - 2],
                         r"^File not found in module VESKAR   at address [0-9A-F]{4}:[0-9A-F]{4}$")
        self.assertEqual(screen[row - 1], "")
        time.sleep(0.3)
        t.keys("x")
        self.assertEqual(t.ended(), 1)
        self.assertFalse(os.path.exists(os.path.join(t.dir, "OUT.CFG")))
        self.assert_restored(t)

    def test_ctrl_c_while_typing_the_second_path_breaks(self):
        t = self.start()
        self.to_key_wait(t)
        t.wait_text("WARNING")
        t.keys("Enter")
        t.wait_text(" Enter:")
        t.text("SRC.CFG")
        t.keys("Enter")
        t.wait_text("McMail's CFG")
        t.text("OUT")
        t.keys("C-c")
        screen = t.wait_text("Hit any key to return to system")
        self.assertIn(" : OUT*Break*", screen)
        self.assertEqual(screen.index(" : OUT*Break*") + 1,
                         screen.index("Hit any key to return to system"))
        time.sleep(0.3)
        t.keys("Enter")
        self.assertEqual(t.ended(), 130)
        self.assert_restored(t)

    def test_sigterm_while_waiting_for_a_key_restores_the_terminal(self):
        t = self.start()
        t.wait_text(PROMPT)
        os.kill(t.pid(), 15)
        self.assertEqual(t.ended(), 128 + 15)
        self.assert_restored(t)

    def test_a_resized_window_during_a_question_harms_nothing(self):
        t = self.start()
        t.wait_text(PROMPT)
        t.text("1")
        t.wait_text(PROMPT + "1")
        # Another program's output wipes the screen; the new size has it drawn again.
        tty = t.tmux("display", "-p", "-t", "app", "#{pane_tty}").strip()
        with open(tty, "wb") as other:
            other.write(b"\x1b[H\x1b[2Jnot the program's")
        t.wait_text("not the program's")
        t.tmux("resize-window", "-t", "app", "-x", "100", "-y", "30")
        time.sleep(0.2)
        t.tmux("resize-window", "-t", "app", "-x", "80", "-y", "25")
        screen = t.wait_for(lambda s: s[9] == PROMPT + "1" and t.cursor() == (10, len(PROMPT) + 2),
                            "the screen after the resize")
        self.assertTrue(screen[0].startswith("VESKAR "), screen[0])
        self.assertEqual(screen[1], "Referring to BINKLEY 2.59b and MCMAIL 1.0g4!")
        t.keys("Enter")
        t.wait_text("WARNING")
        t.keys("Space")
        t.wait_text(" Enter:")
        t.text("SRC.CFG")
        t.tmux("resize-window", "-t", "app", "-x", "60", "-y", "12")
        t.keys("Enter")
        t.text("OUT.CFG")
        t.keys("Enter")
        self.assertEqual(t.ended(), 0)
        self.assertEqual(t.read("OUT.CFG"), TARGET)
        self.assert_restored(t)

    def expect_window(self, small, whole, width, height, left, what, line=None):
        """The small pane comes to show what window() gives of the whole pane's screen. While the
        cursor is hidden the terminal's cursor means nothing: `line` is then the screen's."""
        cursor = (line, 1) if line else whole.cursor()
        rows, at = window(whole.screen(), cursor, width, height, left)
        try:
            small.wait_for(lambda s: s == rows and (line or small.cursor() == at), what)
        except AssertionError as failure:
            raise AssertionError("%s\nwanted at %s:\n%s" % (failure, at, "\n".join(rows)))

    def test_a_small_terminal_shows_the_window_at_every_question(self):
        # Each small pane goes through the whole run beside one at 80 by 25, and shows the part
        # of its screen around the cursor at every wait: the cursor's line and the lines above.
        # At 60 columns a long answer takes the window to the right half, where it stays until
        # the cursor leaves it.
        steps = [
            # (what, keys: text typed or a key name, the text the 80 by 25 pane waits for, the
            #  first column the 60-column pane shows, the cursor's line where it is hidden)
            ("the language question", None, PROMPT, 1, None),
            ("a long answer typed", "abcdefghijklmnopqrstuvw", PROMPT + "abcdefghijklmnopqrstuvw",
             21, None),
            ("the question asked again", "Enter", "Redo from start", 21, None),
            ("the notice", "1", None, 1, None),
            ("the notice read", "Enter", "should have a perfectly running MCMAIL <grin> ;-)", 1,
             24),
            ("the path question", "Space", " Enter:", 1, None),
            ("the first path typed", "SRC.CFG", " : SRC.CFG", 1, None),
            ("the second path question", "Enter", "McMail's CFG", 1, None),
            ("the second path typed", "OUT.CFG", " : OUT.CFG", 1, None),
        ]
        for width, height in ((80, 20), (80, 12), (60, 25), (60, 12)):
            with self.subTest(size="%dx%d" % (width, height)):
                whole = self.start()
                small = self.start(width=width, height=height)
                for what, keys, wait, left, line in steps:
                    for t in (whole, small):
                        if keys in ("Enter", "Space"):
                            t.keys(keys)
                        elif keys:
                            t.text(keys)
                    if not wait:
                        continue
                    whole.wait_text(wait)
                    if wait == "Redo from start":
                        whole.wait_until(lambda s: PROMPT in s, "the question again")
                    self.expect_window(small, whole, width, height, left if width < 80 else 1,
                                       what, line)
                for t in (whole, small):
                    t.keys("Enter")
                    self.assertEqual(t.ended(), 0)
                    self.assertEqual(t.read("OUT.CFG"), TARGET)
                    self.assert_restored(t)
                self.expect_window(small, whole, width, height, 1, "the screen left at the end")

    def test_made_small_while_a_question_waits_and_large_again(self):
        t = self.start()
        t.wait_text(PROMPT)
        t.text("1")
        t.wait_text(PROMPT + "1")
        whole = t.screen()
        cursor = t.cursor()
        for width, height in ((80, 21), (80, 20), (80, 12), (60, 25), (60, 12), (80, 25)):
            t.resize(width, height)
            rows, at = window(whole, cursor, width, height)
            t.wait_for(lambda s: s == rows and t.cursor() == at,
                       "the window at %dx%d" % (width, height))
        t.keys("Enter")
        t.wait_text("WARNING")
        t.keys("Space")
        t.resize(80, 12)
        self.assertEqual(t.convert(), 0)
        self.assertEqual(t.read("OUT.CFG"), TARGET)
        self.assert_restored(t)

    def test_function_key_line_stays_through_a_clear_and_goes_at_the_end(self):
        t = self.start()
        t.wait_text(PROMPT)
        t.keys("C-t")
        fields = "".join(str(k).ljust(8) for k in range(1, 11)).rstrip()
        t.wait_for(lambda s: s[24] == fields, "the function-key line")
        t.text("2")
        t.keys("Enter")
        t.keys("Space")
        screen = t.wait_text(" Enter:")
        self.assertEqual(screen[24], fields)  # the cleared screen redraws it
        self.assertEqual(t.convert(), 0)
        self.assertEqual(t.screen()[24], "")

    def test_stop_and_continue_under_a_job_control_shell(self):
        # A stop takes effect only where a shell with job control can continue the job.
        if os.environ.get("VESKAR_MEMCHECK"):
            self.skipTest("valgrind delivers stop signals its own way")
        t = self.start(shell=True)
        t.wait_text(PROMPT)
        t.text("1")
        t.wait_text(PROMPT + "1")
        os.killpg(os.getpgid(t.pid()), signal.SIGTSTP)  # the job: its sh and the program
        t.wait_text("Stopped")
        t.text("fg")
        t.keys("Enter")
        # Continued: the program takes the terminal again and draws its screen anew.
        # The shell's lines are gone once the screen is drawn again.
        screen = t.wait_for(lambda s: s[9] == PROMPT + "1" and not any("Stopped" in r for r in s)
                            and t.cursor() == (10, len(PROMPT) + 2), "the screen drawn again")
        self.assertEqual(screen[1], "Referring to BINKLEY 2.59b and MCMAIL 1.0g4!")
        self.assertEqual(screen[10:24], [""] * 14)
        t.keys("Enter")
        t.wait_text("WARNING")
        t.keys("Space")
        self.assertEqual(t.convert(), 0)
        self.assertEqual(t.read("OUT.CFG"), TARGET)

    def test_a_sequence_too_long_to_be_a_key_is_skipped_up_to_its_end(self):
        # The cap is 32 bytes: ESC [ and forty digits are skipped, a blank among them too, up to
        # the final byte, or up to a control byte, which then acts as the key it is.
        too_long = ["1b", "5b"] + ["31"] * 40
        t = self.start()
        t.wait_text(PROMPT)
        t.keys("-H", *too_long, "20", "35", "7e")
        t.answer("1")
        t.wait_text("WARNING")
        t.keys("Space")
        t.wait_text(" Enter:")
        t.text("NOSUCH")
        t.keys("-H", *too_long, "15")  # Ctrl+U erases what was typed
        t.answer("SRC.CFG")
        t.wait_text("McMail's CFG")
        t.answer("OUT.CFG")
        self.assertEqual(t.ended(), 0)
        self.assertEqual(t.read("OUT.CFG"), TARGET)

    def test_what_the_bytes_typed_into_an_answer_become(self):
        # Each row is typed as an answer to the language question, which takes none of them and
        # asks again; the echo of the answer shows the bytes it holds, each drawn as its glyph.
        # The terminal has no erase character, so its Backspace key (DEL) erases by default.
        home = "1b 5b 48"
        past_the_cap = "1b 5b" + " 31" * 31  # 33 bytes: the cap is 32, the rest is skipped
        rows = [
            # (what, the bytes sent in hex, the echo of the answer)
            ("DEL erases with no erase character set", "6b 6d 7f 70", "kp"),
            ("ESC [ @ is a sequence of no key: dropped, not typed", "71 1b 5b 40 72", "qr"),
            ("a sequence too long for a key is skipped to its end, a tail like Delete too",
             "73 74 " + home + " " + past_the_cap + " 33 7e", "st"),
            ("a DEL inside a sequence cuts it off and erases", "75 76 77 1b 5b 7f 78", "uvx"),
            ("U+25A0 and U+00A0 are FEh and FFh", "79 e2 96 a0 c2 a0 7a", "y\u25a0\u00a0z"),
            ("an overlong three-byte form (of U+00A0) is no character", "6a e0 82 a0 6a", "jj"),
        ]
        t = self.start(modes="erase undef")
        t.wait_text(PROMPT)
        for what, sent, echo in rows:
            with self.subTest(what):
                t.keys("-H", *sent.split())
                t.keys("Enter")
                echoed = [PROMPT + echo, "", "Redo from start", PROMPT]
                t.wait_for(lambda s: any(s[k:k + 4] == echoed for k in range(len(s) - 3)),
                           "the echo %r" % echo)

    def test_sigint_while_typing_is_ctrl_break(self):
        t = self.start()
        t.wait_text(PROMPT)
        t.text("12")
        t.wait_text(PROMPT + "12")
        os.kill(t.pid(), 2)
        screen = t.wait_text("Hit any key to return to system")
        self.assertIn(PROMPT + "12*Break*", screen)
        time.sleep(0.3)
        t.keys("Enter")
        self.assertEqual(t.ended(), 130)


if __name__ == "__main__":
    main(globals(), tools=("tmux",))
