#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1, gzip-compressed where the browser takes it.

Usage: serve.py DIR [--port N] [--quiet]
Prints "serving http://127.0.0.1:PORT/" once it listens (PORT 0 picks a free one), so a script
can read the address from the first line. Only files inside DIR are served: a path that leads
out of it (by "..", a link or anything else) is 404, a NUL byte in it is 400, and a folder is
its index.html or 404, never a listing.
"""
import argparse
import functools
import gzip
import hashlib
import http.server
import os
import sys
import threading
import urllib.parse

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".html": "text/html; charset=utf-8",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    quiet = False
    _cache = {}
    _lock = threading.Lock()

    def log_message(self, fmt, *args):
        if not self.quiet:
            super().log_message(fmt, *args)

    def do_GET(self):
        self._answer(body=True)

    def do_HEAD(self):
        self._answer(body=False)

    def _resolve(self):
        """The real path of the file the request names, or the HTTP error to answer with."""
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if "\0" in urllib.parse.unquote(path):
            return None, 400
        root = os.path.realpath(self.directory)
        try:
            real = os.path.realpath(self.translate_path(path))
            if os.path.isdir(real):
                real = os.path.realpath(os.path.join(real, "index.html"))
            # Checked after every link is followed, so a link inside cannot lead out.
            if os.path.commonpath([root, real]) != root or real == root or not os.path.isfile(real):
                return None, 404
        except (OSError, ValueError):
            return None, 404
        return real, None

    def _answer(self, body):
        real, error = self._resolve()
        if error:
            self.send_error(error)
            return
        try:
            data, gz, etag = self._body(real, "gzip" in self.headers.get("Accept-Encoding", ""))
        except OSError:  # gone or unreadable since it was found
            self.send_error(404)
            return
        # A copy the browser already holds is confirmed, not sent again (the service worker
        # asks for every file once the game runs).
        if etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(real)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        if gz:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("ETag", etag)
        # A rebuilt game must not meet a cached half of the old one.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if body:
            try:
                self.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the browser went away mid-file (a page closed or reloaded): nothing to say

    @classmethod
    def _body(cls, path, gz):
        stat = os.stat(path)
        key = (path, stat.st_mtime_ns, stat.st_size, gz)
        with cls._lock:
            if key in cls._cache:
                return cls._cache[key]
        with open(path, "rb") as f:
            data = f.read()
        # Of the file's bytes, and of the encoding: the two bodies of one file differ.
        etag = '"%s%s"' % (hashlib.sha256(data).hexdigest()[:32], "-gz" if gz else "")
        out = (gzip.compress(data, 9), True, etag) if gz else (data, False, etag)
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
