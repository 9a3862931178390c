#!/usr/bin/env python3
"""The browser build in headless Chromium: the page loads from a server this test starts,
Main1's first frames match the desktop's headless picture, the right arrow changes the room
(by mouse and by touch), two fingers run and jump at once and a thumb slides from pad to pad, every
shipped scene runs without an error line, stored settings survive a second launch on the same
profile and a link cannot change them, the language is the browser's or the link's, a bad link says why on the page, sound waits for the first gesture, a
refused microphone is no microphone, the cat repeats what Chromium's fake microphone says and
keeps it as a download, a WAV heard frame by frame gives the desktop's repeats, and a burst of
loud sounds leaves the page's limiter under -1 dBFS. As a phone app: Chromium finds it
installable, a reload without the network plays, a new build is taken whole or not at all, a
hidden page runs no frames, plays no sound and has stored, a second tab waits for the first, a
death buzzes, and a phone turned round lays the game out again.

Nothing here waits on the clock for the game: the page counts its frames (Module.mimicatFrames),
the tests wait on frames, console lines and files, and end a run with Module.mimicatEndRun();
time limits only stop a test that hangs.

Usage: browser_test.py --web build/web/app --native build/ci/app/mimicat
(run by ./test.sh when MIMICAT_WEB=1; needs chromium and python3-websocket)."""
import argparse
import base64
import io
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import png  # noqa: E402

WIDTH, HEIGHT = 540, 960
DT = "0.016666666666666666"
# WebGL filters and antialiases sprites and text edges unlike the desktop's software renderer,
# so outlines fall a pixel apart: averaged over 6x6 blocks the worst seen is 44 (on the cat),
# while a picture without its text has blocks 160 apart and another room most pixels.
PIXEL_THRESHOLD = 48  # a pixel differs when a channel is further apart than this (of 255)
MAX_DIFFERING_SHARE = 0.03
BLOCK = 6
MAX_BLOCK_DIFFERENCE = 64

ARGS = None
SERVER = None
URL = None


class Server:
    """serve.py on a folder: the build for every test, or a copy a test changes or cuts off."""

    def __init__(self, folder):
        serve = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "web", "serve.py")
        self.proc = subprocess.Popen([sys.executable, serve, folder, "--port", "0", "--quiet"],
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().split()
        if len(line) != 2 or line[0] != "serving":
            self.stop()
            raise RuntimeError("the web server did not start")
        self.url = line[1]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        self.proc.stdout.close()


def setUpModule():
    global SERVER, URL
    SERVER = Server(ARGS.web)
    URL = SERVER.url


def tearDownModule():
    if SERVER:
        SERVER.stop()


def native(data_dir, *args):
    subprocess.run([ARGS.native, "--headless", "--data-dir", data_dir, *args], check=True,
                   stdout=subprocess.DEVNULL)


def js_value(v):
    """`v` as JavaScript source: bytes become a Uint8Array, anything else JSON."""
    if isinstance(v, bytes):
        return f"Uint8Array.from(atob({json.dumps(base64.b64encode(v).decode())}), function (c) {{ return c.charCodeAt(0); }})"
    return json.dumps(v)


class Page:
    """One launch of the browser on `profile` showing the game with the query `query`; `args` are
    flags handed to the game the way no link can, before the page loads."""

    def __init__(self, profile, query, width=WIDTH, height=HEIGHT, scale=1, mobile=False, flags=(),
                 args=(), files=None, downloads=None):
        self.browser = cdp.Browser(profile, width, height, flags, scale=scale, mobile=mobile)
        if downloads:  # the page's downloads land in this folder
            self.browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
        if args:
            self.browser.before_load(f"window.mimicatFlags = {json.dumps(list(args))};")
        if files:  # written into the game's file system before it starts
            entries = ", ".join(f"{json.dumps(k)}: {js_value(v)}" for k, v in files.items())
            self.browser.before_load(f"window.mimicatFiles = {{{entries}}};")
        self.browser.navigate(URL + "?" + query)

    def __enter__(self):
        return self.browser

    def __exit__(self, *exc):
        self.browser.close()


def run_ended(browser, timeout=90):
    m = browser.wait_console(r"run ended with code (\d+) after (\d+) frames; median frame work ([\d.]+) ms",
                             timeout)
    return int(m.group(1)), int(m.group(2)), float(m.group(3))


def wait_for(browser, expression, timeout=90):
    deadline = time.time() + timeout
    while not browser.evaluate(f"(function () {{ try {{ return !!({expression}); }} catch (e) {{ return false; }} }})()"):
        if time.time() > deadline:
            raise TimeoutError(f"the page never had {expression}")
        time.sleep(0.05)


def frames_run(browser):
    return browser.evaluate("(window.Module && Module.mimicatFrames) || 0")


def wait_frames(browser, n):
    """Until `n` more frames than now have run: the first of them polled whatever input was
    dispatched before this call."""
    target = frames_run(browser) + n
    wait_for(browser, f"Module.mimicatFrames >= {target}")
    return target


def end_run(browser):
    """Ends a run that has no --frames after its current frame; the run's code."""
    browser.evaluate("Module.mimicatEndRun()")
    return run_ended(browser)[0]


def read_file(browser, path):
    return browser.evaluate(f"new TextDecoder().decode(Module.FS.readFile({json.dumps(path)}))")


def wait_for_file(path, timeout=60):
    """The bytes of `path` once it exists (Chromium names a download only when it is complete)."""
    deadline = time.time() + timeout
    while not os.path.exists(path):
        if time.time() > deadline:
            raise TimeoutError(f"{path} never arrived")
        time.sleep(0.1)
    with open(path, "rb") as f:
        return f.read()


class WithTempFolder(unittest.TestCase):
    """A test with a folder of its own for profiles, downloads and copies, gone after it."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)


class BrowserTest(WithTempFolder):
    def test_first_frames_match_the_desktop_picture(self):
        frames = 3
        with Page(self.path("profile"), f"frames={frames}&seed=1&dt={DT}") as b:
            code, ran, median = run_ended(b)
            # The loader has faded out, and two display frames on the last picture drawn is the
            # one on the screen.
            wait_for(b, "getComputedStyle(document.getElementById('loader')).opacity === '0'")
            b.evaluate("new Promise(function (done) { requestAnimationFrame(function () { requestAnimationFrame(done); }); })")
            shot = b.screenshot()
            self.assertEqual(b.errors, [])
        self.assertEqual((code, ran), (0, frames))
        os.makedirs(self.path("data"))
        native(self.path("data"), "--frames", str(frames), "--seed", "1", "--dt", DT,
               "--size", f"{WIDTH}x{HEIGHT}", "--screenshot", self.path("native.png"))
        with open(self.path("native.png"), "rb") as f:
            desktop = f.read()
        share, mean = png.compare(shot, desktop, PIXEL_THRESHOLD)
        block = png.worst_block(shot, desktop, BLOCK)
        if ARGS.keep:
            with open(os.path.join(ARGS.keep, "browser_main1.png"), "wb") as f:
                f.write(shot)
        print(f"\n  browser vs desktop: {share:.2%} of pixels differ, mean difference {mean:.2f}, "
              f"worst {BLOCK}x{BLOCK} block {block:.1f}", file=sys.stderr)
        self.assertLessEqual(share, MAX_DIFFERING_SHARE)
        self.assertLessEqual(block, MAX_BLOCK_DIFFERENCE)

    def test_the_right_arrow_changes_the_room(self):
        # Where the arrow is, from the desktop's own dump, as shares of the 9:16 picture.
        os.makedirs(self.path("data"))
        native(self.path("data"), "--frames", "1", "--dump", self.path("start.json"))
        with open(self.path("start.json")) as f:
            objects = {o["path"]: o for o in json.load(f)["objects"]}
        self.assertTrue(objects["Rooms/TalkRoom"]["activeSelf"])
        sx, sy = objects["HUD/ArrowRight"]["screen"]
        sx, sy = sx / WIDTH, sy / HEIGHT
        # A mouse on a desktop-shaped page; a finger on a phone's, taller than the picture, at
        # three device pixels to the page's one.
        for how, width, height, scale in (("click", WIDTH, HEIGHT, 1), ("tap", 390, 844, 3)):
            with self.subTest(how=how):
                pw, ph = min(width, height * 9 / 16), min(height, width * 16 / 9)
                x, y = (width - pw) / 2 + sx * pw, (height - ph) / 2 + sy * ph
                with Page(self.path("profile-" + how), "seed=1", width, height, scale, how == "tap",
                          args=["--dump", "/tmp/end.json"]) as b:
                    wait_frames(b, 5)
                    # Pressed and released in frames of their own, as a hand would.
                    getattr(b, how)(x, y, between=lambda: wait_frames(b, 1))
                    wait_frames(b, 30)
                    code = end_run(b)
                    end = {o["path"]: o for o in json.loads(read_file(b, "/tmp/end.json"))["objects"]}
                    self.assertEqual(b.errors, [])
                self.assertEqual(code, 0)
                self.assertFalse(end["Rooms/TalkRoom"]["activeSelf"])
                self.assertTrue(end["Rooms/PlayRoom"]["activeSelf"])

    def test_two_fingers_run_and_jump_at_once_and_a_thumb_slides_over_the_pads(self):
        # A phone's page at three device pixels to one; the pads as shares of the 9:16 picture.
        width, height = 390, 844
        pw, ph = min(width, height * 9 / 16), min(height, width * 16 / 9)

        def at(sx, sy):
            return {"x": (width - pw) / 2 + sx * pw, "y": (height - ph) / 2 + sy * ph}

        right, jump = at(222 / 540, 864 / 960), at(444 / 540, 860 / 960)

        def touch(b, kind, *points):
            # DevTools takes the points down after the event and works out which changed: a
            # finger missing from a touchMove has lifted.
            b.call("Input.dispatchTouchEvent", type=kind, touchPoints=[dict(p, id=i) for i, p in points])

        def cat(b):
            b.evaluate("Module.mimicatEndRun()")
            run_ended(b)
            dump = json.loads(read_file(b, "/tmp/end.json"))
            objects = {o["path"]: o["components"] for o in dump["objects"]}
            return objects["Player"]["Hoplark.Horizontal.Player"], objects["HUD/Controls/Right"]["PointerEvents"]

        for how in ("two fingers", "a slide"):
            with self.subTest(how=how):
                with Page(self.path("profile-" + how), "scene=Game_Horizontal&seed=1", width, height, 3, True,
                          args=["--dump", "/tmp/end.json"]) as b:
                    wait_frames(b, 30)
                    touch(b, "touchStart", (1, right))
                    wait_frames(b, 10)
                    if how == "two fingers":
                        touch(b, "touchStart", (1, right), (2, jump))
                        wait_frames(b, 1)
                        touch(b, "touchMove", (1, right))  # the second finger lifts
                    else:
                        touch(b, "touchMove", (1, jump))
                    wait_frames(b, 2)
                    player, pad = cat(b)
                    self.assertEqual(b.errors, [])
                self.assertTrue(player["canDoubleJump"], "it jumped")
                self.assertEqual(pad["held"], how == "two fingers", "the first finger holds the run pad until it slides off")

    def test_settings_survive_a_second_launch(self):
        profile = self.path("profile")
        with Page(profile, "frames=5", args=["--pref", "money=777"]) as b:
            self.assertEqual(run_ended(b)[0], 0)
            wait_for(b, "Module.mimicatPersisted()")  # the copy to IndexedDB runs after the run
        with Page(profile, "frames=5", args=["--dump", "/tmp/second.json"]) as b:
            self.assertEqual(run_ended(b)[0], 0)
            settings = json.loads(read_file(b, "/tmp/second.json"))["settings"]
        self.assertEqual(settings.get("money"), 777)
        # A fresh profile starts with nothing stored.
        with Page(self.path("other"), "frames=5", args=["--dump", "/tmp/third.json"]) as b:
            run_ended(b)
            self.assertNotIn("money", json.loads(read_file(b, "/tmp/third.json"))["settings"])

    def test_a_link_chooses_what_is_shown_never_what_is_stored(self):
        profile = self.path("profile")
        with Page(profile, "frames=5", args=["--pref", "money=777"]) as b:
            self.assertEqual(run_ended(b)[0], 0)
            wait_for(b, "Module.mimicatPersisted()")
        # A shared link that would give the player no coins, a fresh data folder, and files
        # written over the stored ones; what a link may choose still counts.
        link = ("scene=Bounce&seed=4&frames=7&dt=0.02&pref=money%3D0&data-dir=%2Ftmp%2Ffresh"
                "&dump=%2Fdata%2Fsettings.db&input=%2Fdata%2Fsettings.db&pref=food0%3D9&verbose")
        with Page(profile, link, args=["--dump", "/tmp/end.json"]) as b:
            code, ran, _ = run_ended(b)
            wait_for(b, "Module.mimicatPersisted()")
            dump = json.loads(read_file(b, "/tmp/end.json"))
            ignored = [t for _, t in b.console if "ignored from the address" in t]
            self.assertEqual(b.errors, [])
        self.assertEqual((code, ran), (0, 7))
        self.assertEqual(dump["scene"], "Bounce")
        self.assertAlmostEqual(dump["time"], 7 * 0.02, places=4)
        self.assertEqual(len(ignored), 1, ignored)
        self.assertIn("pref, data-dir, dump, input, verbose", ignored[0])
        self.assertEqual(dump["settings"].get("money"), 777)
        self.assertNotIn("food0", dump["settings"])
        with Page(profile, "frames=1", args=["--dump", "/tmp/after.json"]) as b:
            run_ended(b)
            self.assertEqual(json.loads(read_file(b, "/tmp/after.json"))["settings"].get("money"), 777)


    def test_the_language_is_the_browsers_or_the_links(self):
        # The browser's languages, best first: the first the game speaks is spoken.
        flags = ["--accept-lang=it,ja-JP,en"]
        with Page(self.path("profile"), "frames=3", flags=flags, args=["--dump", "/tmp/ja.json"]) as b:
            self.assertEqual(run_ended(b)[0], 0)
            dump = json.loads(read_file(b, "/tmp/ja.json"))
        self.assertEqual((dump["preferences"]["language"], dump["preferences"]["languageFrom"]), ("ja", "system"))
        title = next(o for o in dump["objects"] if o["path"] == "TalkRoomUI/Title")
        self.assertEqual(title["components"]["Text"]["shown"], "リビング")
        # ?lang= chooses one for this visit and stores nothing; the desktop's window controls
        # are not on the page.
        with Page(self.path("profile"), "frames=3&lang=de", flags=flags, args=["--dump", "/tmp/de.json"]) as b:
            self.assertEqual(run_ended(b)[0], 0)
            dump = json.loads(read_file(b, "/tmp/de.json"))
            self.assertEqual(b.errors, [])
        self.assertEqual((dump["preferences"]["language"], dump["preferences"]["languageFrom"]), ("de", "asked"))
        self.assertNotIn("language", dump["settings"])
        quit_button = next(o for o in dump["objects"] if o["path"] == "Settings/Panel/Card/Quit")
        self.assertFalse(quit_button["activeSelf"])

    def test_a_bad_link_says_why_on_the_page(self):
        for i, (query, why) in enumerate([("frames=abc", "bad value 'abc' for --frames"),
                                          ("scene=Nowhere&seed=2", "no scene 'Nowhere'")]):
            with self.subTest(query=query):
                with Page(self.path(f"profile-{i}"), query) as b:
                    wait_for(b, "document.getElementById('status').className === 'error'")
                    text = b.evaluate("document.getElementById('status').textContent")
                    self.assertEqual(b.errors, [])
                self.assertIn("The game could not start: ", text)
                self.assertIn(why, text)


class BrowserScenesTest(unittest.TestCase):
    def test_every_shipped_scene_runs_cleanly(self):
        scenes_dir = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scenes")
        scenes = sorted(f[:-5] for f in os.listdir(scenes_dir) if f.endswith(".json"))
        self.assertTrue(scenes)
        # A key, a press and a held direction, so menus move on and runs begin; a microphone
        # that hears a tone, so the talking room has one.
        script = "30 key D down\n40 down 270 600\n41 up 270 600\n200 key Space down\n201 key Space up\n"
        with tempfile.TemporaryDirectory() as tmp:
            for scene in scenes:
                with self.subTest(scene=scene):
                    with Page(os.path.join(tmp, scene), f"scene={scene}&frames=240&seed=1&dt={DT}",
                              args=["--input", "/tmp/in.txt"], files={"/tmp/in.txt": script},
                              flags=["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"]) as b:
                        code, ran, _ = run_ended(b)
                        errors = [t for kind, t in b.console if kind == "error"]
                        self.assertEqual(b.errors, [])
                    self.assertEqual((code, ran), (0, 240))
                    self.assertEqual(errors, [])


class BrowserSoundTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_sound_starts_on_the_first_gesture(self):
        # As a browser that keeps sound off until the person does something.
        with Page(os.path.join(self.tmp.name, "p"), "seed=1",
                  flags=["--autoplay-policy=document-user-activation-required"]) as b:
            wait_for(b, "Module.mimicatSoundState() !== 'none'")
            wait_frames(b, 5)
            self.assertEqual(b.evaluate("Module.mimicatSoundState()"), "suspended")
            b.click(WIDTH / 2, HEIGHT * 0.4)  # the wall: nothing there to press
            wait_for(b, "Module.mimicatSoundState() === 'running'", timeout=10)
            self.assertEqual(b.errors, [])

    def test_a_refused_microphone_is_no_microphone(self):
        # The talking room listens at once; the browser asks, and the answer is no. Two seconds
        # of frames after the answer, it has not asked again.
        with Page(os.path.join(self.tmp.name, "p"), "seed=1",
                  flags=["--use-fake-device-for-media-stream", "--deny-permission-prompts"]) as b:
            b.wait_console("Microphone:", timeout=90)
            wait_frames(b, 120)
            code = end_run(b)
            lines = [t for _, t in b.console if "Microphone:" in t]
            self.assertEqual(b.errors, [])
        self.assertEqual(code, 0)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("refused", lines[0])

    def test_a_burst_of_loud_sounds_stays_under_the_ceiling(self):
        # Twelve full-scale tones at once into the mix every source of the game feeds, recorded
        # before and after the page's limiter for a second.
        with Page(os.path.join(self.tmp.name, "p"), "seed=1") as b:
            wait_for(b, "Module.mimicatSoundOut && Module.mimicatSoundState() === 'running'")
            peaks = b.evaluate("""new Promise(function (done) {
              var ctx = AL.currentCtx, ac = ctx.audioCtx, limited = Module.mimicatSoundOut;
              var took = {mix: [], out: []};
              function tap(node, into) {
                var rec = ac.createScriptProcessor(4096, 2, 2);
                rec.onaudioprocess = function (e) {
                  for (var c = 0; c < 2; c++) into.push(Array.from(e.inputBuffer.getChannelData(c)));
                };
                node.connect(rec);
                rec.connect(ac.destination);  // a processor runs only while it leads somewhere
                return rec;
              }
              var taps = [tap(ctx.gain, took.mix), tap(limited, took.out)];
              var t = ac.currentTime + 0.1;
              for (var i = 0; i < 12; i++) {
                var o = ac.createOscillator();
                o.type = i % 2 ? 'square' : 'sawtooth';
                o.frequency.value = 220 + 97 * i;
                o.connect(ctx.gain);
                o.start(t + i * 0.01);
                o.stop(t + 0.6);
              }
              setTimeout(function () {
                taps.forEach(function (r) { r.disconnect(); });
                function peak(blocks) {
                  var p = 0;
                  blocks.forEach(function (b) { b.forEach(function (x) { p = Math.max(p, Math.abs(x)); }); });
                  return p;
                }
                done({mix: peak(took.mix), out: peak(took.out), blocks: took.out.length});
              }, 1200);
            })""")
            self.assertEqual(b.errors, [])
        ceiling = 10 ** (-1 / 20)
        self.assertGreater(peaks["blocks"], 0)
        self.assertGreater(peaks["mix"], 2, "the burst is far over full scale before the limiter")
        self.assertLessEqual(peaks["out"], ceiling * 1.0001)
        self.assertGreater(peaks["out"], ceiling * 0.8, "the limiter turns it down, not off")


def kept_for_offline(browser):
    """Waits until the service worker has kept this build and is active."""
    wait_for(browser, "navigator.serviceWorker.getRegistration().then(function (r) { return !!(r && r.active); })")
    return browser.evaluate("caches.keys()")


class BrowserAppTest(WithTempFolder):
    """The page as a phone app: installable, playable offline, a new build taken whole, paused
    while hidden, one tab at a time."""

    def test_chromium_finds_it_installable(self):
        with Page(self.path("profile"), "seed=1", 390, 844, 3, True) as b:
            kept_for_offline(b)
            errors = b.call("Page.getInstallabilityErrors")["installabilityErrors"]
            manifest = b.call("Page.getAppManifest")
            self.assertEqual(b.errors, [])
        self.assertEqual(errors, [])
        self.assertEqual(manifest.get("errors"), [])
        self.assertIn('"display": "standalone"', manifest["data"])

    def test_a_reload_without_the_network_plays(self):
        shutil.copytree(ARGS.web, self.path("app"))
        server = Server(self.path("app"))
        self.addCleanup(server.stop)
        b = cdp.Browser(self.path("profile"), WIDTH, HEIGHT)
        self.addCleanup(b.close)
        b.navigate(server.url + "?seed=1")
        wait_frames(b, 5)
        kept_for_offline(b)
        server.stop()  # the network is gone
        b.navigate(server.url + "?frames=30&seed=1")
        code, ran, _ = run_ended(b)
        self.assertEqual((code, ran), (0, 30))
        self.assertTrue(b.evaluate("!!navigator.serviceWorker.controller"))
        self.assertEqual(b.errors, [])

    def test_a_new_build_is_taken_whole_and_only_whole(self):
        app = self.path("app")
        shutil.copytree(ARGS.web, app)
        stage = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "web")
        sys.path.insert(0, stage)
        import stage_pwa  # noqa: E402
        web = os.path.join(os.path.dirname(__file__), "..", "..", "web")
        page = os.path.join(app, "index.html")
        with open(page, encoding="utf-8") as f:
            old = f.read()
        new = old.replace("<title>mimicat</title>", "<title>mimicat</title><meta name=\"build\" content=\"two\">")
        self.assertNotEqual(new, old)
        server = Server(app)
        self.addCleanup(server.stop)
        b = cdp.Browser(self.path("profile"), WIDTH, HEIGHT)
        self.addCleanup(b.close)
        marker = "(document.querySelector('meta[name=build]') || {content: 'one'}).content"

        def load():
            b.navigate(server.url + "?seed=1")
            wait_frames(b, 3)
            return b.evaluate(marker)

        self.assertEqual(load(), "one")
        (first,) = kept_for_offline(b)
        # Half a deploy: the worker of the new build, the page of the old one. It is refused
        # and the old build plays on.
        with open(page, "w", encoding="utf-8") as f:
            f.write(new)
        stage_pwa.stage(web, app)
        with open(page, "w", encoding="utf-8") as f:
            f.write(old)
        for _ in range(2):
            self.assertEqual(load(), "one")
            wait_for(b, "navigator.serviceWorker.getRegistration().then(function (r) { return !r.installing; })")
        self.assertEqual(b.evaluate("caches.keys()"), [first])
        # The whole new build: kept while the old plays, and taken at the next start.
        with open(page, "w", encoding="utf-8") as f:
            f.write(new)
        self.assertEqual(load(), "one")
        b.wait_console("a new version is ready")
        b.navigate(server.url + "?seed=1")
        wait_for(b, marker + " === 'two'")
        wait_frames(b, 3)
        wait_for(b, "caches.keys().then(function (k) { return k.length === 1; })")
        (second,) = b.evaluate("caches.keys()")
        self.assertNotEqual(second, first)
        self.assertEqual(b.errors, [])

    def test_a_hidden_page_stops_its_frames_and_sound_and_stores(self):
        # Coins paid at frame 20; the page is then hidden by a second tab in front of it.
        script = "20 call GameController StoreController.rewardedMoney\n"
        profile = self.path("profile")
        b = cdp.Browser(profile, WIDTH, HEIGHT)
        self.addCleanup(b.close)
        b.before_load('window.mimicatFlags = ["--input", "/tmp/in.txt"]; window.mimicatFiles = ' +
                      json.dumps({"/tmp/in.txt": script}) + ";")
        b.navigate(URL + "?seed=1")
        wait_frames(b, 30)
        wait_for(b, "Module.mimicatSoundState() === 'running'")
        other = b.open_tab("about:blank", WIDTH, HEIGHT)
        other.activate()
        b.wait_console("paused while hidden")
        self.assertEqual(b.evaluate("document.visibilityState"), "hidden")
        wait_for(b, "Module.mimicatPersisted()")
        stopped = frames_run(b)
        sound = b.evaluate("Module.mimicatSoundState()")
        time.sleep(1)  # a second of the browser's time: no frame runs in it
        self.assertEqual(frames_run(b), stopped)
        self.assertEqual(sound, "suspended")
        b.activate()
        b.wait_console("going on")
        wait_frames(b, 5)
        wait_for(b, "Module.mimicatSoundState() === 'running'")
        self.assertEqual(b.errors, [])
        # What was stored when it hid survives the browser's end.
        b.proc.kill()
        b.proc.wait()
        with Page(profile, "frames=3", args=["--dump", "/tmp/end.json"]) as again:
            run_ended(again)
            settings = json.loads(read_file(again, "/tmp/end.json"))["settings"]
        self.assertEqual(settings.get("money"), 100)

    def test_a_death_buzzes_once_the_player_has_touched_the_page(self):
        # Two deadly bites: one before any touch (a browser refuses a buzz then), one after.
        script = "2 call GameController StoreController.DropFood 6\n400 call GameController StoreController.DropFood 5\n"
        b = cdp.Browser(self.path("profile"), WIDTH, HEIGHT)
        self.addCleanup(b.close)
        b.before_load("window.buzzes = []; navigator.vibrate = function (p) { window.buzzes.push(p); return true; };")
        b.before_load('window.mimicatFlags = ["--input", "/tmp/in.txt", "--pref", "food5=1", "--pref", "food6=1"];'
                      " window.mimicatFiles = " + json.dumps({"/tmp/in.txt": script}) + ";")
        b.navigate(URL + "?seed=1")
        wait_frames(b, 10)
        self.assertEqual(b.evaluate("window.buzzes"), [])
        b.click(WIDTH / 2, HEIGHT * 0.4)
        wait_for(b, "Module.mimicatFrames > 400")
        self.assertEqual(b.evaluate("window.buzzes"), [[60, 40, 90]])
        self.assertEqual(b.errors, [])

    def test_a_phone_turned_round_lays_the_game_out_again(self):
        # Landscape first, as a phone held sideways at load, then upright: the picture is
        # composed for the new shape (its arrows at the new edges), and the banner stays inside
        # the picture, clear of the meters, in both.
        b = cdp.Browser(self.path("profile"), 844, 390, scale=3, mobile=True)
        self.addCleanup(b.close)
        b.before_load('window.mimicatFlags = ["--dump", "/tmp/end.json"];')
        b.navigate(URL + "?seed=1")
        wait_frames(b, 5)
        b.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True)
        wait_frames(b, 30)
        self.assertEqual(end_run(b), 0)
        dump = json.loads(read_file(b, "/tmp/end.json"))
        self.assertEqual(b.errors, [])
        objects = {o["path"]: o for o in dump["objects"]}
        w, h = 390 * 3, 844 * 3
        x, y = objects["HUD/ArrowRight"]["screen"]
        self.assertGreater(x, w * 0.75)
        self.assertLess(x, w)
        self.assertGreater(y, h * 0.75)

    def test_escape_in_the_house_ends_nothing_and_asks_nothing(self):
        # On the desktop it asks "Quit?"; a page has nothing to go back to. The right arrow
        # first, to see the page's keys reach the game.
        with Page(self.path("profile"), "seed=1", args=["--dump", "/tmp/end.json"]) as b:
            wait_frames(b, 5)
            b.key("ArrowRight", 39, between=lambda: wait_frames(b, 1))
            b.key("Escape", 27, between=lambda: wait_frames(b, 1))
            wait_frames(b, 30)
            ended = [t for _, t in b.console if "run ended" in t]
            self.assertEqual(end_run(b), 0)
            end = {o["path"]: o for o in json.loads(read_file(b, "/tmp/end.json"))["objects"]}
            self.assertEqual(b.errors, [])
        self.assertEqual(ended, [])
        self.assertTrue(end["Rooms/PlayRoom"]["activeSelf"])
        self.assertFalse(end["BackKey"]["components"]["QuitDialog"]["asking"])
        self.assertFalse(end["QuitDialog"]["activeSelf"])

    def test_a_second_tab_waits_for_the_first(self):
        with Page(self.path("profile"), "seed=1") as first:
            wait_frames(first, 5)
            second = first.open_tab(URL + "?seed=1", WIDTH, HEIGHT)
            second.wait_console("open in another tab")
            wait_for(second, "document.getElementById('status').className === 'elsewhere'")
            text = second.evaluate("document.getElementById('status').textContent")
            self.assertFalse(second.evaluate("!!(window.Module && Module.mimicatFrames)"))
            first.close_page()
            wait_frames(second, 5)
            self.assertEqual(second.errors, [])
        self.assertIn("already open in another tab", text)


def samples(wav):
    """The 16-bit mono samples of a WAV, and its rate."""
    with wave.open(io.BytesIO(wav)) as w:
        assert (w.getnchannels(), w.getsampwidth()) == (1, 2), "a kept repeat is 16-bit mono"
        n = w.getnframes()
        return list(struct.unpack("<%dh" % n, w.readframes(n))), w.getframerate()


class BrowserVoiceTest(unittest.TestCase):
    # Both builds do the same float arithmetic in the same order (no fused multiply-adds on
    # either), so where the repeat begins and ends is the same to the sample. Only the maths
    # libraries may differ, by a unit in the last place of a sine, a power or a tanh, and that
    # moves a 16-bit sample by one step at most (seen so far: not at all).
    MAX_STEP = 1
    MAX_NOISE_DB = -40  # the whole difference against the whole repeat

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        said, cls.speech = os.path.join(cls.tmp.name, "said.wav"), os.path.join(cls.tmp.name, "speech.wav")
        subprocess.run(["espeak-ng", "-w", said, "hello little kitty, what a lovely day"], check=True)
        # Quiet first, so the talking room is ready before the voice begins, and after.
        subprocess.run(["sox", said, cls.speech, "pad", "1.5", "3"], check=True)

    @staticmethod
    def script(voice, key="S"):
        """S (or V, for the video) keeps the repeat once it is over (a press before that does
        nothing). The repeat plays on the browser's clock, so the key is pressed every tenth frame."""
        return (f"2 call SpeechRepeater AdvancedSpeechRepeater.SetVoiceType {voice}\n" +
                "".join(f"{f} key {key} down\n{f + 1} key {key} up\n" for f in range(300, 20000, 10)))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def keep_repeat(self, name, voice, query="seed=1", args=(), files=None, flags=(), video=False):
        """The browser hears the speech in `voice` until S (V with `video`) has kept the cat's
        repeat: the downloaded WAV (WebM) and the microphone's warnings and errors."""
        downloads = os.path.join(self.tmp.name, name)
        os.makedirs(downloads)
        files = dict(files or {}, **{"/tmp/script.txt": self.script(voice, "V" if video else "S")})
        ext = "webm" if video else "wav"
        kept_line = r"RepeatVideoSaver: kept the video as " if video else r"RepeatSaver: kept the repeat as "
        with Page(os.path.join(self.tmp.name, name + "-profile"), query,
                  args=["--verbose", "--input", "/tmp/script.txt", *args], files=files, downloads=downloads,
                  flags=flags) as b:
            kept = b.wait_console(kept_line + r"(repeat-\S+\." + ext + ")", timeout=180).group(1)
            wav = wait_for_file(os.path.join(downloads, kept))
            mic_lines = [t for _, t in b.console if "Microphone" in t and t.startswith(("warning:", "error:"))]
            self.assertEqual(b.errors, [])
            self.assertEqual([t for kind, t in b.console if kind == "error"], [])
        self.assertRegex(kept, r"^repeat-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\." + ext + "$")
        return wav, mic_lines

    def test_the_cat_repeats_what_the_fake_microphone_hears_and_keeps_it(self):
        # The real capture path, in real time: a repeat happens and is kept.
        wav, mic_lines = self.keep_repeat("cat", 0, flags=[
            "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
            f"--use-file-for-fake-audio-capture={self.speech}%noloop"])
        self.assertEqual(mic_lines, [])
        self.assertEqual((wav[:4], wav[8:12]), (b"RIFF", b"WAVE"))
        self.assertGreater(len(samples(wav)[0]), 0)

    def test_a_kept_video_is_a_webm_with_the_picture_and_the_sound(self):
        # The page's own recorder, on the canvas and the game's sound, in real time.
        webm, _ = self.keep_repeat("video", 0, video=True, flags=[
            "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
            f"--use-file-for-fake-audio-capture={self.speech}%noloop"])
        self.assertEqual(webm[:4], b"\x1a\x45\xdf\xa3")  # an EBML file, as WebM is
        path = os.path.join(self.tmp.name, "kept.webm")
        with open(path, "wb") as f:
            f.write(webm)
        probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-of", "json", "-show_entries",
                                           "stream=codec_type,codec_name:format=format_name", path],
                                          check=True, capture_output=True, text=True).stdout)
        streams = {s["codec_type"]: s["codec_name"] for s in probe["streams"]}
        self.assertIn(streams.get("video"), ("vp8", "vp9"), probe)
        self.assertEqual(streams.get("audio"), "opus", probe)
        self.assertIn("webm", probe["format"]["format_name"], probe)

    def test_the_voices_are_the_desktops_sample_for_sample(self):
        with open(self.speech, "rb") as f:
            speech = f.read()
        for voice, name in enumerate(["cat", "robot", "teen"]):
            with self.subTest(voice=name):
                # Both builds hear the same file frame by frame, at the same step.
                web, _ = self.keep_repeat("voice-" + name, voice, f"seed=1&dt={DT}",
                                          args=["--mic", "/tmp/speech.wav"], files={"/tmp/speech.wav": speech})
                kept = os.path.join(self.tmp.name, "native-" + name)
                script = os.path.join(self.tmp.name, name + ".txt")
                with open(script, "w") as f:
                    f.write(self.script(voice))
                native(os.path.join(self.tmp.name, "native-data-" + name), "--frames", "600", "--dt", DT,
                       "--mic", self.speech, "--input", script, "--recordings", kept)
                (desktop,) = [os.path.join(kept, n) for n in os.listdir(kept)]
                with open(desktop, "rb") as f:
                    desk = f.read()
                a, rate_a = samples(web)
                d, rate_d = samples(desk)
                self.assertEqual(rate_a, rate_d)
                self.assertEqual(len(a), len(d), "the repeats start and end together")
                steps = [abs(p - q) for p, q in zip(a, d)]
                sound = sum(q * q for q in d)
                noise = sum(e * e for e in steps)
                db = 10 * math.log10(noise / sound) if noise else float("-inf")
                print(f"\n  {name}: {len(d)} samples, {sum(1 for e in steps if e)} differ, "
                      f"at most by {max(steps)}; the difference {db:.1f} dB below the sound", file=sys.stderr)
                self.assertGreater(sound, 0)
                self.assertLessEqual(max(steps), self.MAX_STEP)
                self.assertLessEqual(db, self.MAX_NOISE_DB)


def main():
    global ARGS
    ap = argparse.ArgumentParser(description="browser tests of the web build")
    ap.add_argument("--web", required=True, help="the folder with index.html and mimicat.js")
    ap.add_argument("--native", required=True, help="the desktop game binary")
    ap.add_argument("--keep", help="a folder to keep the browser's screenshot in")
    ARGS, rest = ap.parse_known_args()
    if not cdp.find_chromium():
        print("browser tests: no chromium found (install chromium or set MIMICAT_CHROMIUM)", file=sys.stderr)
        return 1
    prog = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
    return 0 if prog.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
