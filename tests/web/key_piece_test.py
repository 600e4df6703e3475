"""The longest piece of keys, one number on both sides of the page: the key ring (web/keyring.js)
hands what is typed over in pieces of at most kLongestPiece bytes, each behind a byte that holds
its length, and the program reads each piece into a buffer of kLongestPiece bytes
(src/platform/browser/terminal.hpp). A piece longer than the program's buffer would lose keys.

    python3 key_piece_test.py SOURCE_DIR
"""

import os
import re
import sys
import unittest


def longest_piece(path, pattern):
    with open(os.path.join(SOURCE, path)) as f:
        found = re.findall(pattern, f.read())
    if len(found) != 1:
        raise AssertionError("%s: %d definitions of kLongestPiece" % (path, len(found)))
    return int(found[0])


class KeyPiece(unittest.TestCase):
    def test_the_ring_and_the_program_take_pieces_of_one_length(self):
        ring = longest_piece("web/keyring.js", r"const kLongestPiece = (\d+);")
        program = longest_piece("src/platform/browser/terminal.hpp",
                                r"constexpr std::size_t kLongestPiece = (\d+);")
        self.assertEqual(ring, program)
        self.assertLessEqual(ring, 255, "a piece's length is one byte of the ring")


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
