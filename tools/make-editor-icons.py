#!/usr/bin/env python3
"""Draws the level editor's icons and the block-out wall texture as small PNG files.

Run from the repository root; the files are committed, so this only needs running to change them.
"""
import math
from pathlib import Path

from pngwrite import write_png

SIZE = 32



def icon(test, colour=(235, 235, 235)):
    """A white shape on transparency: test(x, y) in [-1, 1] square coordinates, y up."""
    def pixel(x, y):
        u = (x + 0.5) / SIZE * 2 - 1
        v = 1 - (y + 0.5) / SIZE * 2
        return (*colour, 255) if test(u, v) else (0, 0, 0, 0)
    return pixel


def in_triangle(u, v, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((u, v), a, b), side((u, v), b, c), side((u, v), c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


ICONS = {
    "EditorAssets/Icons/PlayIcon.png": icon(lambda u, v: in_triangle(u, v, (-0.6, 0.75), (-0.6, -0.75), (0.75, 0.0))),
    "EditorAssets/Icons/BuildIcon.png": icon(
        lambda u, v: (abs(u) < 0.7 and -0.2 < v < 0.1) or (abs(u - 0.1) < 0.12 and -0.9 < v < -0.2)
        or (abs(u) < 0.25 and 0.1 <= v < 0.75)),
    "EditorAssets/Icons/GridIcon.png": icon(
        lambda u, v: any(abs(u - g) < 0.07 or abs(v - g) < 0.07 for g in (-0.8, -0.27, 0.27, 0.8))
        and abs(u) < 0.87 and abs(v) < 0.87),
    "EditorAssets/Icons/MoveIcon.png": icon(
        lambda u, v: (abs(u) < 0.1 and abs(v) < 0.6) or (abs(v) < 0.1 and abs(u) < 0.6)
        or any(in_triangle(u, v, *t) for t in (
            ((0, 0.95), (-0.3, 0.55), (0.3, 0.55)), ((0, -0.95), (-0.3, -0.55), (0.3, -0.55)),
            ((0.95, 0), (0.55, -0.3), (0.55, 0.3)), ((-0.95, 0), (-0.55, -0.3), (-0.55, 0.3))))),
    "EditorAssets/Icons/FolderIcon.png": icon(
        lambda u, v: (abs(u) < 0.85 and -0.7 < v < 0.45) or (-0.85 < u < -0.1 and 0.45 <= v < 0.65),
        (220, 190, 90)),
    "EditorAssets/SelectionIcon.png": icon(
        lambda u, v: in_triangle(u, v, (-0.6, 0.85), (-0.6, -0.5), (0.45, 0.05))
        or in_triangle(u, v, (-0.1, -0.1), (0.1, -0.2), (0.35, -0.85))),
    "EditorAssets/BlockoutIcon.png": icon(
        lambda u, v: abs(u) < 0.85 and abs(v) < 0.6 and not (abs(u) < 0.68 and abs(v) < 0.43)),
    "EditorAssets/ScaleIcon.png": icon(
        lambda u, v: (abs(u + 0.35) < 0.45 and abs(v + 0.35) < 0.45)
        or (abs(u - v) < 0.15 and u > 0 and u < 0.85) or (0.5 < u < 0.9 and 0.5 < v < 0.9)),
    "EditorAssets/RotationIcon.png": icon(
        lambda u, v: 0.55 < math.hypot(u, v) < 0.8 and not (u > 0 and v > 0 and v < u)
        or in_triangle(u, v, (0.45, 0.1), (1.0, 0.1), (0.72, -0.3))),
}


def wall_tile(x, y):
    """Bricks: 64 x 64, two courses of 32 x 32 offset by half a brick, grey with dark mortar."""
    course = y // 32
    bx = (x + (16 if course % 2 else 0)) % 32
    mortar = y % 32 < 2 or bx < 2
    shade = 70 if mortar else 150 + ((x * 7 + y * 13) % 23)
    return (shade, shade, shade, 255)


def main():
    for name, pixel in ICONS.items():
        write_png(Path(name), SIZE, SIZE, pixel)
    write_png(Path("Content/RawAssets/Textures/wall_tiles.png"), 64, 64, wall_tile)


if __name__ == "__main__":
    main()
