#!/usr/bin/python3
"""Seconds from the game's start to the first picture on its window that is not black.

Runs the real executable as the game tests do (a throw-away working folder with the shipped Content,
a private Xvfb) and reads the root window about every 20 ms. The loading scene draws nothing, so the
first picture that is not black is, today, the first MainScene frame.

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
    with PrivateDisplay(), GameRun(exe=exe) as game:
        disp = xdisplay.Display()
        try:
            start = time.monotonic()
            game.start()
            while time.monotonic() - start < TIMEOUT:
                if lit_share(disp) > 0.01:
                    return time.monotonic() - start
                if game.process.poll() is not None:
                    return None
                time.sleep(0.02)
            return None
        finally:
            disp.close()


def main():
    exe = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    times = []
    for i in range(runs):
        seconds = one_run(exe)
        print(f"run {i + 1}: " + (f"{seconds:.2f} s" if seconds is not None else "no picture"), flush=True)
        if seconds is not None:
            times.append(seconds)
    if times:
        print(f"median {statistics.median(times):.2f} s over {len(times)} runs")
    return 0 if times else 1


if __name__ == "__main__":
    sys.exit(main())
