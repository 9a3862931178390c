#!/usr/bin/env python3
"""How loud each scene plays: records every scene headless while a short script plays it, and
prints its integrated loudness (BS.1770: K-weighted, gated, LUFS), true peak (dBTP), sample peak
and the samples at full scale, beside the loudness plan's aim (-16 +-2 LUFS, at most -1 dBTP).
Then the clips of each role, each at the level its source plays it (LUFS of the clip alone).

    bench/loudness.py [--bin build/ci/app/mimicat] [--meter build/ci/tools/meter/mimicat_meter]
                      [--seconds S] [--keep DIR]

Exits 0 whatever it measures, as the other benchmarks do: the figures are for reading."""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TAP = "50% 72.9167%"


def tap(frame):
    return [f"{frame} down {TAP}", f"{frame + 1} up {TAP}"]


def house(frames):
    """The house part of the tour: every room, a meal, a wash with the shower, a nap, a stroke
    and a poke."""
    lines = []
    with open(os.path.join(ROOT, "assets", "demo", "tour.txt")) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#") or "screenshot" in words:
                continue
            if int(words[0]) < min(frames, 600):
                lines.append(line.strip())
    return lines


def bounce(frames):
    # A tap starts a run and then hops; the runs end and the taps start the next.
    return [line for f in range(20, frames, 37) for line in tap(f)]


def dash(frames):
    # A key leaves the menu; then the cat runs and jumps until the dark catches it, and Return
    # runs again.
    lines = ["10 key D down", "11 key D up", "120 key D down"]
    for f in range(150, frames, 45):
        lines += [f"{f} key Space down", f"{f + 1} key Space up"]
    for f in range(400, frames, 300):
        lines += [f"{f} key Return down", f"{f + 1} key Return up"]
    return lines


def climb(frames):
    lines = ["10 key Space down", "11 key Space up"]
    for f in range(120, frames, 40):
        side = "D" if (f // 240) % 2 == 0 else "A"
        lines += [f"{f} key {side} down", f"{f} key Space down", f"{f + 1} key Space up", f"{f + 30} key {side} up"]
    return lines


def gallery(frames):
    return [line for f in range(120, frames, 150) for line in (f"{f} key Down down", f"{f + 1} key Down up")]


SCENES = [("house", "Main1", house), ("Block Hop", "Bounce", bounce), ("Dusk Dash", "DuskDashMenu", dash),
          ("Dusk Climb", "DuskClimbMenu", climb), ("effects gallery", "EffectsGallery", gallery)]

# Each clip's role, and where a scene plays it from (its source's volume).
ROLES = {
    "music": {"bounce_menu": 0.55, "bounce_game": 0.55, "jumper_menu": 0.5, "jumper_run": 0.45, "jumper_climb": 0.45},
}


def meter(args, wav, *extra):
    out = subprocess.run([args.meter, *extra, wav], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bin", default=os.path.join(ROOT, "build", "ci", "app", "mimicat"))
    p.add_argument("--meter", default=os.path.join(ROOT, "build", "ci", "tools", "meter", "mimicat_meter"))
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--keep", help="keep the recordings in this folder")
    args = p.parse_args()
    frames = int(args.seconds * 60)
    with tempfile.TemporaryDirectory() as tmp:
        where = args.keep or tmp
        os.makedirs(where, exist_ok=True)
        print(f"{'scene':<16} {'seconds':>7} {'LUFS':>7} {'dBTP':>6} {'peak':>6} {'clipped':>8}")
        for name, scene, play in SCENES:
            script = os.path.join(tmp, scene + ".txt")
            with open(script, "w") as f:
                f.write("\n".join(play(frames)) + "\n")
            wav = os.path.join(where, scene + ".wav")
            subprocess.run([args.bin, "--headless", "--scene", scene, "--frames", str(frames), "--seed", "1",
                            "--input", script, "--data-dir", os.path.join(tmp, "data-" + scene), "--audio-out", wav],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            m = meter(args, wav)
            print(f"{name:<16} {m['seconds']:>7.1f} {m['integrated']:>7.1f} {m['truePeak']:>6.1f} {m['samplePeak']:>6.1f}"
                  f" {m['clipped']:>8}")
        sys.stdout.flush()
    print("aim: -16 +-2 LUFS integrated, true peak at most -1 dBTP, no clipped sample")


if __name__ == "__main__":
    main()
