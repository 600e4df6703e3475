"""The numbers that the page and the program must agree on, each written once on either side:

- the longest piece of keys: the key ring (web/keyring.js) hands what is typed over in pieces of
  at most kLongestPiece bytes, each behind a byte that holds its length, and the program reads
  each piece into a buffer of kLongestPiece bytes (src/platform/browser/terminal.hpp); a piece
  longer than the program's buffer would lose keys;
- the screen: the page's widget (web/page.js) is as large as the PC's screen that the program
  draws there (kPcScreen, src/platform/display.hpp).

    python3 page_numbers_test.py SOURCE_DIR
"""

import os
import re
import sys
import unittest

SOURCE = ""


def numbers(path, pattern):
    """The numbers of the one place in the file where the pattern stands."""
    with open(os.path.join(SOURCE, path)) as f:
        found = re.findall(pattern, f.read())
    if len(found) != 1:
        raise AssertionError("%s: %d places of %r" % (path, len(found), pattern))
    return tuple(int(n) for n in (found[0] if isinstance(found[0], tuple) else (found[0],)))


class PageNumbers(unittest.TestCase):
    def test_the_ring_and_the_program_take_pieces_of_one_length(self):
        ring = numbers("web/keyring.js", r"const kLongestPiece = (\d+);")
        program = numbers("src/platform/browser/terminal.hpp",
                          r"constexpr std::size_t kLongestPiece = (\d+);")
        self.assertEqual(ring, program)
        self.assertLessEqual(ring[0], 255, "a piece's length is one byte of the ring")

    def test_the_widget_is_the_size_of_the_pc_screen(self):
        widget = numbers("web/page.js", r"cols: (\d+),\s+rows: (\d+),")
        screen = numbers("src/platform/display.hpp",
                         r"constexpr TerminalSize kPcScreen\{(\d+), (\d+)\};")
        self.assertEqual(widget, screen)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
