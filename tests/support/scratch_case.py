"""A scratch directory of a test's own, removed afterwards, and the test case that has one."""

import os
import shutil
import tempfile
import unittest


class Scratch:
    """A fresh directory; close() removes it with all it holds."""

    def __init__(self, prefix="veskar-"):
        self.dir = tempfile.mkdtemp(prefix=prefix)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        """Writes the bytes to the file, making the directories on its way."""
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class ScratchCase(unittest.TestCase):
    """Each test in a scratch directory of its own: self.dir, and path, write and read in it."""

    prefix = "veskar-"

    def setUp(self):
        self.scratch = Scratch(self.prefix)
        self.addCleanup(self.scratch.close)
        self.dir = self.scratch.dir

    def path(self, *parts):
        return self.scratch.path(*parts)

    def write(self, name, data):
        self.scratch.write(name, data)

    def read(self, name):
        return self.scratch.read(name)
