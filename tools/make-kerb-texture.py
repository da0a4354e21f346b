#!/usr/bin/env python3
"""Draws the hall's kerb stone, the low dressed stone that the crates come to rest against, as a PNG.

Grey like the hall's other stones (stone.png), so the palette and the scene's tint colour it as
they colour them: a worn, lighter tread on top, a shadowed arris below it, a rough face with chisel
marks, a dark joint around it and rounded top corners. Run from the repository root; the file is
committed, so this only needs running to change it.
"""
import random
from pathlib import Path

from pngwrite import write_png

WIDTH, HEIGHT = 32, 12
MORTAR = 70



def kerb():
    noise = random.Random(7)  # the same stone on every run
    shades = [[noise.randint(0, 22) for _ in range(WIDTH)] for _ in range(HEIGHT)]
    chisel = {(noise.randrange(3, WIDTH - 3), noise.randrange(6, HEIGHT - 2)) for _ in range(7)}

    def pixel(x, y):
        corner = (x in (0, WIDTH - 1)) and y == 0
        if corner:
            return (0, 0, 0, 0)
        if x in (0, WIDTH - 1) or y in (0, HEIGHT - 1) or (y == 1 and x in (1, WIDTH - 2)):
            shade = MORTAR
        elif y <= 3:
            shade = 178 + shades[y][x]  # the tread, worn pale
        elif y == 4:
            shade = 108 + shades[y][x] // 3  # the arris in its own shadow
        elif (x, y) in chisel:
            shade = 96
        else:
            shade = 128 + shades[y][x] + (8 if y == 5 else 0)
        return (shade, shade, shade, 255)
    return pixel


def main():
    write_png(Path("Content/RawAssets/Textures/kerb.png"), WIDTH, HEIGHT, kerb())


if __name__ == "__main__":
    main()
