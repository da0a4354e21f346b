#!/usr/bin/env python3
"""Lists the project's includes by folder and fails on any that points up a layer.

Each folder is a layer; a file includes only its own layer and those below it (docs/building.md, "Layout").
Usage: tools/check-layers.py [--list]   (--list prints every folder-to-folder arrow with its count)
"""
import os
import re
import sys
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = {
    "engine": 1, "assets": 2, "scripting": 3,
    "audio": 4, "graphics": 4, "physics": 4, "ai": 4,
    "scripting/api": 5, "debug": 6, "editor": 6, "app": 7,
}
# Subsystems of one layer include each other only where one uses the other.
ALLOWED_SIDEWAYS = {
    ("ai", "physics"),  # perception casts rays for line of sight
    ("editor", "debug"),  # the property inspector and the ImGui context are shared
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(path):
    if path.startswith("scripting/api/"):
        return "scripting/api"
    return path.split("/", 1)[0]


def main():
    arrows = Counter()
    upward = []
    for top in LAYERS:
        if "/" in top:
            continue
        for base, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(base, name), ROOT)
                with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if not os.path.exists(os.path.join(ROOT, target)):
                        continue  # a header of the same folder or of a library
                    a, b = folder(path), folder(target)
                    if a == b:
                        continue
                    arrows[(a, b)] += 1
                    if LAYERS[b] > LAYERS[a] or (LAYERS[b] == LAYERS[a] and (a, b) not in ALLOWED_SIDEWAYS):
                        upward.append(f"{path} -> {target}")
    if "--list" in sys.argv:
        for (a, b), n in sorted(arrows.items(), key=lambda x: (-LAYERS[x[0][0]], x[0])):
            print(f"{a} ({LAYERS[a]}) -> {b} ({LAYERS[b]}): {n}")
    for line in upward:
        print("upward include:", line)
    print(f"{len(upward)} upward includes in {sum(arrows.values())} includes between folders")
    return 1 if upward else 0


if __name__ == "__main__":
    sys.exit(main())
