#!/usr/bin/env python3
"""The browser build in headless Chromium: the page loads from a server this test starts,
Main1's first frames match the desktop's headless picture, the right arrow changes the room
(by mouse and by touch), every shipped scene runs without an error line, stored settings survive a second launch on the same profile, sound
waits for the first gesture, a refused microphone is no microphone, and the cat repeats what
a fake microphone says and keeps it as a download.

Usage: browser_test.py --web build/web/app --native build/ci/app/mimicat
(run by ./test.sh when MIMICAT_WEB=1; needs chromium and python3-websocket)."""
import argparse
import io
import json
import math
import os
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


def setUpModule():
    global SERVER, URL
    serve = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "web", "serve.py")
    SERVER = subprocess.Popen([sys.executable, serve, ARGS.web, "--port", "0", "--quiet"],
                              stdout=subprocess.PIPE, text=True)
    line = SERVER.stdout.readline().split()
    if len(line) != 2 or line[0] != "serving":
        SERVER.kill()
        raise RuntimeError("the web server did not start")
    URL = line[1]


def tearDownModule():
    if SERVER:
        SERVER.terminate()
        SERVER.wait(timeout=10)
        SERVER.stdout.close()


def native(data_dir, *args):
    subprocess.run([ARGS.native, "--headless", "--data-dir", data_dir, *args], check=True,
                   stdout=subprocess.DEVNULL)


class Page:
    """One launch of the browser on `profile` showing the game with the query `query`."""

    def __init__(self, profile, query, width=WIDTH, height=HEIGHT, scale=1, mobile=False, flags=(),
                 files=None, downloads=None):
        self.browser = cdp.Browser(profile, width, height, flags, scale=scale, mobile=mobile)
        if downloads:  # the page's downloads land in this folder
            self.browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
        if files:  # written into the game's file system before it starts
            self.browser.before_load(f"window.mimicatFiles = {json.dumps(files)};")
        self.browser.navigate(URL + "?" + query)

    def __enter__(self):
        return self.browser

    def __exit__(self, *exc):
        self.browser.close()


def run_ended(browser, timeout=90):
    m = browser.wait_console(r"run ended with code (\d+) after (\d+) frames; median frame work ([\d.]+) ms",
                             timeout)
    return int(m.group(1)), int(m.group(2)), float(m.group(3))


def wait_for(browser, expression, timeout=30):
    deadline = time.time() + timeout
    while not browser.evaluate(f"(function () {{ try {{ return !!({expression}); }} catch (e) {{ return false; }} }})()"):
        if time.time() > deadline:
            raise TimeoutError(f"the page never had {expression}")
        time.sleep(0.05)


def read_file(browser, path):
    return browser.evaluate(f"new TextDecoder().decode(Module.FS.readFile({json.dumps(path)}))")


class BrowserTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_first_frames_match_the_desktop_picture(self):
        frames = 3
        with Page(self.path("profile"), f"frames={frames}&seed=1&dt={DT}") as b:
            code, ran, median = run_ended(b)
            time.sleep(0.3)  # the last frame reaches the screen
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
                with Page(self.path("profile-" + how), "frames=150&seed=1&dump=/tmp/end.json",
                          width, height, scale, how == "tap") as b:
                    wait_for(b, "Module.calledRun === true")
                    time.sleep(0.5)  # some frames in
                    getattr(b, how)(x, y)
                    code, _, _ = run_ended(b)
                    end = {o["path"]: o for o in json.loads(read_file(b, "/tmp/end.json"))["objects"]}
                    self.assertEqual(b.errors, [])
                self.assertEqual(code, 0)
                self.assertFalse(end["Rooms/TalkRoom"]["activeSelf"])
                self.assertTrue(end["Rooms/PlayRoom"]["activeSelf"])

    def test_settings_survive_a_second_launch(self):
        profile = self.path("profile")
        with Page(profile, "frames=5&pref=money%3D777") as b:
            self.assertEqual(run_ended(b)[0], 0)
            wait_for(b, "Module.mimicatPersisted()")  # the copy to IndexedDB runs after the run
        with Page(profile, "frames=5&dump=/tmp/second.json") as b:
            self.assertEqual(run_ended(b)[0], 0)
            settings = json.loads(read_file(b, "/tmp/second.json"))["settings"]
        self.assertEqual(settings.get("money"), 777)
        # A fresh profile starts with nothing stored.
        with Page(self.path("other"), "frames=5&dump=/tmp/third.json") as b:
            run_ended(b)
            self.assertNotIn("money", json.loads(read_file(b, "/tmp/third.json"))["settings"])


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
                    with Page(os.path.join(tmp, scene), f"scene={scene}&frames=240&seed=1&dt={DT}&input=/tmp/in.txt",
                              files={"/tmp/in.txt": script},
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
            wait_for(b, "Module.calledRun === true")
            time.sleep(0.3)
            self.assertEqual(b.evaluate("Module.mimicatSoundState()"), "suspended")
            b.click(WIDTH / 2, HEIGHT * 0.4)  # the wall: nothing there to press
            wait_for(b, "Module.mimicatSoundState() === 'running'", timeout=10)
            self.assertEqual(b.errors, [])

    def test_a_refused_microphone_is_no_microphone(self):
        # The talking room listens at once; the browser asks, and the answer is no.
        with Page(os.path.join(self.tmp.name, "p"), "frames=120&seed=1",
                  flags=["--use-fake-device-for-media-stream", "--deny-permission-prompts"]) as b:
            code, ran, _ = run_ended(b)
            lines = [t for _, t in b.console if "Microphone:" in t]
            self.assertEqual(b.errors, [])
        self.assertEqual((code, ran), (0, 120))
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("refused", lines[0])


def harmonicity(wav):
    """How periodic a voice is: the median, over its voiced 40 ms windows, of the best normalised
    autocorrelation at a speaking pitch's lag (1 for a pure tone; a ring-modulated or shifted
    voice is far less)."""
    with wave.open(io.BytesIO(wav)) as w:
        ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
        raw = struct.unpack("<%dh" % (n * ch), w.readframes(n))
    x = [sum(raw[i * ch:(i + 1) * ch]) / ch / 32768 for i in range(n)]
    y = [sum(x[i:i + 4]) / 4 for i in range(0, len(x) - 4, 4)]  # a quarter of the rate is plenty
    rate //= 4
    win, lo, hi = int(rate * 0.04), rate // 600, rate // 80
    found = []
    for s in range(0, len(y) - win - hi, win // 2):
        a = y[s:s + win]
        e = sum(v * v for v in a)
        if e / win < 1e-4:
            continue
        best = 0
        for lag in range(lo, hi):
            b = y[s + lag:s + lag + win]
            den = math.sqrt(e * sum(q * q for q in b))
            if den > 0:
                best = max(best, sum(p * q for p, q in zip(a, b)) / den)
        found.append(best)
    found.sort()
    return found[len(found) // 2] if found else 0


class BrowserVoiceTest(unittest.TestCase):
    FRAMES = 660

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        said, cls.speech = os.path.join(cls.tmp.name, "said.wav"), os.path.join(cls.tmp.name, "speech.wav")
        subprocess.run(["espeak-ng", "-w", said, "hello little kitty, what a lovely day"], check=True)
        # Quiet first, so the talking room is ready before the voice begins, and after.
        subprocess.run(["sox", said, cls.speech, "pad", "1.5", "3"], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def repeat(self, name, voice=0, key="S", keeper="RepeatSaver"):
        """The browser hears the speech through its fake microphone in `voice`, and `key` has the
        `keeper` keep the repeat: the run's code, its per-10-frame (frame, body, mouth) states, the
        keeper's dump, the downloaded file, and the microphone's console lines."""
        script = "".join(f"{f} dump /tmp/d{f}.json\n" for f in range(10, self.FRAMES + 1, 10))
        script += f"2 call SpeechRepeater AdvancedSpeechRepeater.SetVoiceType {voice}\n"
        # The key keeps the repeat once it is over (a press before that does nothing): in the
        # browser, a download. The page's frames follow the browser's clock, so it is pressed again
        # and again.
        script += "".join(f"{f} key {key} down\n{f + 1} key {key} up\n" for f in range(300, self.FRAMES - 10, 10))
        downloads = os.path.join(self.tmp.name, name)
        os.makedirs(downloads)
        with Page(os.path.join(self.tmp.name, name + "-profile"), f"frames={self.FRAMES}&seed=1&input=/tmp/script.txt",
                  files={"/tmp/script.txt": script}, downloads=downloads,
                  flags=["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
                         f"--use-file-for-fake-audio-capture={self.speech}%noloop"]) as b:
            code, _, _ = run_ended(b)
            states = []
            for f in range(10, self.FRAMES + 1, 10):
                d = {o["path"]: o for o in json.loads(read_file(b, f"/tmp/d{f}.json"))["objects"]}
                states.append((f, d["Cat"]["components"]["Animator"]["state"],
                               d["Cat/Mouth"]["components"]["Animator"]["state"]))
            saver = {o["path"]: o for o in json.loads(read_file(b, f"/tmp/d{self.FRAMES}.json"))["objects"]}[
                "RepeatKeeper"]["components"][keeper]
            mic_lines = [t for _, t in b.console if "Microphone" in t]
            self.assertEqual(b.errors, [])
            wav = b""
            if saver["lastFile"]:
                path = os.path.join(downloads, saver["lastFile"])
                deadline = time.time() + 10
                while not os.path.exists(path) and time.time() < deadline:
                    time.sleep(0.1)
                with open(path, "rb") as f:
                    wav = f.read()
        return code, states, saver, wav, mic_lines

    def test_the_cat_repeats_what_the_microphone_hears_and_keeps_it(self):
        code, states, saver, wav, mic_lines = self.repeat("cat")
        self.assertEqual(code, 0)
        self.assertEqual(mic_lines, [])
        listen = next((f for f, body, _ in states if body == "listen"), None)
        talk = next((f for f, _, mouth in states if mouth == "chew" and listen and f > listen), None)
        self.assertIsNotNone(listen, states)
        self.assertIsNotNone(talk, states)  # the cat said it back
        self.assertEqual((saver["saved"], saver["failed"]), (1, 0), saver)
        self.assertRegex(saver["lastFile"], r"^repeat-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.wav$")
        self.assertEqual((wav[:4], wav[8:12]), (b"RIFF", b"WAVE"))
        self.assertGreater(len(wav), 44 + 2 * 44100 // 2)  # at least half a second of sound

    def test_a_kept_video_is_a_webm_with_the_picture_and_the_sound(self):
        code, _, keeper, webm, _ = self.repeat("video", key="V", keeper="RepeatVideoSaver")
        self.assertEqual(code, 0)
        self.assertEqual((keeper["saved"], keeper["failed"]), (1, 0), keeper)
        self.assertRegex(keeper["lastFile"], r"^repeat-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.webm$")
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

    def test_the_voices_are_as_distinct_as_on_the_desktop(self):
        measured = {}
        for voice, name in enumerate(["cat", "robot", "teen"]):
            _, _, saver, wav, _ = self.repeat("voice-" + name, voice)
            self.assertEqual(saver["saved"], 1, name)
            # The desktop hears the same speech and keeps its repeat the same way.
            kept = os.path.join(self.tmp.name, "native-" + name)
            script = os.path.join(self.tmp.name, name + ".txt")
            with open(script, "w") as f:
                f.write(f"2 call SpeechRepeater AdvancedSpeechRepeater.SetVoiceType {voice}\n560 key S down\n561 key S up\n")
            native(os.path.join(self.tmp.name, "native-data-" + name), "--frames", "600", "--mic", self.speech,
                   "--input", script, "--recordings", kept)
            (desktop,) = [os.path.join(kept, n) for n in os.listdir(kept)]
            with open(desktop, "rb") as f:
                measured[name] = (harmonicity(wav), harmonicity(f.read()))
        # The browser's capture is a little rougher than the desktop's WAV, so every voice there is
        # a little less periodic; what must match is how far each voice is from the cat's own.
        web_cat, desk_cat = measured["cat"]
        self.assertGreater(web_cat, 0.6, measured)
        for name in ("robot", "teen"):
            web, desk = measured[name]
            self.assertLess(web, web_cat - 0.12, measured)
            self.assertAlmostEqual(web / web_cat, desk / desk_cat, delta=0.1, msg=f"{name}: {measured}")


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
