"""The README and the man page held to the program: every example that they show as a shell
session ("$ " and a command, the lines it prints below it) is run as a user would type it, in a
scratch directory laid out as the text says, and what it prints is compared with what the text
shows. The usage of --help is compared with the man page's synopsis, and every failure report's
address that the texts show must stand in a session that is run. So a change of the program's
words, a failure report's address included, shows here as a text to mend.

A session is a code block (the README's, indented) or a no-fill block of the man page (.nf) whose
first line begins with "$ ". A man page line indented two places more than the block goes on
the line before it, with a blank between: the man page breaks long lines so that they fit the
terminal.
"""

import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from runner import command, main, windows  # noqa: E402
from scratch_case import ScratchCase  # noqa: E402

BINARY = ""
EXAMPLES = ""
# Where the texts show the user to be, and where the package puts the samples.
SHOWN_DIRECTORY = "/home/sysop/convert"
SHOWN_DATA_DIR = "/usr/share"
ADDRESS = re.compile(r"at address [0-9A-F]{4}:[0-9A-F]{4}")


def sample(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def with_kinds(kinds):
    """The sample map with the kind line of the entries named changed: {"port": b"0"}."""
    fields = sample("veskar.dat").split(b"\r\n")
    for k in range(0, len(fields) - 2, 3):
        if fields[k + 1] in kinds:
            fields[k] = kinds[fields[k + 1]]
    return b"\r\n".join(fields)


def sample_with(old, new, name="BINKLEY.CFG"):
    data = sample(name)
    assert old in data, old
    return data.replace(old, new)


def mixed_line_ends():
    """The 2.59b sample as an editor that saved a few lines with LF alone leaves it."""
    lines = sample("BINKLEY.CFG").split(b"\r\n")
    return b"".join(line + (b"\n" if 10 <= k <= 12 else b"\r\n")
                    for k, line in enumerate(lines[:-1]))


DIR = object()  # a directory to make


def samples():
    return {name: sample(name) for name in ("veskar.dat", "BINKLEY.CFG", "BINKXE.CFG")}


# Each row: the session's commands, as the texts show them, one after the other; what the
# scratch directory holds before (the bundled samples by default; None: no such file; DIR: a
# directory; "~/..." lies in the home directory); the commands whose printed lines the texts show
# only in part; and what the files hold after, where the texts say it. Made when the tests run,
# from the examples folder given.
def rows():
    expected = sample("MCMAIL1.CFG.expected")
    answers = "printf '1\\r BINKLEY.CFG\\rMCMAIL1.CFG\\r' | veskar > screen.txt"
    return [
        # The first conversion, as the README's quick start has it.
        (("veskar --check BINKLEY.CFG", "veskar BINKLEY.CFG MCMAIL1.CFG",
          "veskar --explain BINKLEY.CFG | grep ': left:' | head -n 2"), {}, (),
         {"MCMAIL1.CFG": expected}),
        # --check on a map and a source with faults, and --explain on the sample.
        (("veskar --check BINKLEY.CFG",),
         {"veskar.dat": with_kinds({b"myphone": b"1 ", b"port": b"0"}),
          "BINKLEY.CFG": sample_with(b"Port 1 ; COM1", b"Port %PORT%")}, (), {}),
        (("veskar --explain BINKLEY.CFG",), {}, ("veskar --explain BINKLEY.CFG",), {}),
        (("veskar --check NODE.CFG",),
         {"NODE.CFG": b"PickUpAll\r\nUnattended\r\nVersion7 C:\\NL\r\n"}, (), {}),
        # The conversion without the dialogue, and with --unmatched.
        (("veskar BINKLEY.CFG MCMAIL1.CFG", "head -n 3 MCMAIL1.CFG"), {}, (),
         {"MCMAIL1.CFG": expected}),
        (("veskar --unmatched LEFT.CFG BINKLEY.CFG MCMAIL1.CFG", "head -n 3 LEFT.CFG"), {}, (),
         {}),
        (("VESKAR_DRIVE_C=~/dosbox/c veskar /BINK/BINKLEY.CFG /MCM/MCMAIL1.CFG",
          "ls ~/dosbox/c/MCM"),
         {"BINKLEY.CFG": None, "~/dosbox/c/BINK/BINKLEY.CFG": sample("BINKLEY.CFG"),
          "~/dosbox/c/MCM": DIR}, (),
         {"~/dosbox/c/MCM/MCMAIL1.CFG": expected}),
        # The dialogue with its answers from a file.
        ((answers, "head -n 1 screen.txt", "wc -l < MCMAIL1.CFG"), {}, (),
         {"MCMAIL1.CFG": expected}),
        # Failures: the report on standard output, the line on standard error.
        ((answers, "tail -n 1 screen.txt"), {"veskar.dat": None}, (), {}),
        (("veskar BINKLEY.CFG MCMAIL1.CFG",),
         {"veskar.dat": with_kinds({b"port": b"0"}),
          "BINKLEY.CFG": sample_with(b"Port 1 ; COM1", b"Port %PORT%"),
          "MCMAIL1.CFG": expected}, (),
         {"MCMAIL1.CFG": expected}),
        (("veskar BINKLEY.CFG MCM/MCMAIL1.CFG",), {}, (), {}),
        (("veskar binkley-old.cfg MCMAIL1.CFG",), {"binkley-old.cfg": sample("BINKLEY.CFG")}, (),
         {}),
        (("printf '1\\r BINKLEY.CFG\\r' | veskar > screen.txt",), {}, (), {}),
        # Line ends: the one fix, and the check before and after it.
        (("veskar --check BINKLEY.CFG", "sed -i -z 's/\\r\\?\\n\\|\\r/\\r\\n/g' BINKLEY.CFG",
          "veskar --check BINKLEY.CFG"), {"BINKLEY.CFG": mixed_line_ends()}, (),
         {"BINKLEY.CFG": sample("BINKLEY.CFG")}),
        # The usage, the version, and a command line that is refused.
        (("veskar --help | head -n 5",), {}, (), {}),
        (("veskar --version",), {}, (), {}),
        (("veskar BINKLEY.CFG",), {}, (), {}),
    ]


def unescaped_roff(line):
    for escape, text in (("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\(ga", "`"),
                         ("\\&", ""), ("\\e", "\\")):
        line = line.replace(escape, text)
    return line


def readme_blocks(text):
    """The README's indented code blocks, their indentation taken off."""
    blocks, block, before = [], None, ""
    for line in text.split("\n"):
        if line.startswith("    ") and (block is not None or not before.strip()):
            block = block if block is not None else []
            block.append(line[4:])
            continue
        if block is not None and not line.strip():
            block.append("")
            continue
        if block is not None:
            blocks.append(block)
        block, before = None, line
    if block is not None:
        blocks.append(block)
    return [block[:len(block) - next(k for k, line in enumerate(reversed(block)) if line)]
            for block in blocks if any(block)]


def man_blocks(text):
    """The man page's no-fill blocks, unescaped, their indentation taken off and the lines that
    go on joined to the line they go on."""
    blocks, block = [], None
    for line in text.split("\n"):
        if line == ".nf":
            block = []
        elif line == ".fi":
            blocks.append(block)
            block = None
        elif block is not None:
            line = unescaped_roff(line)
            if re.match(r"      \S", line) and block:
                block[-1] += " " + line.strip()
            else:
                block.append(line[4:] if line.startswith("    ") else line)
    return blocks


def sessions(blocks):
    """Each session: its commands and the lines that each prints. A blank line before a command
    begins another session in the same block."""
    found = []
    for block in blocks:
        if not block[0].startswith("$ "):
            continue
        steps = []
        for k, line in enumerate(block):
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif not line and k + 1 < len(block) and block[k + 1].startswith("$ "):
                found.append(steps)
                steps = []
            else:
                steps[-1][1].append(line)
        found.append(steps)
    return found


def source_text(name):
    with open(os.path.join(os.path.dirname(EXAMPLES), name), encoding="utf-8") as f:
        return f.read()


def documents():
    readme = source_text("README.md")
    man = source_text(os.path.join("doc", "veskar.1"))
    return {"README.md": (readme, sessions(readme_blocks(readme))),
            "doc/veskar.1": (man, sessions(man_blocks(man)))}


class Documents(ScratchCase):
    prefix = "veskar-documents-"

    def lay_out(self, files):
        home = self.path("home")
        for name, data in {**samples(), **files}.items():
            path = os.path.join(home, name[2:]) if name.startswith("~/") else self.path(name)
            if data is DIR:
                os.makedirs(path)
            elif data is not None:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
        # "veskar" on the PATH is the program under test, run the way this build runs it.
        tools = self.path("bin")
        os.mkdir(tools)
        with open(os.path.join(tools, "veskar"), "w") as f:
            f.write("#!/bin/sh\nexec %s \"$@\"\n" % " ".join(map(shlex.quote, command(BINARY))))
        os.chmod(os.path.join(tools, "veskar"), 0o755)
        env = dict(os.environ, HOME=home, PATH=tools + os.pathsep + os.environ["PATH"])
        env.pop("VESKAR_DRIVE_C", None)
        return env

    def printed(self, step, env):
        """What the command prints on the terminal, standard output and error as they come, as
        the text shows it: no CR, the scratch directory where the user is, the package's data
        folder for this build's."""
        done = subprocess.run(["sh", "-c", step], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        text = done.stdout.decode("latin-1").replace("\r", "")
        text = text.replace(os.path.realpath(self.dir), SHOWN_DIRECTORY)
        data_dir = os.environ.get("VESKAR_DATA_DIR", "/usr/local/share")
        text = text.replace(data_dir + "/veskar/", SHOWN_DATA_DIR + "/veskar/")
        return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n") if text else []

    def assert_shown(self, shown, printed, excerpt, where):
        if not excerpt:
            self.assertEqual(shown, printed, where)
            return
        rest = iter(printed)
        for line in shown:
            self.assertTrue(any(line == other for other in rest), (where, line, printed))

    def test_every_session_shown_prints_what_the_text_shows(self):
        table = rows()
        by_commands = {row[0]: row for row in table}
        run = set()
        for document, (_, found) in documents().items():
            for steps in found:
                commands = tuple(step for step, _ in steps)
                with self.subTest(document=document, session=commands[0]):
                    self.assertIn(commands, by_commands, "a session with no row in rows()")
                    _, files, excerpts, after = by_commands[commands]
                    run.add(commands)
                    self.setUp()
                    env = self.lay_out(files)
                    for step, shown in steps:
                        self.assert_shown(shown, self.printed(step, env), step in excerpts,
                                          "%s: %s" % (document, step))
                    for name, data in after.items():
                        path = (os.path.join(self.path("home"), name[2:]) if name.startswith("~/")
                                else self.path(name))
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), data, name)
        self.assertEqual([row[0] for row in table if row[0] not in run], [],
                         "rows that no text shows")

    def test_every_address_shown_is_one_a_session_prints(self):
        for document, (text, found) in documents().items():
            printed = "\n".join(line for steps in found for _, shown in steps for line in shown)
            with self.subTest(document):
                self.assertEqual(sorted(set(ADDRESS.findall(text))),
                                 sorted(set(ADDRESS.findall(printed))))

    def test_the_synopsis_is_the_usage_of_help(self):
        done = subprocess.run(command(BINARY) + ["--help"], stdout=subprocess.PIPE, timeout=30)
        usage = []
        for line in done.stdout.decode().split("\n"):
            if not line.strip():
                break
            usage.append(line.replace("Usage:", "").strip().lower())
        man = source_text(os.path.join("doc", "veskar.1"))
        synopsis = man.split(".SH SYNOPSIS\n", 1)[1].split("\n.SH ", 1)[0]
        lines = [""]
        for request in synopsis.split("\n"):
            if request == ".br":
                lines.append("")
                continue
            macro, _, args = request.partition(" ")
            words = [word.strip('"') for word in re.findall(r'"[^"]*"|\S+', args)]
            joined = "".join(words) if macro in (".BR", ".RB", ".IR", ".RI", ".BI", ".IB") \
                else " ".join(words)
            lines[-1] = (lines[-1] + " " + unescaped_roff(joined)).strip()
        self.assertEqual([line.lower() for line in lines], usage)


if __name__ == "__main__":
    if windows():
        print("SKIP: the texts show the Linux program's sessions")
        sys.exit(77)
    main(globals())
