import json
import time
import unittest

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest

from harness import GameRun, PrivateDisplay, index_in_order
from screenshot import capture_window, compare


def press_key(game, name, held=0.3):
    """Focuses the game's window and presses and releases a key there through XTEST."""
    window_id = game._find_window()
    if window_id is None:
        return False
    disp = xdisplay.Display()
    try:
        window = disp.create_resource_object("window", window_id)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        disp.sync()
        keycode = disp.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(disp, X.KeyPress, keycode)
        disp.sync()
        time.sleep(held)  # held across several frames, so the scripts see it down
        xtest.fake_input(disp, X.KeyRelease, keycode)
        disp.sync()
        return True
    finally:
        disp.close()


# The greeting is the scene's saved value of the serialised field.
GREETING = "[Message]: Greeter: Hello from MainScene in %s (visit %d, speed 2.5)"


class ThePlayerScript(unittest.TestCase):
    def test_counts_visits_in_the_save_document_and_switches_scenes_on_a_key(self):
        with PrivateDisplay(), GameRun() as game:
            game.start()
            started = game.wait_for_line("[Message]: Greeter: onUpdate frame 1")
            self.assertTrue(started, "\n".join(game.stdout_lines()))
            self.assertTrue(press_key(game, "F2"), "the game's window was not found")
            switched = game.wait_for_line(GREETING % ("cellar", 2), timeout=60)
            self.assertTrue(game.close_window(), "the game's window was not found")
            game.wait(timeout=60)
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
            window = game.start_and_find_window(self, "[Message]: Greeter: onUpdate frame 1")
            time.sleep(3)  # the crates settle
            before = capture_window(window)
            self.assertTrue(press_key(game, "Right", held=0.6), "the game's window was not found")
            time.sleep(3)  # the camera catches up
            after = capture_window(window)
            self.assertTrue(game.close_window())
            game.wait(timeout=60)
            out = game.stdout_lines()
            self.assertFalse([line for line in out if line.startswith("[Error]")], "\n".join(out))
            # Only the player's sprite would move under a still view; a following camera moves
            # the whole scene across the window.
            self.assertGreater(compare(before, after)[1], 0.05)


if __name__ == "__main__":
    unittest.main()
