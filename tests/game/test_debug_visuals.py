"""The visuals tab in the running game: colliders drawn over the picture when switched on."""
import time
import unittest

from harness import GameRun, PrivateDisplay
from screenshot import capture_window
from test_console import ENTRY_APPLIED, Keyboard, capture_when, region_difference, still_capture

# The window "Debug" opens at ImGui's default place (60, 60); the visuals tab is the first, and its
# first line is the check box "Draw Collision Shapes" (its label is clickable too).
COLLISION_SHAPES_BOX = (120, 120)


class DebugVisuals(unittest.TestCase):
    def test_collision_shapes_are_drawn_over_the_game_when_switched_on(self):
        with PrivateDisplay(), GameRun() as game:
            window = game.start_and_find_window(self, ENTRY_APPLIED)
            keys = Keyboard(window)
            try:
                keys.focus()
                hidden = still_capture(window)
                w, h = hidden.width, hidden.height
                time.sleep(2)
                moving = capture_window(window)

                def game_area(image, reference):
                    # Below the debug window, where the ground lies.
                    return region_difference(image, reference, 0, h // 2, w, h)

                def debug_window(image):
                    return region_difference(image, hidden, 60, 60, 200, 100, step=2)

                keys.tap("grave")
                keys.tap("grave")
                opened = capture_when(window, lambda image: debug_window(image) > 8.0)
                self.assertGreater(debug_window(opened), 8.0)
                before = still_capture(window)
                self.assertLess(game_area(before, hidden), 2.0 + 2 * game_area(moving, hidden))

                keys.click(*COLLISION_SHAPES_BOX)
                drawn = capture_when(window, lambda image: game_area(image, before) > 4.0)
                self.assertGreater(game_area(drawn, before), 4.0 + 2 * game_area(moving, hidden))
            finally:
                keys.close()

            self.assertTrue(game.close_window())
            game.wait(timeout=120)
            log = game.log_lines()
            self.assertFalse([line for line in log if line.startswith("[Error]")], "\n".join(log))


if __name__ == "__main__":
    unittest.main()
