"""The Windows build in a Windows console: veskar.exe under wine in tmux at 80 by 25, keys sent,
the screen read back. Wine's console hands the keys to the program as console key events and
passes the program's terminal sequences on to the pane. Two of its keys differ from a Windows
console's: Home and End come as vk 0 when tmux sends them as ESC [ 1 ~ and ESC [ 4 ~ (so they are
sent as ESC [ H and ESC [ F here), and Ctrl+C comes as a control event, never as a key."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command_line, main  # noqa: E402
from sample_run import MAP, SOURCE, TARGET  # noqa: E402
from tmux_pane import ProgramPane  # noqa: E402

BINARY = ""
EXAMPLES = ""

PROMPT = "Select Language (0 = Italian, 1 = English):"
HOME = ("-H", "1b", "5b", "48")
END = ("-H", "1b", "5b", "46")


class Console(ProgramPane):
    """veskar.exe in a fresh directory, behind a shell that keeps the pane alive after it ends
    and notes its exit status and the terminal's settings."""

    def __init__(self):
        # The terminal's Ctrl+C reaches the whole job as an interrupt signal, which wine turns
        # into the console's Ctrl+C; the shell that notes the status lives through it. Wine starts
        # slowly the first time in a fresh prefix.
        super().__init__("windows", command_line(BINARY), {"veskar.dat": MAP, "SRC.CFG": SOURCE},
                         prefix="veskar-con-", before="trap : INT; ", deadline=60.0)

    def to_paths(self, language="1", notice="WARNING"):
        self.wait_text(PROMPT)
        self.answer(language)
        self.wait_text(notice)
        self.keys("Space")
        self.wait_text(" Enter:")

    def ended(self, seconds=30):
        return super().ended(seconds)


class WindowsConsoleRun(unittest.TestCase):
    def start(self):
        c = Console()
        self.addCleanup(c.close)
        return c

    def assert_restored(self, c):
        """The console's modes back, and with them the terminal's: no raw mode, the cursor
        shown, no scroll region, lines wrapping again."""
        settings = c.stty()
        for flag in ("icanon", "echo", "isig"):
            self.assertIn(flag, settings)
        state = c.state("cursor_flag", "scroll_region_upper", "scroll_region_lower", "wrap_flag")
        self.assertEqual(state, {"cursor_flag": "1", "scroll_region_upper": "0",
                                 "scroll_region_lower": "24", "wrap_flag": "1"})

    def test_banner_dialogue_conversion_and_restore(self):
        c = self.start()
        screen = c.wait_text(PROMPT)
        self.assertEqual(screen[1], "Referring to BINKLEY 2.59b and MCMAIL 1.0g4!")
        self.assertEqual(screen[7], "Read the docs!!!")
        self.assertEqual(screen[9], PROMPT)
        self.assertEqual(c.cursor(), (10, len(PROMPT) + 1))
        c.answer("abc")
        c.wait_text("Redo from start")
        c.answer("1")
        c.wait_text("should have a perfectly running MCMAIL <grin> ;-)")
        self.assertEqual(c.screen()[24], "")  # the bottom line never scrolls
        c.keys("Up")  # an arrow ends the wait for a key
        screen = c.wait_text(" Enter:")
        self.assertEqual(screen[2],
                         " \u25a0) Path & Name of Binkley's CFG (e.g.: \\BINK\\BINKLEY.CFG)")
        self.assertEqual(c.cursor(), (4, 4))
        c.answer("SRC.CFG")
        c.wait_text("McMail's CFG")
        c.answer("OUT.CFG")
        self.assertEqual(c.ended(), 0)
        screen = c.screen()
        self.assertEqual(screen[3:9], [
            " : SRC.CFG", " \u25a0) Path & Name of McMail's CFG (e.g.: \\MCM\\MCMAIL1.CFG)",
            " : OUT.CFG", "Address 2:332/100", "Baud 19200 ; fast", "SYSOP Nobody"])
        self.assertEqual(c.read("OUT.CFG"), TARGET)
        self.assert_restored(c)

    def test_the_answer_editor_keys(self):
        c = self.start()
        # The Italian notice shows its accents through the console.
        c.wait_text(PROMPT)
        c.answer("0")
        screen = c.wait_text("ATTENZIONE")
        self.assertIn("Questo programma non vuole e non può fare in modo che semplicemente", screen)
        c.keys("Space")
        c.wait_text(" Enter:")
        # Esc erases; Home, Del, End, Backspace, Left, Ins and a character mend "xSRC.CFGy" into
        # the source's name.
        c.literal("junk")
        c.keys("Escape")
        c.literal("xSRC.CFyG")
        c.keys(*HOME)
        c.keys("DC")
        c.keys(*END)
        c.keys("BSpace", "Left")
        c.keys("IC")
        c.literal("G")
        c.keys("Right", "BSpace", "Enter")
        c.wait_text("McMail's CFG")
        self.assertIn(" : SRC.CFG", c.screen())
        c.answer("OUT.CFG")
        self.assertEqual(c.ended(), 0)
        self.assertEqual(c.read("OUT.CFG"), TARGET)

    def test_missing_source_reports_and_waits_for_a_key(self):
        c = self.start()
        c.to_paths()
        c.answer("NOSUCH.CFG")
        c.wait_text("McMail's CFG")
        c.answer("OUT.CFG")
        screen = c.wait_text("Hit any key to return to system")
        row = screen.index("Hit any key to return to system")
        self.assertRegex(screen[row - 2],
                         r"^File not found in module VESKAR   at address [0-9A-F]{4}:[0-9A-F]{4}$")
        time.sleep(0.3)
        c.literal("x")
        self.assertEqual(c.ended(), 1)
        self.assertFalse(os.path.exists(os.path.join(c.dir, "OUT.CFG")))
        self.assert_restored(c)

    def test_ctrl_c_while_typing_breaks(self):
        c = self.start()
        c.to_paths()
        c.literal("SRC")
        c.keys("C-c")
        screen = c.wait_text("*Break*")
        self.assertIn(" : SRC*Break*", screen)
        c.wait_text("Hit any key to return to system")
        time.sleep(0.3)
        c.literal("x")
        self.assertEqual(c.ended(), 130)
        self.assert_restored(c)


if __name__ == "__main__":
    main(globals(), tools=("tmux",))
