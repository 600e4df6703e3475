"""The program with its standard input and output through pipes: answers are written when its
prompts come, and what it shows is read as it goes."""

import os
import subprocess
import time

from runner import command


class Prompted:
    def __init__(self, binary, cwd, stdin=subprocess.PIPE, preexec_fn=None):
        """stdin may be an open file instead: the answers then come from it."""
        self.proc = subprocess.Popen(command(binary), cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                                     preexec_fn=preexec_fn)
        self.seen = b""

    def wait_for(self, text, count=1, seconds=10):
        deadline = time.time() + seconds
        os.set_blocking(self.proc.stdout.fileno(), False)
        while self.seen.count(text) < count:
            if time.time() > deadline:
                raise AssertionError("no %r in %r" % (text, self.seen[-300:]))
            chunk = self.proc.stdout.read()
            if chunk:
                self.seen += chunk
            else:
                time.sleep(0.02)

    def answer(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def finish(self):
        """Closes the answers and waits for the end; the exit status."""
        os.set_blocking(self.proc.stdout.fileno(), True)
        out, _ = self.proc.communicate(timeout=30)
        self.seen += out or b""
        return self.proc.returncode
