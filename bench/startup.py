#!/usr/bin/env python3
"""Headless start to the first frame: the game run for one frame beside a bare SDL program that
starts SDL, makes the same software renderer on a 540 x 960 surface, draws one frame and quits.
Runs alternate between the two, so a busy machine slows both alike; medians and their ratio.

  bench/startup.py build/release/app/mimicat [--runs 60] [--scene Main1]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BARE = r"""
#include <SDL.h>
int main(int argc, char** argv) {
  (void)argc; (void)argv;
  if (SDL_Init(0) != 0) return 1;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  SDL_SetRenderDrawColor(r, 20, 20, 30, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
  SDL_Quit();
  return 0;
}
"""


def build_bare(folder):
    source = os.path.join(folder, "bare.c")
    with open(source, "w") as f:
        f.write(BARE)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2"], capture_output=True, text=True, check=True)
    program = os.path.join(folder, "bare")
    cc = shutil.which("cc") or shutil.which("gcc")
    subprocess.run([cc, "-O2", source, "-o", program] + flags.stdout.split(), check=True)
    return program


def once(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=60)
    ap.add_argument("--scene", default="Main1")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        bare = build_bare(folder)
        data = os.path.join(folder, "data")
        game = [os.path.abspath(args.binary), "--headless", "--frames", "1", "--scene", args.scene, "--data-dir", data]
        once(game)  # the settings file exists from here on, as on every start but the first
        bare_times, game_times = [], []
        for _ in range(args.runs):
            bare_times.append(once([bare]))
            game_times.append(once(game))
    b, g = statistics.median(bare_times) * 1000, statistics.median(game_times) * 1000
    print(f"start to first frame ({args.scene}): game {g:.2f} ms, bare SDL {b:.2f} ms: {g / b:.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
