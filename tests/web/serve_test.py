#!/usr/bin/env python3
"""The browser build's web server: GET and HEAD answer alike, only files inside the served
folder are served (links that lead out and NUL bytes are refused), and folders are never listed.

Usage: serve_test.py (run by ctest; needs only Python 3)."""
import gzip
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "web", "serve.py")


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        top = cls.tmp.name
        outside = os.path.join(top, "outside")
        os.makedirs(outside)
        with open(os.path.join(outside, "secret.txt"), "w") as f:
            f.write("not for the web\n")
        app = os.path.join(top, "app")
        for folder in ("listed", "menu"):
            os.makedirs(os.path.join(app, folder))
        files = {"index.html": "<!doctype html>page\n", "mimicat.js": "var x = 1;\n" * 50,
                 "listed/a.txt": "a\n", "menu/index.html": "menu\n"}
        for name, text in files.items():
            with open(os.path.join(app, name), "w") as f:
                f.write(text)
        os.symlink(os.path.join(outside, "secret.txt"), os.path.join(app, "secret.txt"))
        os.symlink(outside, os.path.join(app, "away"))
        os.symlink(os.path.join(app, "mimicat.js"), os.path.join(app, "same.js"))
        cls.server = subprocess.Popen([sys.executable, SERVE, app, "--port", "0", "--quiet"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline().split()
        if len(line) != 2 or line[0] != "serving":
            cls.server.kill()
            raise RuntimeError("the server did not start: " + cls.server.stderr.read())
        cls.port = int(line[1].rstrip("/").rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=10)
        cls.server.stdout.close()
        cls.server.stderr.close()
        cls.tmp.cleanup()

    def request(self, method, path, compressed=False, etag=None):
        """(status, headers, body) for one request of `path` as sent, byte for byte (a client
        library would refuse some of these paths)."""
        ask = f"If-None-Match: {etag}\r\n" if etag else ""
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
            s.sendall((f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n{ask}"
                       f"Accept-Encoding: {'gzip' if compressed else 'identity'}\r\nConnection: close\r\n\r\n").encode("latin-1"))
            r = http.client.HTTPResponse(s, method=method)
            r.begin()
            return r.status, dict(r.getheaders()), r.read()

    def test_get_and_head_answer_alike(self):
        cases = [
            ("/", 200), ("/index.html?seed=3", 200), ("/mimicat.js#x", 200), ("/same.js", 200),
            ("/menu", 200), ("/menu/", 200),
            # Out of the folder, by a link to a file or a folder, or by "..", plain or encoded.
            ("/secret.txt", 404), ("/away/secret.txt", 404), ("/away/", 404),
            ("/../outside/secret.txt", 404), ("/%2e%2e/outside/secret.txt", 404), ("//etc/passwd", 404),
            ("/missing.js", 404),
            # A folder without its own page is not listed.
            ("/listed/", 404), ("/listed", 404),
            ("/%00", 400), ("/index.html%00.js", 400), ("/menu/\0", 400),
        ]
        for path, status in cases:
            for compressed in (False, True):
                with self.subTest(path=path, compressed=compressed):
                    got, headers, body = self.request("GET", path, compressed)
                    self.assertEqual(got, status)
                    head, head_headers, head_body = self.request("HEAD", path, compressed)
                    self.assertEqual(head, status)
                    self.assertEqual(head_body, b"")
                    if status == 200:
                        self.assertEqual(head_headers["Content-Length"], str(len(body)))
                        self.assertEqual(head_headers.get("Content-Encoding"), headers.get("Content-Encoding"))
                    self.assertNotIn(b"not for the web", body)
                    self.assertNotIn(b"a.txt", body)

    def test_what_is_served_is_the_file(self):
        _, headers, body = self.request("GET", "/mimicat.js", compressed=True)
        self.assertEqual(headers.get("Content-Encoding"), "gzip")
        self.assertEqual(gzip.decompress(body), b"var x = 1;\n" * 50)
        self.assertEqual(headers["Content-Type"], "text/javascript")
        _, _, page = self.request("GET", "/menu")
        self.assertEqual(page, b"menu\n")
        _, _, plain = self.request("GET", "/listed/a.txt")
        self.assertEqual(plain, b"a\n")
        # The server is still up after the requests it refused.
        self.assertIsNone(self.server.poll())

    def test_a_copy_the_browser_holds_is_confirmed_not_sent(self):
        for compressed in (False, True):
            with self.subTest(compressed=compressed):
                _, headers, body = self.request("GET", "/mimicat.js", compressed)
                etag = headers["ETag"]
                status, again, empty = self.request("GET", "/mimicat.js", compressed, etag=etag)
                self.assertEqual((status, empty, again["ETag"]), (304, b"", etag))
                # Another file's tag, or a stale one, gets the whole file.
                status, _, whole = self.request("GET", "/index.html", compressed, etag=etag)
                self.assertEqual(status, 200)
                self.assertTrue(whole)
        _, plain, _ = self.request("GET", "/mimicat.js")
        _, packed, _ = self.request("GET", "/mimicat.js", compressed=True)
        self.assertNotEqual(plain["ETag"], packed["ETag"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
