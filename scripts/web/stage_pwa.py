#!/usr/bin/env python3
"""Makes the browser build an installable app: puts the manifest and the icons (drawn from our
SVG with rsvg-convert) beside the game in APP, and writes its service worker with the
fingerprint of every file it keeps for play without a network.

Usage: stage_pwa.py WEB_DIR APP_DIR
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

# What the service worker keeps: the page, the game, its pack and the app's own files. The
# worker itself is not among them (the browser fetches it afresh to learn of a new build).
GAME_FILES = ["index.html", "mimicat.js", "mimicat.wasm", "mimicat.data",
              "limiter-worklet.js", "mimicat-limiter.wasm", "manifest.webmanifest"]
# (output, source, size in pixels)
ICONS = [("icons/icon-192.png", "icon.svg", 192), ("icons/icon-512.png", "icon.svg", 512),
         ("icons/icon-maskable-192.png", "icon-maskable.svg", 192),
         ("icons/icon-maskable-512.png", "icon-maskable.svg", 512),
         ("icons/apple-touch-icon.png", "icon-maskable.svg", 180),
         ("icons/favicon-32.png", "icon.svg", 32)]


def newer(src, dst):
    return not os.path.exists(dst) or os.path.getmtime(src) > os.path.getmtime(dst)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def stage(web, app):
    os.makedirs(os.path.join(app, "icons"), exist_ok=True)
    for name in ["manifest.webmanifest", "icons/icon.svg"]:
        src, dst = os.path.join(web, name), os.path.join(app, name)
        if newer(src, dst):
            shutil.copyfile(src, dst)
    for out, svg, size in ICONS:
        src, dst = os.path.join(web, "icons", svg), os.path.join(app, out)
        if newer(src, dst):
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", dst + ".tmp", src], check=True)
            os.replace(dst + ".tmp", dst)
    names = [n for n in GAME_FILES if os.path.exists(os.path.join(app, n))]
    missing = sorted(set(GAME_FILES) - set(names))
    if missing:
        raise SystemExit("stage_pwa.py: not built yet: " + ", ".join(missing))
    names += [out for out, _, _ in ICONS] + ["icons/icon.svg"]
    files = {n: sha256(os.path.join(app, n)) for n in sorted(names)}
    build = hashlib.sha256("".join(f"{n} {d}\n" for n, d in files.items()).encode()).hexdigest()[:20]
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        template = f.read()
    for placeholder in ("'@BUILD@'", "'@FILES@'"):
        if placeholder not in template:
            raise SystemExit(f"stage_pwa.py: {placeholder} is missing from sw.js")
    worker = template.replace("'@BUILD@'", json.dumps(build)).replace("'@FILES@'", json.dumps(files, indent=2))
    write_if_changed(os.path.join(app, "sw.js"), worker)
    return build


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    print("build " + stage(sys.argv[1], sys.argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
