"""The editor's content browser opens a behaviour tree and a collision shape in their windows."""
import os
import time
import unittest

from Xlib import X
from Xlib.ext import xtest

from harness import EDITOR_EXE, GameRun, PrivateDisplay
from screenshot import blank, capture_window, write_png
from test_console import Keyboard, region_difference
from test_editor import STARTED, run_centres, still, tab_centres, tab_row

ATTEMPTS = 10
# Press-to-release times tried in turn: ImGui counts a double click only when it sees down, up and down
# again in three frames within 0.3 s of its own clock, and software frames vary in length under load.
GAPS = (0.05, 0.09, 0.03, 0.12, 0.07, 0.04, 0.1, 0.06, 0.14, 0.08)


def is_folder_yellow(image, x, y):
    i = (y * image.width + x) * 4
    r, g, b = image.rgba[i:i + 3]
    return r > 180 and g > 150 and b < 130


def folder_centres(image, y):
    """The middles of the folder icons crossed by a row, left to right."""
    return run_centres(image, y, is_folder_yellow)


def folder_row(image):
    """The row through the middle of the first row of folder icons, or None when no folder shows (the
    browser lies along the bottom of the main dock)."""
    rows = [y for y in range(image.height // 2, image.height) if folder_centres(image, y)]
    if not rows:
        return None
    end = 0
    while end + 1 < len(rows) and rows[end + 1] == rows[end] + 1:
        end += 1
    return (rows[0] + rows[end]) // 2


def double_click(mouse, x, y, gap):
    xtest.fake_input(mouse.disp, X.MotionNotify, x=x, y=y)
    mouse.disp.sync()
    time.sleep(1.0)  # the browser sees the pointer over the tile before the presses
    for _ in range(2):
        xtest.fake_input(mouse.disp, X.ButtonPress, 1)
        mouse.disp.sync()
        time.sleep(gap)
        xtest.fake_input(mouse.disp, X.ButtonRelease, 1)
        mouse.disp.sync()
        time.sleep(gap)


def open_tile(window, mouse, x, y, opened):
    """Double-clicks a tile until opened(picture) holds: a missed double click only selects the tile,
    so trying again is safe, and the picture is checked before each new try."""
    image = None
    for attempt in range(ATTEMPTS):
        double_click(mouse, x, y, GAPS[attempt % len(GAPS)])
        image = still(window)
        if opened(image):
            return image
    return None


def dock_tabs(image):
    """The centres of the dock tabs along the top (none while one dock is open)."""
    row = tab_row(image)
    return [] if row is None else [(x, row) for x in tab_centres(image, row)]


def mouse_back(mouse):
    """The mouse's back button (X button 8), held long enough for a software frame to see it."""
    xtest.fake_input(mouse.disp, X.ButtonPress, 8)
    mouse.disp.sync()
    time.sleep(1.0)
    xtest.fake_input(mouse.disp, X.ButtonRelease, 8)
    mouse.disp.sync()


def listed(work, folder):
    """A folder's entries in the order the browser lays them out: the directory's own order."""
    return os.listdir(os.path.join(work, *folder.split("/")))


class EditorBrowserOpens(unittest.TestCase):
    def test_a_tree_and_a_shape_open_from_the_browser(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            # The log pane hidden, as the editor keeps it in imgui.ini: the browser spans the display's width,
            # so that every folder of the content's root lies on the grid's first row.
            with open(editor.work_path("imgui.ini"), "w") as f:
                f.write("[EditorPanes][Main]\nLog=640,0\n")
            window = editor.start_and_find_window(self, STARTED)
            root = still(window)
            self.assertFalse(blank(root))
            row = folder_row(root)
            self.assertIsNotNone(row, "the browser shows no folder")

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

            mouse = Keyboard(window)
            try:
                # Into BehaviorTrees (only trees there: no folder icon once inside), then open GuardPatrol.
                self.assertIsNotNone(open_tile(window, mouse, tile(entries.index("BehaviorTrees")), row,
                                               no_folder_shown), "the BehaviorTrees folder did not open")
                trees = still(window)
                prefs = editor.work_path("EditorAssets", "Preferences.json")

                def tree_opened(image):
                    with open(prefs) as f:
                        return "GuardPatrol.json" in f.read()

                index = listed(editor.work, "Content/BehaviorTrees").index("GuardPatrol.json")
                tree = open_tile(window, mouse, tile(index), row, tree_opened)
                self.assertIsNotNone(tree, "the behaviour tree was not opened")
                # Its dock window comes up over the browser.
                self.assertGreater(region_difference(trees, tree, 0, 0, tree.width, tree.height), 1.0)

                # The tree's dock has the display: its tab beside "Main"'s. Main's tab brings the browser back,
                # and the mouse's back button over it returns to the root folder.
                tabs = dock_tabs(tree)
                self.assertEqual(len(tabs), 2, tabs)
                mouse.click(*tabs[0])
                xtest.fake_input(mouse.disp, X.MotionNotify, x=tile(0), y=row)
                mouse.disp.sync()
                mouse_back(mouse)
                self.assertIsNotNone(folder_row(still(window)), "the browser did not return to the root folder")
                self.assertIsNotNone(open_tile(window, mouse, tile(entries.index("Shapes")), row, no_folder_shown),
                                     "the Shapes folder did not open")
                shapes = still(window)

                # The shape opens a dock of its own: a third tab (a missed double click only marks the tile).
                def shape_opened(image):
                    return len(dock_tabs(image)) == 3

                index = listed(editor.work, "Content/Shapes").index("Boulder.json")
                shape = open_tile(window, mouse, tile(index), row, shape_opened)
                self.assertIsNotNone(shape, "the shape was not opened")
                self.assertFalse(blank(shape))
                write_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "editor-browser.png"), shape)
            finally:
                mouse.close()

            self.assertTrue(editor.close_window())
            code = editor.wait(timeout=120)
            out = editor.stdout_lines()
            self.assertEqual(code, 0, "\n".join(out))
            self.assertFalse([line for line in out if line.startswith("[Error]") or "GL_ERROR" in line],
                             "\n".join(out))
            # The shipped shape loads whole: no member of it is skipped.
            self.assertFalse([line for line in out if line.startswith("[Warning]") and "boulder" in line.lower()],
                             "\n".join(out))


if __name__ == "__main__":
    unittest.main()
