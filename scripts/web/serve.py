#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1, gzip-compressed where the browser takes it.

Usage: serve.py DIR [--port N] [--quiet]
Prints "serving http://127.0.0.1:PORT/" once it listens (PORT 0 picks a free one), so a script
can read the address from the first line.
"""
import argparse
import functools
import gzip
import http.server
import os
import sys
import threading

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".html": "text/html; charset=utf-8",
    ".data": "application/octet-stream",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    quiet = False
    _cache = {}
    _lock = threading.Lock()

    def log_message(self, fmt, *args):
        if not self.quiet:
            super().log_message(fmt, *args)

    def do_GET(self):
        path = self.translate_path(self.path.split("?", 1)[0])
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        real = os.path.realpath(path)
        root = os.path.realpath(self.directory)
        if not real.startswith(root + os.sep) or not os.path.isfile(real):
            self.send_error(404)
            return
        body = self._body(real, "gzip" in self.headers.get("Accept-Encoding", ""))
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(real)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(body[0])))
        if body[1]:
            self.send_header("Content-Encoding", "gzip")
        # A rebuilt game must not meet a cached half of the old one.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.wfile.write(body[0])

    @classmethod
    def _body(cls, path, gz):
        stat = os.stat(path)
        key = (path, stat.st_mtime_ns, stat.st_size, gz)
        with cls._lock:
            if key in cls._cache:
                return cls._cache[key]
        with open(path, "rb") as f:
            data = f.read()
        out = (gzip.compress(data, 9), True) if gz else (data, False)
        with cls._lock:
            cls._cache[key] = out
        return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dir")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()
    Handler.quiet = a.quiet
    handler = functools.partial(Handler, directory=a.dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
