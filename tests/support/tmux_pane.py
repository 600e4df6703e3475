"""A private tmux server with one pane, for tests that use a program as a person would: keys go
in with send-keys (arriving as the bytes tmux sends for them), the screen, the cursor and the
pane's modes come back through capture-pane and display.

Do not rely on tmux's remain-on-exit, which scrolls the pane: a test keeps the pane alive after
its program ends with "; sleep", and writes the exit status to a file."""

import os
import subprocess
import time

from scratch_case import Scratch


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

    def resize(self, width, height):
        self.run("resize-window", "-t", "app", "-x", str(width), "-y", str(height))
        self.height = height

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
        raise AssertionError("timed out waiting for %s; screen:\n%s"
                             % (what, "\n".join(self.screen())))

    def wait_text(self, text):
        return self.wait_until(lambda s: any(text in row for row in s), repr(text))

    def close(self):
        subprocess.run(self.base + ["kill-server"], capture_output=True, timeout=self.deadline)


class ProgramPane(Pane):
    """A program started in a scratch directory of its own with the files given, behind a shell
    that keeps the pane alive after it ends and notes in the directory its exit status ("status"),
    the terminal's settings it left ("stty"), then "done". `program` is a shell command line;
    `before` runs ahead of it in the same shell. With job_shell an interactive shell with job
    control runs the program as a job of its own."""

    def __init__(self, name, program, files, prefix="veskar-", before="", job_shell=False,
                 deadline=10.0, width=80, height=25):
        self.folder = Scratch(prefix)
        self.dir = self.folder.dir
        for file_name, data in files.items():
            self.folder.write(file_name, data)
        script = ("%sstty sane; cd %s && %s; echo $? > status; stty -a > stty; touch done"
                  % (before, quote(self.dir), program))
        if job_shell:
            super().__init__(name, "env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i",
                             deadline=deadline, width=width, height=height)
            self.literal("sh -c \"%s\"" % script.replace("$?", "\\$?"))
            self.keys("Enter")
        else:
            super().__init__(name, "sh", "-c", script + "; sleep 86400", deadline=deadline,
                             width=width, height=height)

    def answer(self, text, key="Enter"):
        self.literal(text)
        self.keys(key)

    def ended(self, seconds=10):
        """The program's exit status, once it has ended."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.folder.exists("done"):
                return int(self.folder.read("status"))
            time.sleep(0.05)
        raise AssertionError("the program did not end; screen:\n" + "\n".join(self.screen()))

    def stty(self):
        return self.folder.read("stty").decode().split()

    def read(self, name):
        return self.folder.read(name)

    def close(self):
        super().close()
        self.folder.close()
