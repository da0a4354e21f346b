import os
import re
import unittest

from harness import GameRun, PrivateDisplay
from screenshot import blank, capture_window, check_against_reference

ENTRY_APPLIED = "[Message]: Applied Scene mainscene.json"

# Appended to the crates' script in the run's Content copy: after each update a crate reports whether it
# moved since the last.
CRATE_PROBE = """
local dustUpdate = CrateDust.onUpdate
function CrateDust:onUpdate()
    dustUpdate(self)
    local p = self.entity:GetTransform().position
    local moved = self.lastX == nil or math.abs(p.x - self.lastX) > 0.01 or math.abs(p.y - self.lastY) > 0.01
    self.lastX, self.lastY = p.x, p.y
    print(string.format("probe: %s %s", self.entity.name, moved and "moving" or "resting"))
    io.stdout:flush()
end
"""
PROBE_LINE = re.compile(r"^probe: (Crate \d+) (moving|resting)$")


def crates_resting(game, crates, updates=5):
    """Whether every crate has reported resting in its last few updates."""
    reports = {}
    for line in game.stdout_lines():
        match = PROBE_LINE.match(line)
        if match:
            reports.setdefault(match.group(1), []).append(match.group(2))
    return (len(reports) == crates and
            all(len(states) >= updates and set(states[-updates:]) == {"resting"} for states in reports.values()))


class ShippedSceneIsDrawn(unittest.TestCase):
    def test_main_scene_frame_matches_the_reference(self):
        with PrivateDisplay(), GameRun() as game:
            with open(game.work_path("Content", "Scenes", "MainScene.json")) as f:
                crates = len(set(re.findall(r'"Data": "(Crate \d+)"', f.read())))
            game.append_to_script("CrateDust.lua", CRATE_PROBE)
            window = game.start_and_find_window(self, ENTRY_APPLIED)
            # Once the crates rest only the embers, the torches' light and the guard move; the reference
            # allows for them. The frame on screen was drawn after one of the last reports.
            rested = game.wait_for(lambda: crates_resting(game, crates, updates=6))
            image = capture_window(window)
            self.assertTrue(game.close_window())
            game.wait()

            out = game.stdout_lines()
            self.assertFalse([line for line in out if "GL_ERROR" in line or "Missing Shader" in line],
                             "\n".join(out))
            self.assertFalse([line for line in out if line.startswith("[Error]")], "\n".join(out))
            self.assertTrue(rested, "the crates did not come to rest:\n" + "\n".join(out[-30:]))
            self.assertFalse(blank(image))
            check_against_reference(self, image, "mainscene.png")


if __name__ == "__main__":
    unittest.main()
