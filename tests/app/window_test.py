#!/usr/bin/env python3
"""The desktop window as a player meets it, on a virtual X display with a window manager:
held still while minimised or behind another window and back where it was, F11 and Alt+Enter,
its place kept from one run to the next (and brought onto the screen when the screen has
changed), its icon, and the message box of a start that cannot go on, with a second copy
calling the first one forward.

Needs Xvfb, openbox, xdotool and x11-utils (scripts/deps.sh's TEST_PACKAGES).

Usage: window_test.py --bin PATH/TO/mimicat
"""
import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

BIN = None
SCREEN = (1600, 1200)
WAIT = 30  # seconds a condition may take on a busy machine before it counts as never


def wait_for(what, cond):
    """cond()'s first true value, polled until WAIT has passed; then the test fails naming what."""
    end = time.monotonic() + WAIT
    while True:
        got = cond()
        if got:
            return got
        if time.monotonic() > end:
            raise AssertionError("waited %d s for %s" % (WAIT, what))
        time.sleep(0.05)


def x(*args, check=True):
    return subprocess.run(list(args), capture_output=True, text=True, check=check).stdout


def geometry(win):
    """The window's own area on the screen (its frame left out): x, y, width, height."""
    info = x("xwininfo", "-id", win)
    get = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")


def net_state(win):
    return x("xprop", "-id", win, "_NET_WM_STATE")


def start(data, *args):
    """The game on `data`, its standard error kept in a file of its own."""
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null", ASAN_OPTIONS="detect_leaks=0")
    err = tempfile.TemporaryFile("w+")
    proc = subprocess.Popen([BIN, "--data-dir", data] + list(args), env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=err)
    proc.err = err
    return proc


def stderr_of(proc):
    proc.err.seek(0)
    text = proc.err.read()
    proc.err.close()
    return text


class Game:
    """One run of the game in a window, on its own data folder."""

    def __init__(self, data, *args):
        self.data = data
        self.proc = start(data, *args)
        self.win = wait_for("the game's window on screen with its icon", self._window)

    def _window(self):
        """The game's window once it is made for good: the renderer may make the window again
        as it opens, and the icon is set only after that."""
        if self.proc.poll() is not None:
            raise AssertionError("the game ended before its window showed: " + stderr_of(self.proc))
        for win in x("xdotool", "search", "--pid", str(self.proc.pid), "--name", "^mimicat$", check=False).split():
            if ("IsViewable" in x("xwininfo", "-id", win, check=False)
                    and "Icon (64 x 64)" in x("xprop", "-id", win, "_NET_WM_ICON", check=False)):
                return win
        return None

    def log(self):
        try:
            with open(os.path.join(self.data, "mimicat.log"), encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def logged(self, pattern):
        """The match of `pattern` in the log, once it is there."""
        return wait_for("the log to say " + pattern, lambda: re.search(pattern, self.log()))

    def quit(self):
        """Alt+F4, as a player closes a window: Escape in the house would ask first."""
        x("xdotool", "windowactivate", "--sync", self.win)
        x("xdotool", "key", "alt+F4")
        self.proc.wait(timeout=WAIT)
        return self.proc.returncode


def stored(data):
    with sqlite3.connect(os.path.join(data, "settings.db")) as db:
        return dict(db.execute("SELECT key, value FROM settings WHERE key LIKE 'window%'"))


TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xmessage")


class Display:
    """A virtual X display of SCREEN's size with openbox on it, made this process's DISPLAY."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp",
                                      "-screen", "0", "%dx%dx24" % SCREEN], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            os.environ["DISPLAY"] = ":" + f.readline().strip()
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ.pop("SDL_VIDEODRIVER", None)
        self.wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager",
                 lambda: "window id" in x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))

    def close(self):
        self.wm.terminate()
        self.xvfb.terminate()
        self.wm.wait()
        self.xvfb.wait()


class DesktopWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in TOOLS:
            if not shutil.which(tool):
                raise unittest.SkipTest(tool + " is missing: install scripts/deps.sh's TEST_PACKAGES")
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="mimicat-window-")
        self.data = os.path.join(self.dir, "data")
        self.games = []

    def tearDown(self):
        for g in self.games:
            if g.proc.poll() is None:
                g.proc.kill()
                g.proc.wait()
            if not g.proc.err.closed:
                g.proc.err.close()
        shutil.rmtree(self.dir)

    def game(self, *args):
        g = Game(self.data, *args)
        self.games.append(g)
        return g

    def test_a_window_away_runs_no_frames_and_goes_on_where_it_was(self):
        g = self.game()  # with our icon
        x("xdotool", "windowminimize", g.win)
        away = g.logged(r"The window is away at frame (\d+)").group(1)
        time.sleep(1)  # frames would have run meanwhile (bench/window_idle.py measures its cost)
        x("xdotool", "windowactivate", g.win)
        back = g.logged(r"The window is back at frame (\d+)").group(1)
        self.assertEqual(away, back, "no frame ran while the window was minimised")

        # Another window in front, then the game's again.
        other = subprocess.Popen(["xmessage", "-geometry", "+10+10", "another window"])
        try:
            win = wait_for("the other window", lambda: x("xdotool", "search", "--name", "^xmessage$",
                                                          check=False).split())[0]
            x("xdotool", "windowactivate", win)
            lost = wait_for("a second hold", lambda: re.findall(r"away at frame (\d+)", g.log())[1:])[0]
            x("xdotool", "windowactivate", g.win)
            found = wait_for("a second return", lambda: re.findall(r"back at frame (\d+)", g.log())[1:])[0]
            self.assertEqual(lost, found, "no frame ran while another window was in front")
        finally:
            other.terminate()
            other.wait()
        self.assertEqual(g.quit(), 0)

    def test_f11_and_alt_enter_fill_the_screen_and_full_screen_is_kept(self):
        g = self.game()
        x("xdotool", "key", "--window", g.win, "F11")
        wait_for("full screen", lambda: "FULLSCREEN" in net_state(g.win))
        x("xdotool", "key", "--window", g.win, "alt+Return")
        wait_for("a window again", lambda: "FULLSCREEN" not in net_state(g.win))
        x("xdotool", "key", "--window", g.win, "F11")
        wait_for("full screen", lambda: "FULLSCREEN" in net_state(g.win))
        self.assertEqual(g.quit(), 0)
        self.assertEqual(stored(self.data)["windowFullscreen"], 1)
        g = self.game()
        wait_for("full screen as it was left", lambda: "FULLSCREEN" in net_state(g.win))
        self.assertEqual(geometry(g.win), (0, 0) + SCREEN)
        self.assertEqual(g.quit(), 0)

    def test_a_window_opens_where_it_was_left_on_a_screen_there_is(self):
        g = self.game()
        start = geometry(g.win)
        x("xdotool", "windowmove", g.win, "200", "150")
        x("xdotool", "windowsize", g.win, "420", "700")
        left = wait_for("the window moved and sized",
                        lambda: (lambda gm: gm if gm[:2] != start[:2] and gm[2:] == (420, 700) else None)(geometry(g.win)))
        self.assertEqual(g.quit(), 0)
        kept = stored(self.data)
        self.assertEqual((kept["windowWidth"], kept["windowHeight"]), (420, 700))
        g = self.game()
        self.assertEqual(wait_for("the window where it was",
                                  lambda: (lambda gm: gm if gm == left else None)(geometry(g.win))), left)
        self.assertEqual(g.quit(), 0)

        # Left on a display that is no longer there: it opens on this one, all of it.
        g = self.game("--pref", "windowX=3000", "--pref", "windowY=2500")
        gx, gy, gw, gh = geometry(g.win)
        self.assertTrue(0 <= gx and gx + gw <= SCREEN[0] and 0 <= gy and gy + gh <= SCREEN[1], (gx, gy, gw, gh))
        self.assertEqual((gw, gh), (420, 700))
        self.assertEqual(g.quit(), 0)

    def message_box(self, pid):
        """The message box of the game with this pid, once it shows."""
        games = {int(g.win) for g in self.games}

        def find():
            for line in x("xwininfo", "-root", "-tree").splitlines():
                m = re.match(r'\s*(0x[0-9a-f]+) "mimicat":', line)
                if m and int(m.group(1), 16) not in games:
                    return m.group(1)
            return None
        return wait_for("the message box of %d" % pid, find)

    def test_a_second_copy_calls_the_first_forward_and_says_why_it_cannot_start(self):
        first = self.game()
        x("xdotool", "windowminimize", first.win)
        first.logged("away at frame")
        second = start(self.data)
        box = self.message_box(second.pid)
        first.logged("this window comes forward")
        first.logged("back at frame")
        self.assertNotIn("HIDDEN", net_state(first.win))
        self.assertIsNone(second.poll(), "the second copy waits for its box to be closed")
        x("xdotool", "key", "--window", box, "Return")
        second.wait(timeout=WAIT)
        self.assertEqual(second.returncode, 1)
        self.assertIn("in use by another copy", stderr_of(second))
        self.assertEqual(first.quit(), 0)

    def test_a_data_folder_that_cannot_be_made_says_so_in_a_message_box(self):
        blocker = os.path.join(self.dir, "file")
        open(blocker, "w").close()
        game = start(os.path.join(blocker, "data"))
        box = self.message_box(game.pid)
        x("xdotool", "key", "--window", box, "Return")
        game.wait(timeout=WAIT)
        self.assertEqual(game.returncode, 1)
        self.assertIn("cannot use data directory", stderr_of(game))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    BIN = args.bin
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
