"""A whole-program test case with a scratch directory of its own, removed afterwards."""

import os
import shutil
import tempfile
import unittest


class ScratchCase(unittest.TestCase):
    prefix = "veskar-"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()
