import json
import os
import re
import unittest

from harness import GameRun, PrivateDisplay
from screenshot import blank, capture_window, check_against_reference, pixel
from test_player import CAMERA_PROBE, cameras, place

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
        with PrivateDisplay(), GameRun(flickering_torches=True) as game:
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

    # Where the player stands for the looks at the doorway and the kerb: on the floor left of both, out of
    # the boxes they read. The camera is then as far right as the backdrop lets it go, and both are in view.
    BESIDE_THE_CRATES = (-100.0, -352.0)
    looks = {}

    def shown_around(self, player):
        """The main scene with the player placed at `player`: its entities' boxes, a frame of it once
        the camera has settled, and a `mean` of a world box's brightness in that frame. One run for each
        place, shared by the tests that look there."""
        if player not in self.looks:
            ShippedSceneIsDrawn.looks[player] = self.look_around(player)
        scene, image, camera = self.looks[player]

        def box(name):
            """(centre x, centre y, half width, half height) of the named entity's transform."""
            entity = [e for e in scene["Data"]["entities"]["Data"] if e["Data"]["name"]["Data"] == name][0]
            transform = [c for c in entity["Data"]["components"]["Data"] if c["Type"] == "Transform"][0]["Data"]
            return tuple(transform[key]["Data"][a]["Data"] for key in ("position", "scale") for a in "xy")

        # One unit a pixel, the camera at the window's centre, y up.
        def mean(left, right, top, bottom):
            """Mean brightness of the world box (x left..right, y top..bottom) on screen."""
            xs = range(int(image.width / 2 + left - camera[0]), int(image.width / 2 + right - camera[0]))
            ys = range(int(image.height / 2 - (top - camera[1])), int(image.height / 2 - (bottom - camera[1])))
            values = [sum(pixel(image, x, y)) / 3.0 for y in ys for x in xs]
            self.assertTrue(values, "the box is not on screen")
            return sum(values) / len(values)

        return box, mean

    def look_around(self, player):
        """(the scene as stored, a frame, the camera's place in it) of a run with the player at `player`."""
        with PrivateDisplay(), GameRun(flickering_torches=True) as game:
            place(game, "MainScene", {"Player": player})
            with open(game.work_path("Content", "Scenes", "MainScene.json")) as f:
                scene = json.load(f)
            game.append_to_script("CameraFollow.lua", CAMERA_PROBE)
            window = game.start_and_find_window(self, ENTRY_APPLIED)
            last_lines = lambda: "\n".join(game.stdout_lines()[-30:])

            # Once the player has landed the camera that follows it comes to rest: its last three reports
            # agree, and the frame on screen was drawn after the first of them.
            def at_rest():
                last = cameras(game)[-3:]
                return len(last) == 3 and all(abs(a - b) <= 0.01 for p in last for a, b in zip(p, last[0]))
            self.assertTrue(game.wait_for(at_rest), last_lines())
            image = capture_window(window)
            camera = cameras(game)[-1]
            self.assertTrue(game.close_window())
            game.wait()
        return scene, image, camera

    def test_the_doorway_behind_the_gate_is_drawn_where_the_cellar_door_is(self):
        # The "Cellar Door" trigger leads into the cellar; a doorway is drawn over it: a dark opening in a
        # frame of stone, where the backdrop showed before.
        box, mean = self.shown_around(self.BESIDE_THE_CRATES)
        cx, cy, sx, sy = box("Cellar Door")
        opening = mean(cx - 0.35 * sx, cx + 0.35 * sx, cy + 0.35 * sy, cy - 0.15 * sy)
        jambs = (mean(cx - 0.95 * sx, cx - 0.8 * sx, cy, cy - 0.7 * sy) +
                 mean(cx + 0.8 * sx, cx + 0.95 * sx, cy, cy - 0.7 * sy)) / 2.0
        self.assertLess(opening, 30.0, "no dark doorway where the Cellar Door is (%.1f)" % opening)
        self.assertGreater(jambs, 2.0 * opening + 15.0,
                           "no frame of stone around the doorway (opening %.1f, frame %.1f)" % (opening, jambs))

    def test_a_kerb_stone_is_drawn_across_the_crate_stop_on_the_floor(self):
        # Pushed right, the crates stop at the invisible "Crate Stop"; a low stone is drawn there, on the
        # floor and as wide as the stop, where the backdrop showed before, so the stop is seen.
        box, mean = self.shown_around(self.BESIDE_THE_CRATES)
        sx, _, shx, _ = box("Crate Stop")
        fx, fy, fhx, fhy = box("Floor")
        left, right, floor = sx - shx, sx + shx, fy + fhy

        # The stone's face (inside its outline) and the backdrop just above it. The torches flicker:
        # the lit stone reads 46 or more against a backdrop near 19, the bare floor 16.
        stone = mean(left + 4, right - 4, floor + 14, floor + 3)
        above = mean(left + 4, right - 4, floor + 60, floor + 40)
        beside = mean(right + 20, right + 60, floor + 14, floor + 3)
        self.assertGreater(stone, 1.5 * max(above, beside) + 5.0,
                           "no stone drawn across the crate stop (stone %.1f, above %.1f, beside %.1f)"
                           % (stone, above, beside))


if __name__ == "__main__":
    unittest.main()
