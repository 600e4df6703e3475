"""The site's server script as a user starts it: on a free port it says the page's address and
serves the page with the two headers; on a port that it cannot have it says so in one line that
names the port and --port, and exits with a status that is not 0 (before: a Python traceback).

    python3 serve_test.py SITE
"""

import os
import socket
import subprocess
import sys
import unittest
import urllib.request

SITE = ""


def serve(*args):
    return subprocess.Popen([sys.executable, os.path.join(SITE, "serve.py"), "--quiet", *args],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


class Serve(unittest.TestCase):
    def test_a_free_port_serves_the_page_isolated(self):
        server = serve("--port", "0")
        self.addCleanup(server.communicate, timeout=10)
        self.addCleanup(server.terminate)
        address = server.stdout.readline().strip()
        self.assertRegex(address, r"^http://127\.0\.0\.1:\d+/$")
        with urllib.request.urlopen(address, timeout=10) as page:
            self.assertEqual(page.headers["Cross-Origin-Opener-Policy"], "same-origin")
            self.assertEqual(page.headers["Cross-Origin-Embedder-Policy"], "require-corp")

    def test_a_port_it_cannot_have_is_one_line_that_names_it_and_the_option(self):
        taken = socket.socket()
        self.addCleanup(taken.close)
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        # Each row: the arguments, the address it would listen on, what the line says of the port.
        for args, host, said in ((["--port", str(port)], "127.0.0.1", "is taken"),
                                 (["--port", str(port), "--bind", "192.0.2.1"], "192.0.2.1",
                                  "cannot be used")):
            with self.subTest(args=args):
                server = serve(*args)
                out, err = server.communicate(timeout=20)
                self.assertNotEqual(server.returncode, 0)
                self.assertEqual(out, "")
                self.assertNotIn("Traceback", err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn("port %d on %s %s" % (port, host, said), err)
                self.assertIn("--port", err)


if __name__ == "__main__":
    SITE = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
