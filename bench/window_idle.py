#!/usr/bin/env python3
"""What the desktop window costs while the player is away: the game's share of a core (user and
system time of all its threads) in a real window on a virtual display with openbox, while it
plays in front (the baseline), while it is minimised and while another window is in front, in
rounds that take each state in turn, so a change in the machine's load falls on all three.

Prints each state's median and its ratio to the baseline. Not a test: the figures move with the
machine's load (pin it with taskset for steadier ones).

Usage: bench/window_idle.py --bin build/ci/app/mimicat [--rounds 7] [--seconds 2] [--scene NAME]
(needs what tests/app/window_test.py needs: scripts/deps.sh's TEST_PACKAGES).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "app"))
import window_test as wt  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        utime, stime = f.read().rsplit(")", 1)[1].split()[11:13]
    return (int(utime) + int(stime)) / TICK


def share(pid, seconds):
    """The process's share of one core over the next `seconds`, in percent."""
    cpu, wall = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - cpu) / (time.monotonic() - wall)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=2)
    parser.add_argument("--scene", default="", help="a scene to open instead of the house")
    args = parser.parse_args()
    for tool in wt.TOOLS:
        if not shutil.which(tool):
            sys.exit(tool + " is missing: install scripts/deps.sh's TEST_PACKAGES")
    wt.BIN = os.path.abspath(args.bin)
    display = wt.Display()
    folder = tempfile.mkdtemp(prefix="mimicat-idle-")
    other = subprocess.Popen(["xmessage", "-geometry", "+10+10", "another window"])
    game = None
    try:
        other_win = wt.wait_for("the other window", lambda: wt.x(
            "xdotool", "search", "--name", "^xmessage$", check=False).split())[0]
        game = wt.Game(os.path.join(folder, "data"), *(["--scene", args.scene] if args.scene else []))
        pid = game.proc.pid
        time.sleep(2)  # past the scene's loading
        states = {"playing": [], "minimised": [], "behind another window": []}
        for r in range(args.rounds):
            x = wt.x
            x("xdotool", "windowactivate", game.win)
            wt.wait_for("the game back", lambda: game.log().count("back at frame") == 2 * r)
            states["playing"].append(share(pid, args.seconds))
            x("xdotool", "windowminimize", game.win)
            wt.wait_for("the game held", lambda: game.log().count("away at frame") == 2 * r + 1)
            states["minimised"].append(share(pid, args.seconds))
            x("xdotool", "windowactivate", game.win)
            wt.wait_for("the game back", lambda: game.log().count("back at frame") == 2 * r + 1)
            x("xdotool", "windowactivate", other_win)
            wt.wait_for("the game held", lambda: game.log().count("away at frame") == 2 * r + 2)
            states["behind another window"].append(share(pid, args.seconds))
        base = statistics.median(states["playing"])
        print("%d rounds of %.1f s, %s:" % (args.rounds, args.seconds, args.scene or "the house"))
        for name, shares in states.items():
            med = statistics.median(shares)
            ratio = med / base if base else float("nan")
            print("  %-22s median %5.1f%% of a core (min %5.1f, max %5.1f), %.3f of playing"
                  % (name, med, min(shares), max(shares), ratio))
        game.proc.terminate()  # Escape would pause a mini-game rather than end it
        game.proc.wait(timeout=wt.WAIT)
    finally:
        if game and game.proc.poll() is None:
            game.proc.kill()
            game.proc.wait()
        if game and not game.proc.err.closed:
            game.proc.err.close()
        other.terminate()
        other.wait()
        display.close()
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
