import time
import unittest

from harness import GameRun, PrivateDisplay
from screenshot import blank, capture_window, check_against_reference, compare

ENTRY_APPLIED = "[Message]: Applied Scene mainscene.json"


def settled(previous, image):
    """True when two captures differ at most in small moving details (the torches' embers)."""
    return compare(previous, image)[1] < 0.001


class ShippedSceneIsDrawn(unittest.TestCase):
    def test_main_scene_frame_matches_the_reference(self):
        with PrivateDisplay(), GameRun() as game:
            window = game.start_and_find_window(self, ENTRY_APPLIED)
            # Once the crates rest only the embers move: two captures a while apart agree but for them.
            # A blank window (before the scene's first frame, which can take seconds on a busy machine)
            # does not count.
            previous, image, still = None, None, False
            deadline = time.time() + 180
            while not still and time.time() < deadline:
                time.sleep(3)
                previous, image = image, capture_window(window)
                still = previous is not None and settled(previous, image) and not blank(image)
            self.assertTrue(game.close_window())
            game.wait(timeout=120)

            out = game.stdout_lines()
            self.assertFalse([line for line in out if "GL_ERROR" in line or "Missing Shader" in line],
                             "\n".join(out))
            self.assertFalse([line for line in out if line.startswith("[Error]")], "\n".join(out))
            self.assertTrue(still, "the still scene kept changing")
            check_against_reference(self, image, "mainscene.png")


if __name__ == "__main__":
    unittest.main()
