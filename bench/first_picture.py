#!/usr/bin/python3
"""Seconds from the game's start to the first picture on its window that is not black, and to the
first MainScene picture.

Runs the real executable as the game tests do (a throw-away working folder with the shipped Content,
a private Xvfb) and reads the root window about every 20 ms. The first picture that is not black is
the loading scene's text (a few lit pixels); the first MainScene picture lights more than 1% of them.

    /usr/bin/python3 bench/first_picture.py BUILD/Marrowfen [RUNS]   (Debian's python3, with python3-xlib)

MARROWFEN_SOURCE_DIR picks the tree whose Content is copied (default: this one). Prints each run and
the median; compare two builds in one sitting, alternating, on a machine as idle as can be had.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "game"))

from Xlib import X, display as xdisplay  # noqa: E402

from harness import GameRun, PrivateDisplay  # noqa: E402

TIMEOUT = 120.0


def lit_share(disp):
    """The share of sampled pixels (every 16th, on every 8th row) with a channel above 16."""
    root = disp.screen().root
    geometry = root.get_geometry()
    lit, count = 0, 0
    for y in range(0, geometry.height, 8):
        row = root.get_image(0, y, geometry.width, 1, X.ZPixmap, 0xFFFFFFFF).data
        for i in range(0, len(row), 64):
            count += 1
            lit += max(row[i], row[i + 1], row[i + 2]) > 16
    return lit / max(count, 1)


def one_run(exe):
    """(seconds to the first lit pixel, seconds to the first MainScene picture); None where not seen."""
    with PrivateDisplay(), GameRun(exe=exe) as game:
        disp = xdisplay.Display()
        try:
            start = time.monotonic()
            game.start()
            first = None
            while time.monotonic() - start < TIMEOUT:
                share = lit_share(disp)
                now = time.monotonic() - start
                if first is None and share > 0.0:
                    first = now
                if share > 0.01:
                    return first, now
                if game.process.poll() is not None:
                    break
                time.sleep(0.02)
            return first, None
        finally:
            disp.close()


def main():
    exe = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    firsts, scenes = [], []
    for i in range(runs):
        first, scene = one_run(exe)
        shown = [f"{s:.2f} s" if s is not None else "none" for s in (first, scene)]
        print(f"run {i + 1}: not black {shown[0]}, MainScene {shown[1]}", flush=True)
        firsts += [first] if first is not None else []
        scenes += [scene] if scene is not None else []
    if firsts:
        print(f"median not black {statistics.median(firsts):.2f} s over {len(firsts)} runs")
    if scenes:
        print(f"median MainScene {statistics.median(scenes):.2f} s over {len(scenes)} runs")
    return 0 if scenes else 1


if __name__ == "__main__":
    sys.exit(main())
