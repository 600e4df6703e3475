"""How a test script is started: the program under test (and, for the whole-program tests, the
examples folder) on its command line, and the exit status 77, which ctest counts as skipped, when
a tool the script needs is missing."""

import os
import shlex
import shutil
import subprocess
import sys
import unittest

SKIPPED = 77


def has_tmux():
    return shutil.which("tmux") is not None


def require(tool):
    """Ends the script as skipped when the tool is not on the PATH."""
    if shutil.which(tool) is None:
        print("SKIP: no %s" % tool)
        sys.exit(SKIPPED)


def command(binary):
    """What starts the program: itself, or, for a program built for another host, the emulator
    that the build names in VESKAR_RUN_WITH (wine for a Windows build) in front of it."""
    return os.environ.get("VESKAR_RUN_WITH", "").split() + [binary]


def command_line(binary):
    """The same as one line for a shell (a tmux pane's)."""
    return " ".join(shlex.quote(part) for part in command(binary))


def emulated():
    """The program runs under an emulator: it is no program of this host's."""
    return bool(os.environ.get("VESKAR_RUN_WITH", "").strip())


def sanitized(binary):
    """The program is built with AddressSanitizer, which reserves more address space than any
    limit on it that a test would set leaves."""
    libraries = subprocess.run(["ldd", binary], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL).stdout
    return b"libasan" in libraries


def windows():
    """The program is built for Windows (and runs under wine); the build says so in
    VESKAR_SYSTEM. Another Linux processor's program under qemu is a Linux program."""
    return os.environ.get("VESKAR_SYSTEM") == "Windows"


def main(module_globals, tools=()):
    """Runs the unittest cases of the script whose globals are given, with its BINARY (and
    EXAMPLES, when a second argument is given) set from the command line. What follows them goes
    to unittest, so that one case can be picked: `-k failure_says`."""
    for tool in tools:
        require(tool)
    paths = [arg for arg in sys.argv[1:3] if not arg.startswith("-")]
    module_globals["BINARY"] = os.path.abspath(paths[0])
    if len(paths) > 1:
        module_globals["EXAMPLES"] = os.path.abspath(paths[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[1 + len(paths):], verbosity=2)


def fail(message):
    """Ends a script that is not a unittest one as failed."""
    print("FAIL:", message)
    raise SystemExit(1)
