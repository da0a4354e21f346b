import json
import re
import unittest

from harness import GameRun, PrivateDisplay, XInput, index_in_order
from screenshot import capture_window, compare

# The greeting is the scene's saved value of the serialised field.
GREETING = "[Message]: Greeter: Hello from MainScene in %s (visit %d, speed 2.5)"

# Appended to the camera's script in the run's Content copy: after each of its updates the camera and
# the player it follows report where they are.
CAMERA_PROBE = """
local followUpdate = CameraFollow.onUpdate
function CameraFollow:onUpdate()
    followUpdate(self)
    local view = self.entity:GetTransform()
    local followed = self.followed and self.followed:GetTransform()
    if view and followed then
        print(string.format("probe: camera %.1f player %.1f", view.position.x, followed.position.x))
        io.stdout:flush()
    end
end
"""
PROBE_LINE = re.compile(r"^probe: camera (-?[\d.]+) player (-?[\d.]+)$")


def positions(game, after=0):
    """(camera x, player x) of each probe report from line `after` on."""
    found = []
    for line in game.stdout_lines()[after:]:
        match = PROBE_LINE.match(line)
        if match:
            found.append((float(match.group(1)), float(match.group(2))))
    return found


class ThePlayerScript(unittest.TestCase):
    def test_counts_visits_in_the_save_document_and_switches_scenes_on_a_key(self):
        with PrivateDisplay(), GameRun() as game:
            window = game.start_and_find_window(self, "[Message]: Greeter: onUpdate frame 1")
            # A tap of 12 ms, within one frame: the script sees the key go down all the same.
            XInput(window).tap("F2")
            switched = game.wait_for_line(GREETING % ("cellar", 2))
            self.assertTrue(game.close_window(), "the game's window was not found")
            game.wait()
            out = game.stdout_lines()
            self.assertTrue(switched, "\n".join(out))
            expected = [
                GREETING % ("mainscene", 1),
                "[Message]: Greeter: switching to Cellar",
                "[Message]: Applied Scene cellar.json",
                GREETING % ("cellar", 2),
            ]
            self.assertIsNotNone(index_in_order(out, expected), "\n".join(out))
            saved = json.loads(game.read_user_file("local", "save.json"))
            self.assertEqual(saved["visits"], 2)

    def test_the_main_camera_follows_the_player(self):
        with PrivateDisplay(), GameRun() as game:
            game.append_to_script("CameraFollow.lua", CAMERA_PROBE)
            window = game.start_and_find_window(self, "[Message]: Greeter: onUpdate frame 1")
            self.assertTrue(game.wait_for(lambda: len(positions(game)) >= 3), "no probe report")
            before = capture_window(window)
            start = game.mark()
            camera, player = positions(game)[-1]

            # Walking needs the key held while the script looks: it is held until the player has walked.
            keys = XInput(window)
            keys.key_down("Right")
            try:
                walked = game.wait_for(lambda: any(p > player + 200 for _, p in positions(game, start)))
            finally:
                keys.key_up("Right")
            self.assertTrue(walked, "the player did not walk:\n" + "\n".join(game.stdout_lines()[-20:]))
            # The camera keeps its distance to the player: it closes most of the gap the walk opened.
            offset = camera - player
            caught_up = game.wait_for(lambda: any(c > camera + 150 and abs((c - p) - offset) < 20
                                                  for c, p in positions(game, start)))
            self.assertTrue(caught_up, "the camera did not follow:\n" + "\n".join(game.stdout_lines()[-20:]))
            # The picture shows it: two more reports, so the frame with the camera moved has been presented.
            shown = game.mark()
            self.assertTrue(game.wait_for(lambda: len(positions(game, shown)) >= 2))
            after = capture_window(window)

            self.assertTrue(game.close_window())
            game.wait()
            out = game.stdout_lines()
            self.assertFalse([line for line in out if line.startswith("[Error]")], "\n".join(out))
            # Only the player's sprite would move under a still view; a following camera moves the whole
            # scene across the window.
            self.assertGreater(compare(before, after)[1], 0.05)


if __name__ == "__main__":
    unittest.main()
