"""Runs a Windows test program in a console: under wine, a program has a console with its screen
buffers only on a terminal, so it runs in a tmux pane of 80 by 25, with its output in a file, and
with the arguments that follow its name. The exit status is the program's; what it printed
follows."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from runner import command_line, require  # noqa: E402
from scratch_case import Scratch  # noqa: E402
from tmux_pane import Pane, quote  # noqa: E402


def main():
    binary = os.path.abspath(sys.argv[1])
    require("tmux")
    scratch = Scratch("veskar-console-")
    work = scratch.dir
    try:
        program = " ".join([command_line(binary)] + [quote(arg) for arg in sys.argv[2:]])
        script = "cd %s && %s >output 2>&1; echo $? >status" % (quote(work), program)
        pane = Pane("console", "sh", "-c", script + "; sleep 86400", deadline=60.0)
        try:
            status_file = os.path.join(work, "status")
            deadline = time.monotonic() + 120
            while not os.path.exists(status_file) or os.path.getsize(status_file) == 0:
                if time.monotonic() > deadline:
                    print("the program did not end; its console:\n" + "\n".join(pane.screen()))
                    return 1
                time.sleep(0.1)
        finally:
            pane.close()
        with open(os.path.join(work, "output"), errors="replace") as f:
            sys.stdout.write(f.read())
        with open(status_file) as f:
            return int(f.read())
    finally:
        scratch.close()


if __name__ == "__main__":
    sys.exit(main())
