"""The editor's content browser opens a behaviour tree and a collision shape in their windows; a tree node
deleted there is saved."""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import Colour, blank, capture_until, points, region_difference, write_png
from test_editor import STARTED, is_folder_yellow, run_centres, tab_centres, tab_row

# A Selector's box in a behaviour tree's graph.
SELECTOR = Colour.between(red=(0, 9), green=(95, 110), blue=(0, 9))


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


def root_box(image):
    """The middle of the pixels in a Selector's colour, the kind of GuardPatrol's root: a point on its box, or
    None while no such box shows."""
    found = points(image, SELECTOR, (0, 0, image.width, image.height), step=2)
    if not found:
        return None
    return sorted(x for x, _ in found)[len(found) // 2], sorted(y for _, y in found)[len(found) // 2]


def tree_node_names(path):
    with open(path) as f:
        return [node["Data"]["Name"]["Data"] for node in json.load(f)["Data"]["Nodes"]["Data"]]


def dock_tabs(image):
    """The centres of the dock tabs along the top (none while one dock is open)."""
    row = tab_row(image)
    return [] if row is None else [(x, row) for x in tab_centres(image, row)]


def listed(work, folder):
    """A folder's entries in the order the browser lays them out: the directory's own order, without the hidden
    ones (a name that begins with a dot), which the browser does not show."""
    return [name for name in os.listdir(os.path.join(work, *folder.split("/"))) if not name.startswith(".")]


class BrowserGrid:
    """Where the browser's tiles lie along its first row, read from the content's root folder as first shown.

    Tiles run left to right in directory order; the first two folders give the grid's origin and pitch (the
    tile size and the spacing between tiles), so no layout constant is assumed here."""

    def __init__(self, test, root, work):
        self.test, self.work = test, work
        self.width = root.width
        self.row = folder_row(root)
        entries = listed(work, "Content")
        folders = [i for i, name in enumerate(entries) if os.path.isdir(os.path.join(work, "Content", name))]
        centres = folder_centres(root, self.row)
        test.assertGreaterEqual(len(centres), 2, centres)
        self.pitch = (centres[1] - centres[0]) / (folders[1] - folders[0])
        self.first = centres[0] - folders[0] * self.pitch

    def tile(self, index):
        """The column of the middle of the tile at that place of the listing (on the grid's row)."""
        self.test.assertLess(self.first + index * self.pitch, self.width, "the tile is not on the first row")
        return int(self.first + index * self.pitch)

    def shows(self, image, folder):
        """Whether the row shows the folder's own folders (on its first row) where its listing puts them: the
        browser is in that folder."""
        entries = listed(self.work, folder)
        expected = [self.first + i * self.pitch for i, name in enumerate(entries)
                    if os.path.isdir(os.path.join(self.work, *folder.split("/"), name))
                    and self.first + i * self.pitch < image.width]
        found = folder_centres(image, self.row)
        return len(found) == len(expected) and all(abs(a - b) <= 4 for a, b in zip(found, expected))


def start_with_wide_browser(test, editor):
    """Starts the editor with the log pane hidden, as the editor keeps it in imgui.ini: the browser spans the
    display's width, so that every folder of the content's root lies on the grid's first row. Returns the
    editor's window and the browser's grid once the browser shows its folders."""
    with open(editor.work_path("imgui.ini"), "w") as f:
        f.write("[EditorPanes][Main]\nLog=640,0\n")
    window = editor.start_and_find_window(test, STARTED)
    root = capture_until(window, lambda image: not blank(image) and folder_row(image) is not None)
    test.assertIsNotNone(root, "the browser shows no folder")
    return window, BrowserGrid(test, root, editor.work)


class EditorBrowserOpens(unittest.TestCase):
    def test_a_tree_and_a_shape_open_from_the_browser(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window, grid = start_with_wide_browser(self, editor)
            row, tile = grid.row, grid.tile
            entries = listed(editor.work, "Content")

            def no_folder_shown(image):
                return not folder_centres(image, row)

            # Each tile is opened with one double click.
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

            # The tree's dock has the display: its tab beside "Main"'s.
            tree = capture_until(window, lambda image: len(dock_tabs(image)) == 2 and root_box(image) is not None)
            self.assertIsNotNone(tree, "the tree's dock has no tab beside Main's, or its graph shows no root")

            # The root clicked and deleted is an edit like any other: Ctrl+S writes the tree without it.
            saved_tree = editor.work_path("Content", "BehaviorTrees", "GuardPatrol.json")
            self.assertIn("Guard", tree_node_names(saved_tree))
            mouse.click(*root_box(tree))
            mouse.tap("Delete", "ctrl+s")
            self.assertTrue(editor.wait_for(lambda: "Guard" not in tree_node_names(saved_tree)),
                            "the deleted root was not saved")
            self.assertEqual(len(tree_node_names(saved_tree)), 5)

            # Main's tab brings the browser back, and the mouse's back button (X button 8) over it returns to the
            # root folder.
            mouse.click(*dock_tabs(tree)[0])
            self.assertIsNotNone(capture_until(window, lambda image: region_difference(tree, image, 0, row - 40, image.width,
                                                                                       row + 40) > 3.0),
                                 "Main's tab did not bring the browser back")
            mouse.click(tile(0), row, button=8)
            self.assertIsNotNone(capture_until(window, lambda image: folder_row(image) is not None),
                                 "the browser did not return to the root folder")
            mouse.double_click(tile(entries.index("Shapes")), row)
            shapes = capture_until(window, no_folder_shown)
            self.assertIsNotNone(shapes, "the Shapes folder did not open")

            # The shape opens a dock of its own: a third tab (a single click only marks the tile).
            def shape_opened(image):
                return len(dock_tabs(image)) == 3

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
