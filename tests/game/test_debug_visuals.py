"""The visuals tab in the running game: colliders drawn over the picture when switched on."""
import unittest

from harness import GameRun, PrivateDisplay, XInput
from screenshot import capture_until, share
from test_console import DEBUG_WINDOW, HEIGHT, WIDTH, overlay_grey, start_scene

# The window "Debug" opens at ImGui's default place (60, 60); the visuals tab is the first, and its
# first line is the check box "Draw Collision Shapes" (its label is clickable too).
COLLISION_SHAPES_BOX = (120, 120)
# Below the debug window, where the ground and the walls lie.
GAME_AREA = (0, HEIGHT // 2, WIDTH, HEIGHT)


def collider_green(r, g, b):
    """The colliders' half-transparent green over the scene, which has no such green of its own."""
    return g > 100 and g > r + 50 and g > b + 30


class DebugVisuals(unittest.TestCase):
    def test_collision_shapes_are_drawn_over_the_game_when_switched_on(self):
        with PrivateDisplay(), GameRun() as game:
            window, hidden = start_scene(self, game)
            self.assertLess(share(hidden, GAME_AREA, collider_green), 0.005)
            keys = XInput(window)
            keys.tap("grave", "grave")
            opened = capture_until(window, lambda image: share(image, DEBUG_WINDOW, overlay_grey, step=2) > 0.4)
            self.assertIsNotNone(opened, "the window Debug was not shown")
            self.assertLess(share(opened, GAME_AREA, collider_green), 0.005, "colliders drawn before the switch")

            keys.click(*COLLISION_SHAPES_BOX)
            # The ground and the walls are large: a good share of the game area turns green.
            drawn = capture_until(window, lambda image: share(image, GAME_AREA, collider_green) > 0.1)
            self.assertIsNotNone(drawn, "the colliders were not drawn")

            self.assertTrue(game.close_window())
            game.wait()
            log = game.log_lines()
            self.assertFalse([line for line in log if line.startswith("[Error]")], "\n".join(log))


if __name__ == "__main__":
    unittest.main()
