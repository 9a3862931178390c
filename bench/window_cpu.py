#!/usr/bin/env python3
"""What a window costs: runs the game in a window on a virtual display (Xvfb, no graphics card, so
the software renderer draws) for each scene and size, played by the same short scripts as
bench/loudness.py, and prints the share of one core its process used once started, as a median
over the repeats, with the display server's share beside it. The game paces a window to 60
frames a second by sleeping, so a share well under 100% also says it kept up.

    bench/window_cpu.py [--bin build/ci/app/mimicat] [--baseline OTHER_BIN] [--seconds S]
                        [--repeats N] [--sizes 540,1080] [--scenes Main1,Bounce,...]

With --baseline, another build is measured the same way in the same run, alternating with the
first, and the ratio of their shares is printed. Without a display of its own the script starts
itself again under xvfb-run with a screen large enough for a 1080 x 1920 window. Exits 0 whatever
it measures, as the other benchmarks do: the figures are for reading."""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCREEN = "1200x2160x24"  # room for a 1080 x 1920 window under its title bar
TICK = os.sysconf("SC_CLK_TCK")


def scripts():
    """The loudness benchmark's scene scripts, by scene (the game scenes take their menu's)."""
    sys.path.insert(0, os.path.join(ROOT, "bench"))
    import loudness
    by_scene = {scene: play for _, scene, play in loudness.SCENES}
    by_scene["Main2"] = by_scene["Main1"]
    by_scene["Game_Horizontal"] = by_scene["DuskDashMenu"]
    by_scene["Game_Vertical"] = by_scene["DuskClimbMenu"]
    return by_scene


def cpu_seconds(pid):
    """User and system time of a running process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def display_server():
    """The pid of the Xvfb serving $DISPLAY, if it can be found."""
    display = os.environ.get("DISPLAY", "")
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and os.path.basename(argv[0]) == b"Xvfb" and display.encode() in argv:
            return int(pid)
    return None


def measure(binary, scene, width, script, args, tmp):
    """The game's and the display server's shares of a core over `seconds`, after `warmup`."""
    height = width * 16 // 9
    frames = int((args.warmup + args.seconds + 5) * 60)
    data = tempfile.mkdtemp(dir=tmp)
    game = subprocess.Popen([binary, "--scene", scene, "--size", f"{width}x{height}", "--frames", str(frames),
                             "--seed", "1", "--input", script, "--data-dir", data],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = display_server()
    try:
        time.sleep(args.warmup)
        t0, g0 = time.monotonic(), cpu_seconds(game.pid)
        s0 = cpu_seconds(server) if server else 0
        time.sleep(args.seconds)
        t1, g1 = time.monotonic(), cpu_seconds(game.pid)
        s1 = cpu_seconds(server) if server else 0
    finally:
        game.send_signal(signal.SIGTERM)
        try:
            game.wait(10)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
    return 100 * (g1 - g0) / (t1 - t0), 100 * (s1 - s0) / (t1 - t0)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bin", default=os.path.join(ROOT, "build", "ci", "app", "mimicat"))
    p.add_argument("--baseline", help="another build of the game, measured beside --bin")
    p.add_argument("--seconds", type=float, default=5)
    p.add_argument("--warmup", type=float, default=2)
    p.add_argument("--repeats", type=int, default=3)
    p.add_argument("--sizes", default="540,1080")
    p.add_argument("--scenes", default="Main1,Main2,Bounce,DuskDashMenu,Game_Horizontal,DuskClimbMenu,"
                                       "Game_Vertical,EffectsGallery")
    args = p.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN}", sys.executable, *sys.argv])
    plays = scripts()
    builds = [("", args.bin)] + ([("baseline ", args.baseline)] if args.baseline else [])
    header = f"{'scene':<16} {'width':>5}" + "".join(f" {name + 'game %':>15} {name + 'X %':>12}" for name, _ in builds)
    print(header + ("   game/baseline" if args.baseline else ""))
    with tempfile.TemporaryDirectory() as tmp:
        for width in (int(w) for w in args.sizes.split(",")):
            for scene in args.scenes.split(","):
                script = os.path.join(tmp, scene + ".txt")
                with open(script, "w") as f:
                    f.write("\n".join(plays[scene](int((args.warmup + args.seconds + 5) * 60))) + "\n")
                shares = {b: ([], []) for _, b in builds}
                for _ in range(args.repeats):
                    for _, b in builds:
                        game, server = measure(b, scene, width, script, args, tmp)
                        shares[b][0].append(game)
                        shares[b][1].append(server)
                line = f"{scene:<16} {width:>5}"
                medians = []
                for _, b in builds:
                    g, s = statistics.median(shares[b][0]), statistics.median(shares[b][1])
                    medians.append(g)
                    line += f" {g:>15.1f} {s:>12.1f}"
                if args.baseline and medians[1] > 0:
                    line += f" {medians[0] / medians[1]:>15.2f}"
                print(line, flush=True)
    print("aim: the game at most 25% of a core at 540 x 960, 60% at 1080 x 1920")


if __name__ == "__main__":
    main()
