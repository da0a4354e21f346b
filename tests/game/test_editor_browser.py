"""The editor's content browser opens a behaviour tree and a collision shape in their windows."""
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import blank, capture_until, region_difference, write_png
from test_editor import STARTED, is_blue, run_centres


def is_folder_yellow(image, x, y):
    i = (y * image.width + x) * 4
    r, g, b = image.rgba[i:i + 3]
    return r > 180 and g > 150 and b < 130


def folder_centres(image, y):
    """The middles of the folder icons crossed by a row, left to right."""
    return run_centres(image, y, is_folder_yellow)


def folder_row(image):
    """The row through the middle of the first row of folder icons, or None when no folder shows."""
    rows = [y for y in range(40, image.height // 2) if folder_centres(image, y)]
    if not rows:
        return None
    first = [y for y in rows if y - rows[0] < 200]
    return (first[0] + first[-1]) // 2


def title_bar_right_of(image, left):
    """Sampled title-bar blue pixels below the main dock's tab row and right of a column."""
    count = 0
    for y in range(50, image.height // 2, 2):
        for x in range(left, image.width, 4):
            count += is_blue(image, x, y)
    return count


def listed(work, folder):
    """A folder's entries in the order the browser lays them out: the directory's own order."""
    return os.listdir(os.path.join(work, *folder.split("/")))


class EditorBrowserOpens(unittest.TestCase):
    def test_a_tree_and_a_shape_open_from_the_browser(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window = editor.start_and_find_window(self, STARTED)
            root = capture_until(window, lambda image: not blank(image) and folder_row(image) is not None)
            self.assertIsNotNone(root, "the browser shows no folder")
            row = folder_row(root)

            # Tiles run left to right in directory order; the first two folders give the grid's origin and
            # pitch (the tile size and the spacing between tiles), so no layout constant is assumed here.
            entries = listed(editor.work, "Content")
            folders = [i for i, name in enumerate(entries) if os.path.isdir(editor.work_path("Content", name))]
            centres = folder_centres(root, row)
            self.assertGreaterEqual(len(centres), 2, centres)
            pitch = (centres[1] - centres[0]) / (folders[1] - folders[0])
            first = centres[0] - folders[0] * pitch

            def tile(index):
                self.assertLess(first + index * pitch, root.width, "the tile is not on the first row")
                return int(first + index * pitch)

            def no_folder_shown(image):
                return not folder_centres(image, row)

            # Each tile is opened with one double click, its two clicks 100 ms apart, as a person makes it.
            mouse = XInput(window)
            # Into BehaviorTrees (only trees there: no folder icon once inside), then open GuardPatrol.
            mouse.double_click(tile(entries.index("BehaviorTrees")), row)
            trees = capture_until(window, no_folder_shown)
            self.assertIsNotNone(trees, "the BehaviorTrees folder did not open")
            prefs = editor.work_path("EditorAssets", "Preferences.json")

            def tree_opened():
                if not os.path.exists(prefs):
                    return False
                with open(prefs) as f:
                    return "GuardPatrol.json" in f.read()

            self.assertFalse(tree_opened())
            mouse.double_click(tile(listed(editor.work, "Content/BehaviorTrees").index("GuardPatrol.json")), row)
            self.assertTrue(editor.wait_for(tree_opened), "the behaviour tree was not opened")
            # Its dock window comes up over the browser.
            self.assertIsNotNone(capture_until(window, lambda image: region_difference(trees, image, 0, 0, image.width,
                                                                                       image.height) > 1.0),
                                 "the behaviour tree's window was not shown")

            # The tree's window covers the tiles: a click on the browser's empty space brings its dock
            # back to the front, and the mouse's back button (X button 8) over it returns to the root folder.
            mouse.click(root.width - 40, root.height - 40)
            mouse.click(root.width - 40, root.height - 40, button=8)
            self.assertIsNotNone(capture_until(window, lambda image: folder_row(image) is not None),
                                 "the browser did not return to the root folder")
            mouse.double_click(tile(entries.index("Shapes")), row)
            shapes = capture_until(window, no_folder_shown)
            self.assertIsNotNone(shapes, "the Shapes folder did not open")

            # Boulder is alone in its folder: nothing lies right of its tile until the shape's window
            # comes up over it with its blue title bar (a single click only marks the tile).
            def shape_opened(image):
                return title_bar_right_of(image, int(first + 1.5 * pitch)) > title_bar_right_of(shapes, 0) + 50

            mouse.double_click(tile(listed(editor.work, "Content/Shapes").index("Boulder.json")), row)
            shape = capture_until(window, shape_opened)
            self.assertIsNotNone(shape, "the shape was not opened")
            self.assertFalse(blank(shape))
            write_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "editor-browser.png"), shape)

            self.assertTrue(editor.close_window())
            code = editor.wait()
            out = editor.stdout_lines()
            self.assertEqual(code, 0, "\n".join(out))
            self.assertFalse([line for line in out if line.startswith("[Error]") or "GL_ERROR" in line],
                             "\n".join(out))
            # The shipped shape loads whole: no member of it is skipped.
            self.assertFalse([line for line in out if line.startswith("[Warning]") and "boulder" in line.lower()],
                             "\n".join(out))


if __name__ == "__main__":
    unittest.main()
