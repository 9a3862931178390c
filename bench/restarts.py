#!/usr/bin/env python3
"""Peak memory of the headless game over many runs of a jumper, each played to its game over and
restarted as a player restarts it (Dusk Dash: Return; Dusk Climb: any key).

The cat runs and jumps before gaps and steps (Dusk Dash), or jumps from side to side (Dusk
Climb), until the run ends; a run that lasts is let go after a while, and the darkness ends it.
After each run the game's peak resident memory (VmHWM) is read; the figure is the peak after the
last run beside the peak after the first, with the longest run and the peak it reached.

  bench/restarts.py build/release/app/mimicat [--runs 50] [--variant dash|climb|both]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

VARIANTS = {
    # `line`: how far the cat must come for the darkness to start.
    "dash": {"scene": "Game_Horizontal", "ns": "Hoplark.Horizontal", "restart": "Return", "axis": 0, "line": 10},
    "climb": {"scene": "Game_Vertical", "ns": "Hoplark.Verical", "restart": "Space", "axis": 1, "line": 5},
}
LOOK = 6          # frames between two looks at the dump
PLAY = 1800       # frames a run is played before the cat is left for the darkness
CAP = 6000        # frames after which a run that has not ended fails the measurement


class Game:
    def __init__(self, binary, scene, data):
        self.proc = subprocess.Popen(
            [binary, "--headless", "--control", "--scene", scene, "--data-dir", data],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.frame = 0

    def send(self, line):
        self.proc.stdin.write(line + "\n")

    def key(self, name, state):
        self.send(f"{self.frame + 1} key {name} {state}")

    def run(self, n):
        self.send(f"run {n}")
        self.frame += n

    def dump(self):
        self.send("dump")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def peak_kb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def state(dump, variant):
    """The scene, whether the run is over, where the cat is (or None) and the cells of the
    platforms standing in play."""
    over, cat, cells = False, None, set()
    platform = variant["ns"] + ".Platform"
    for o in dump["objects"]:
        c = o["components"]
        if platform in c:
            p = c[platform]
            if o["active"] and not p["falling"] and not p["beingDestroyed"]:
                cells.add((round(o["position"][0]), round(o["position"][1])))
        elif variant["ns"] + ".GameOver" in c:
            over = bool(c[variant["ns"] + ".GameOver"].get("gameOver"))
        elif o["path"] == "Player":
            me = c.get(variant["ns"] + ".Player", {})
            cat = (o["position"][0], o["position"][1], bool(me.get("isGrounded")), bool(me.get("canDoubleJump")))
    return dump["scene"], over, cat, cells


def wants_jump(variant, cat, cells, stuck):
    """Running: on the ground before a gap or a step, in the air once more over a gap. Climbing:
    whenever it can (it climbs by jumping)."""
    x, y, grounded, air_jump = cat
    if variant["axis"] == 1 or stuck:
        return grounded or air_jump
    cx = round(x)
    if grounded:
        ground = round(y - 1)  # the row under the cat
        return not all((cx + dx, ground) in cells for dx in (1, 2)) or (cx + 1, ground + 1) in cells
    # Falling with nothing below for a while: the air jump.
    below = any((cx + dx, r) in cells for dx in (0, 1) for r in range(round(y) - 4, round(y)))
    return air_jump and not below


def play_run(game, variant):
    """Plays one run to its game over; returns the frames it took. After a while the cat is left
    where it is, for the darkness."""
    start = game.frame
    side, best = "D", None
    game.key(side, "down")
    while True:
        played = game.frame - start
        if played >= CAP:
            raise RuntimeError("a run did not end")
        _, over, cat, cells = state(game.dump(), variant)
        if over:
            if side:
                game.key(side, "up")
            return game.frame - start
        along = cat[variant["axis"]] if cat else None
        passed = along is not None and along > variant["line"]
        if cat and (played < PLAY or not passed):
            stuck = best is not None and along <= best + 0.2
            best = along if best is None else max(best, along)
            if stuck and variant["axis"] == 1:  # the climb: the other way, up the other side
                game.key(side, "up")
                side = "A" if side == "D" else "D"
                game.key(side, "down")
            if wants_jump(variant, cat, cells, stuck):
                game.key("Space", "down")
                game.run(2)
                game.key("Space", "up")
        elif side:
            game.key(side, "up")
            side = None
        game.run(LOOK)


def measure(binary, name, runs):
    variant = VARIANTS[name]
    with tempfile.TemporaryDirectory() as data:
        game = Game(binary, variant["scene"], data)
        try:
            game.run(10)
            peaks, lengths = [], []
            for i in range(runs):
                lengths.append(play_run(game, variant))
                peaks.append(game.peak_kb())
                game.run(30)  # the game-over card
                game.key(variant["restart"], "down")
                game.run(2)
                game.key(variant["restart"], "up")
                game.run(10)
                scene, over, _, _ = state(game.dump(), variant)
                if over:
                    raise RuntimeError(f"run {i + 1}: the restart did not start a new run ({scene})")
        finally:
            game.close()
    # A longer run reaches further and holds more of the level at once: the peak steps up on a run
    # longer than all before it, so that run is named beside the figure.
    longest = max(range(runs), key=lambda i: lengths[i])
    print(f"{name}: {runs} runs, {sum(lengths)} frames of play; peak after the first run ({lengths[0]} frames) "
          f"{peaks[0]} KB, after the last {peaks[-1]} KB: {peaks[-1] / peaks[0]:.3f}x (the longest, run "
          f"{longest + 1} of {lengths[longest]} frames, took it to {peaks[longest]} KB)")
    return peaks[-1] / peaks[0]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--variant", choices=["dash", "climb", "both"], default="both")
    args = ap.parse_args()
    names = ["dash", "climb"] if args.variant == "both" else [args.variant]
    for name in names:
        measure(os.path.abspath(args.binary), name, args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
