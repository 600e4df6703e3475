#!/usr/bin/env python3
"""Serves the veskar page from this machine, with the two headers that make the page
cross-origin isolated (Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy): the program
waits for keys in shared memory, which a browser gives only to such a page.

    python3 serve.py [--port 8080] [--bind 127.0.0.1] [folder]

The folder is the site (the one this script lies in, by default). It prints the page's address
once it listens; port 0 takes any free one.
"""
import argparse
import errno
import functools
import http.server
import os
import sys


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".wasm": "application/wasm",
        ".css": "text/css",
        ".html": "text/html; charset=utf-8",
        ".md": "text/plain; charset=utf-8",  # the samples' explanation, read as it is
    }

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description="Serve the veskar page with COOP and COEP.")
    parser.add_argument("folder", nargs="?", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1",
                        help="the address to listen on (only this machine, by default)")
    parser.add_argument("--quiet", action="store_true", help="log no requests")
    args = parser.parse_args()

    handler = functools.partial(IsolatedHandler, directory=args.folder)
    try:
        server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    except OSError as error:
        # One line that says what to do, not a traceback: a port is taken most often by a
        # server started before, or by another program.
        said = "is taken" if error.errno == errno.EADDRINUSE else "cannot be used (%s)" % (
            error.strerror or error)
        print("serve.py: port %d on %s %s; name another with --port, for example --port %d"
              % (args.port, args.bind, said, args.port + 1 if 0 < args.port < 65535 else 8081),
              file=sys.stderr)
        return 1
    with server:
        server.quiet = args.quiet
        host, port = server.server_address[:2]
        print(f"http://{host}:{port}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
