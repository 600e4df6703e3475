"""A private tmux server with one pane, for tests that use a program as a person would: keys go
in with send-keys (arriving as the bytes tmux sends for them), the screen, the cursor and the
pane's modes come back through capture-pane and display.

Do not rely on tmux's remain-on-exit, which scrolls the pane: a test keeps the pane alive after
its program ends with "; sleep", and writes the exit status to a file."""

import os
import subprocess
import time


def quote(path):
    return "'" + path.replace("'", "'\\''") + "'"


class Pane:
    _count = 0

    def __init__(self, name, *command, width=80, height=25, deadline=10.0):
        """command is one shell command line, or a program and its arguments."""
        Pane._count += 1
        self.deadline = deadline
        self.height = height
        server = "veskar-%s-%d-%d" % (name, os.getpid(), Pane._count)
        self.base = ["tmux", "-u", "-L", server, "-f", "/dev/null"]
        env = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm-256color")
        self.run("new-session", "-d", "-s", "app", "-x", str(width), "-y", str(height), *command,
                 env=env)
        self.run("set-option", "-t", "app", "status", "off")

    def run(self, *args, env=None):
        return subprocess.run(self.base + list(args), check=True, capture_output=True, env=env,
                              timeout=self.deadline).stdout.decode("utf-8", "replace")

    def keys(self, *names):
        self.run("send-keys", "-t", "app", *names)

    def literal(self, text):
        self.run("send-keys", "-t", "app", "-l", text)

    def screen(self):
        """The pane's lines, trailing blanks dropped (capture-pane drops them)."""
        rows = self.run("capture-pane", "-p", "-t", "app").split("\n")
        return (rows + [""] * self.height)[:self.height]

    def state(self, *names):
        formats = " ".join("#{%s}" % name for name in names)
        return dict(zip(names, self.run("display", "-p", "-t", "app", formats).split()))

    def cursor(self):
        """(line, column), counted from 1."""
        state = self.state("cursor_y", "cursor_x")
        return int(state["cursor_y"]) + 1, int(state["cursor_x"]) + 1

    def wait_until(self, predicate, what):
        """Returns the screen once predicate(screen) holds; fails with the screen after the
        deadline."""
        end = time.monotonic() + self.deadline
        while time.monotonic() < end:
            screen = self.screen()
            if predicate(screen):
                return screen
            time.sleep(0.03)
        raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, "\n".join(self.screen())))

    def wait_text(self, text):
        return self.wait_until(lambda s: any(text in row for row in s), repr(text))

    def close(self):
        subprocess.run(self.base + ["kill-server"], capture_output=True, timeout=self.deadline)
