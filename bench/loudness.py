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
import math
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
    # Only the arrows' taps sound here: the scene measures the taps' level.
    return [f"{f} click HUD/ArrowRight" for f in range(120, frames, 150)]


SCENES = [("house", "Main1", house), ("Block Hop", "Bounce", bounce), ("Dusk Dash", "DuskDashMenu", dash),
          ("Dusk Climb", "DuskClimbMenu", climb), ("effects gallery", "EffectsGallery", gallery)]

# The loudness plan's roles: each clip with the volume its source plays it at. A role's clips sit
# within 3 LU of each other as played; the patter (steps, bubble pops), started many times a
# second, sits at least 10 LU under the music.
ROLES = {
    "music": {"bounce_menu": 1, "bounce_game": 1, "jumper_menu": 1, "jumper_run": 1, "jumper_climb": 1},
    "taps": {"click": 0.75, "bounce_click": 1},
    "rewards": {"buy": 1, "reward": 1, "keep": 1, "bounce_perfect": 1, "revive": 1, "levelup": 1, "gift": 1},
    "the cat's voice": {"meow": 1, "mrrp": 0.9, "hiss": 0.9, "purr": 1},
    "house events": {"bite": 1, "bones": 1, "explosion": 1, "hand": 1, "scream": 1, "squeak": 0.6, "wear": 1,
                     "door": 1},
    "game effects": {"bounce_hit": 1, "bounce_gameover": 1, "jumper_jump1": 0.8, "jumper_jump2": 0.8,
                     "jumper_airjump": 0.8, "jumper_land": 0.8, "jumper_death": 0.8, "jumper_burst": 1},
    "loops": {"water": 0.7, "flies": 1},
    "patter": {"jumper_step1": 0.8, "jumper_step2": 0.8, "jumper_step3": 0.8, "pop": 0.2},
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
    print()
    print(f"{'role':<16} {'quietest':>20} {'loudest':>20} {'spread':>7}")
    for role, clips in ROLES.items():
        levels = []
        for clip, volume in clips.items():
            m = meter(args, os.path.join(ROOT, "assets", "sounds", clip + ".wav"))
            levels.append((m["integrated"] + 20 * math.log10(volume), clip))
        lo, hi = min(levels), max(levels)
        print(f"{role:<16} {lo[1]:>12} {lo[0]:>7.1f} {hi[1]:>12} {hi[0]:>7.1f} {hi[0] - lo[0]:>7.1f}")
    print("aim: a role's sounds within 3 LU of each other (LUFS of each clip alone, as its source plays it;"
          " a clip under 0.4 s is one block)")
    purr = meter(args, os.path.join(ROOT, "assets", "sounds", "purr.wav"), "--highpass", "300")
    meow = meter(args, os.path.join(ROOT, "assets", "sounds", "meow.wav"), "--highpass", "300")
    print(f"through a phone's speaker (300 Hz high-pass): purr {purr['integrated']:.1f}, meow {meow['integrated']:.1f}"
          f" LUFS (aim: within 6 LU); the purr's DC {purr['dc']}")


if __name__ == "__main__":
    main()
