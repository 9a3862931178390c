#!/usr/bin/env python3
"""A phone's speed in the browser: every shipped scene on a phone-shaped page (390 by 844 at
three device pixels to one, with touch) under DevTools' CPU throttling (4x: a mid-range phone),
the work of each frame timed through the page's main-loop hooks (Module.preMainLoop and
postMainLoop), beside the same frame of an empty scene in the same run.

Prints, for each scene, the median and the 95th percentile of a frame's work in milliseconds,
and the same less the empty frame's median (the scene's own work). A script plays each scene
the while (the jumpers run and jump, Block Hop hops), so the games are measured in play; the
house and the effects gallery as they idle.

Usage: bench/phone_speed.py [--web build/web/app] [--frames 300] [--rate 4] [--scenes A,B]
                            [--page 390x844x3]  (--page 540x960x1 --rate 1: a desktop's page)
(needs chromium and python3-websocket, as the browser tests do).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

EMPTY = "BenchEmpty"
EMPTY_SCENE = {"objects": [{"name": "Main Camera", "tag": "MainCamera",
                            "components": [{"type": "Camera", "orthographic": True}]}]}
# The jumpers' runs: held right, a jump every 40 frames (the first key leaves the menu).
RUN = "30 key D down\n" + "".join(f"{f} key Space down\n{f + 2} key Space up\n" for f in range(60, 20000, 40))
# Block Hop: a tap every 50 frames, in the middle, clear of its buttons.
HOP = "".join(f"{f} down 50% 60%\n{f + 2} up 50% 60%\n" for f in range(45, 20000, 50))
# What plays each scene; the house and the gallery are measured as they idle.
PLAY = {"Bounce": HOP, "DuskDashMenu": RUN, "DuskClimbMenu": RUN, "Game_Horizontal": RUN, "Game_Vertical": RUN}
# Each frame's work, from the hook before the frame to the one after it.
HOOKS = """(function () {
  window.benchWork = [];
  var began = 0;
  var pre = Module.preMainLoop, post = Module.postMainLoop;
  Module.preMainLoop = function () { began = performance.now(); return pre ? pre() : undefined; };
  Module.postMainLoop = function () {
    if (post) post();
    if (window.benchWork.length < 100000) window.benchWork.push(performance.now() - began);
  };
})()"""


def percentile(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(p / 100 * (len(xs) - 1))))]


def measure(url, scene, frames, rate, warm, tmp, page=(390, 844, 3)):
    w, h, scale = page
    b = cdp.Browser(os.path.join(tmp, scene), w, h, scale=scale, mobile=scale > 1)
    try:
        files = {"/tmp/play.txt": PLAY.get(scene, ""), f"/assets/scenes/{EMPTY}.json": json.dumps(EMPTY_SCENE)}
        b.before_load("window.mimicatFiles = " + json.dumps(files) + ";")
        b.before_load("window.mimicatFlags = " + json.dumps(["--scene", scene, "--input", "/tmp/play.txt"]) + ";")
        b.navigate(url + "?seed=1")
        deadline = time.time() + 180
        while not b.evaluate(f"!!(window.Module && Module.mimicatFrames >= {warm})"):
            if time.time() > deadline:
                raise TimeoutError(f"{scene} never ran {warm} frames")
            time.sleep(0.1)
        b.call("Emulation.setCPUThrottlingRate", rate=rate)
        b.evaluate(HOOKS)
        while b.evaluate("window.benchWork.length") < frames:
            if time.time() > deadline + 600:
                raise TimeoutError(f"{scene} never ran {frames} frames under throttling")
            time.sleep(0.2)
        work = b.evaluate("window.benchWork")[:frames]
        errors = [t for kind, t in b.console if kind == "error"]
        return work, errors
    finally:
        b.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--web", default=os.path.join(ROOT, "build", "web", "app"))
    ap.add_argument("--frames", type=int, default=300)
    ap.add_argument("--warm", type=int, default=240, help="frames run before the measuring starts")
    ap.add_argument("--rate", type=float, default=4)
    ap.add_argument("--scenes", help="comma-separated (default: every shipped scene)")
    ap.add_argument("--page", default="390x844x3", help="the page's width, height and device pixels to one")
    a = ap.parse_args()
    page = tuple(int(v) for v in a.page.split("x"))
    scenes_dir = os.path.join(ROOT, "assets", "scenes")
    scenes = a.scenes.split(",") if a.scenes else sorted(
        f[:-5] for f in os.listdir(scenes_dir) if f.endswith(".json") and f != "game2.json")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web", "serve.py"), a.web,
                               "--port", "0", "--quiet"], stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().split()[1]
    rows = []
    try:
        with tempfile.TemporaryDirectory() as tmp:
            for scene in [EMPTY] + scenes:
                work, errors = measure(url, scene, a.frames, a.rate, a.warm, tmp, page)
                rows.append((scene, statistics.median(work), percentile(work, 95), max(work), errors))
    finally:
        server.terminate()
        server.wait(timeout=10)
    empty = rows[0][1]
    print(f"\nA frame's work at {a.rate:g}x CPU throttling, {page[0]}x{page[1]} at {page[2]}x, {a.frames} frames"
          f" after {a.warm}:")
    print(f"  {'scene':<18} {'median':>8} {'p95':>8} {'max':>8} {'own (median - empty)':>22}")
    for scene, med, p95, top, errors in rows:
        print(f"  {scene:<18} {med:8.2f} {p95:8.2f} {top:8.2f} {med - empty:22.2f}" +
              (f"   {len(errors)} error lines" if errors else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
