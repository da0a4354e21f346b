import time
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, index_in_order
from screenshot import blank, capture_window

STARTED = "[Message]:  - - - - - END SYSTEMS TEST - - - - - "
SHUTDOWN = "[Message]:  - - - - - SHUTDOWN - - - - - "


def blue_pixels(image, top, bottom):
    """Sampled pixels between the rows that have the blue of ImGui's focused title bar and tabs."""
    count = 0
    for y in range(top, min(bottom, image.height), 2):
        base = y * image.width * 4
        for x in range(0, image.width, 4):
            r, g, b = image.rgba[base + x * 4:base + x * 4 + 3]
            count += b > 100 and b > r + 50 and g > r + 15
    return count


class EditorRuns(unittest.TestCase):
    def test_the_editor_shows_its_main_dock_and_ends_cleanly(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window = editor.start_and_find_window(self, STARTED)
            # The main dock fills the window: its title bar and tab row run along the top.
            image, shown = None, False
            deadline = time.time() + 120
            while not shown and time.time() < deadline:
                time.sleep(1)
                image = capture_window(window)
                shown = not blank(image) and blue_pixels(image, 0, 60) > 300
            self.assertTrue(editor.close_window())
            code = editor.wait(timeout=120)

            out = editor.stdout_lines()
            self.assertTrue(shown, "the main dock was not drawn")
            self.assertEqual(code, 0, "\n".join(out))
            self.assertIsNotNone(index_in_order(out, ["[Message]: Running Engine...", STARTED, SHUTDOWN]),
                                 "\n".join(out))
            self.assertTrue(out[-1].startswith("[Message]: TimeSinceStartup: "), out[-1])
            self.assertFalse([line for line in out if line.startswith("[Error]") or "GL_ERROR" in line],
                             "\n".join(out))
            # The editor is not the game: no scene is switched in and the debug console does not run.
            self.assertFalse([line for line in out if line.startswith("[Message]: Applied Scene")], "\n".join(out))
            self.assertNotIn("[Message]: Config loaded: F5 reloads the scene, the grave-accent key opens the console.",
                             out)


if __name__ == "__main__":
    unittest.main()
