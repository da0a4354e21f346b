import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput, index_in_order
from screenshot import blank, capture_until, region_difference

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


def is_blue(image, x, y):
    i = (y * image.width + x) * 4
    r, g, b = image.rgba[i:i + 3]
    return b > 100 and b > r + 50 and g > r + 15


def run_centres(image, row, inside_colour):
    """The middles of the runs wider than 20 pixels along a row whose pixels have the colour, left to right."""
    centres, start = [], None
    for x in range(image.width + 1):
        inside = x < image.width and inside_colour(image, x, row)
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            if x - start > 20:
                centres.append((start + x) // 2)
            start = None
    return centres


def tab_centres(image, row):
    """The tabs of a tab bar along a row: its blue runs."""
    return run_centres(image, row, is_blue)


def tab_row(image):
    """The first row below the title bar that crosses more than one tab."""
    for y in range(20, 80):
        if len(tab_centres(image, y)) > 1:
            return y
    return None


class EditorRuns(unittest.TestCase):
    def test_the_editor_shows_its_main_dock_and_ends_cleanly(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window = editor.start_and_find_window(self, STARTED)
            # The main dock fills the window: its title bar and tab row run along the top.
            browser = capture_until(window, lambda image: not blank(image) and blue_pixels(image, 0, 60) > 300 and
                                    tab_row(image) is not None)
            self.assertIsNotNone(browser, "the main dock was not drawn with a tab bar along the top")

            # Its second tab is the level editor on MainScene: choosing it shows the scene in place
            # of the content browser.
            row = tab_row(browser)
            tabs = tab_centres(browser, row)
            self.assertEqual(len(tabs), 4, tabs)
            XInput(window).click(tabs[1], row)
            level = capture_until(window, lambda image: region_difference(browser, image, 0, row + 20, image.width,
                                                                          image.height) > 3.0)
            self.assertIsNotNone(level, "the level editor did not replace the browser")
            self.assertTrue(editor.close_window())
            code = editor.wait()

            out = editor.stdout_lines()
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
            self.assertTrue([line for line in out if line.startswith("[Message]: Loaded: ")
                             and line.lower().endswith("mainscene.json")], "\n".join(out))


if __name__ == "__main__":
    unittest.main()
