"""A small client of Chromium's DevTools protocol for the browser tests: starts a headless
Chromium on a profile folder, opens one page, and reads its console, screenshots and events."""
import base64
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket  # Debian's python3-websocket


def find_chromium():
    """The browser named by MIMICAT_CHROMIUM, or the first chromium on PATH."""
    named = os.environ.get("MIMICAT_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """A headless Chromium with one page. `profile` keeps its storage between launches."""

    def __init__(self, profile, width, height, extra_flags=(), scale=1, mobile=False):
        self.console = []  # (level, text) in arrival order
        self.errors = []  # uncaught page exceptions
        self._lock = threading.Condition()
        self._next_id = 0
        self._replies = {}
        self._events = []
        exe = find_chromium()
        if not exe:
            raise RuntimeError("no chromium found (set MIMICAT_CHROMIUM)")
        flags = [
            exe, "--headless", f"--user-data-dir={profile}", "--remote-debugging-port=0",
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-quic",
            "--enable-unsafe-swiftshader",
            "--use-angle=swiftshader", "--disable-gpu-vsync", f"--window-size={width},{height}",
        ]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start as root without it
        flags += list(extra_flags)
        if not any(f.startswith("--autoplay-policy=") for f in extra_flags):
            flags.append("--autoplay-policy=no-user-gesture-required")
        flags.append("about:blank")
        self._log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(flags, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        port = self._read_port()
        page = None
        # Limits here and below only stop a browser that hangs; a loaded machine starts it slowly.
        deadline = time.time() + 90
        while page is None and time.time() < deadline:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
            page = pages[0] if pages else None
            if page is None:
                time.sleep(0.1)
        if page is None:
            raise RuntimeError("chromium opened no page")
        self.port = port
        self.tab_of = None  # the browser whose process this tab shares (None: its own)
        self._connect(page, width, height, scale, mobile)

    def _connect(self, page, width, height, scale, mobile):
        self.target = page["id"]
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60, suppress_origin=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  width=width, height=height, deviceScaleFactor=scale, mobile=mobile)
        if mobile:  # a phone: touch events, no mouse
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def open_tab(self, url, width, height, scale=1, mobile=False):
        """A second page of this browser (same profile) showing `url`, with the same methods."""
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/new?about:blank", method="PUT")
        with urllib.request.urlopen(req) as r:
            page = json.load(r)
        tab = object.__new__(Browser)
        tab.console, tab.errors = [], []
        tab._lock = threading.Condition()
        tab._next_id, tab._replies, tab._events = 0, {}, []
        tab.proc, tab.port, tab.tab_of = self.proc, self.port, self
        tab._connect(page, width, height, scale, mobile)
        tab.navigate(url)
        return tab

    def activate(self):
        """Brings this tab to the front (the others become hidden)."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/activate/{self.target}") as r:
            r.read()

    def _read_port(self):
        deadline = time.time() + 90
        seen = b""
        while time.time() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                break
            seen += line
            m = re.search(rb"DevTools listening on ws://[^:]+:(\d+)/", line)
            if m:
                # Keep draining its messages so the browser never blocks on a full pipe.
                threading.Thread(target=self._drain, daemon=True).start()
                return int(m.group(1))
        raise RuntimeError("chromium did not start: " + seen.decode(errors="replace")[-2000:])

    def _drain(self):
        for line in self.proc.stderr:
            self._log.write(line)

    def _read(self):
        while True:
            try:
                msg = json.loads(self.ws.recv())
            except Exception:  # the connection closed with the browser
                with self._lock:
                    self._lock.notify_all()
                return
            with self._lock:
                if "id" in msg:
                    self._replies[msg["id"]] = msg
                else:
                    self._event(msg)
                self._lock.notify_all()

    def _event(self, msg):
        method, params = msg.get("method"), msg.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.errors.append(d.get("exception", {}).get("description") or d.get("text"))
        self._events.append(msg)

    def call(self, method, timeout=60, **params):
        with self._lock:
            self._next_id += 1
            mid = self._next_id
        self.ws.send(json.dumps({"id": mid, "method": method, "params": params}))
        deadline = time.time() + timeout
        with self._lock:
            while mid not in self._replies:
                left = deadline - time.time()
                if left <= 0:
                    raise TimeoutError(method)
                self._lock.wait(left)
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def before_load(self, source):
        """Runs `source` in every page this browser loads, before the page's own scripts."""
        self.call("Page.addScriptToEvaluateOnNewDocument", source=source)

    def navigate(self, url):
        self.console.clear()
        self.call("Page.navigate", url=url)

    def wait_console(self, pattern, timeout=60):
        """The first console text matching `pattern` (a regex), waiting for it to arrive."""
        rx = re.compile(pattern)
        deadline = time.time() + timeout
        with self._lock:
            while True:
                for _, text in self.console:
                    m = rx.search(text)
                    if m:
                        return m
                left = deadline - time.time()
                if left <= 0 or self.proc.poll() is not None:
                    raise TimeoutError(f"no console line matching {pattern!r}; the console had:\n" +
                                       "\n".join(t for _, t in self.console[-40:]))
                self._lock.wait(min(left, 0.5))

    def screenshot(self):
        """The page as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def click(self, x, y, between=lambda: None):
        """A left click at (x, y); `between` runs after the press, before the release (a wait
        for the page to take the press)."""
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
        between()
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)

    def key(self, name, code, between=lambda: None):
        """A key pressed and released (`name` as the page sees it, `code` its Windows key code)."""
        self.call("Input.dispatchKeyEvent", type="rawKeyDown", key=name, code=name, windowsVirtualKeyCode=code)
        between()
        self.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=name, windowsVirtualKeyCode=code)

    def tap(self, x, y, between=lambda: None):
        """A finger's touch at (x, y), `between` running while it is down."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        between()
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def close_page(self):
        """Closes this page alone; the browser and its other tabs go on."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/close/{self.target}") as r:
            r.read()
        try:
            self.ws.close()
        except Exception:
            pass

    def close(self):
        if self.tab_of is not None:  # a tab: only its page goes
            self.close_page()
            return
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.stderr.close()
        self._log.close()
