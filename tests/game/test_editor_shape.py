"""The shape window's sidebar, with real X input: "mag" and a vertex's X typed there are what Ctrl+S writes,
and Ctrl+A over the canvas places no point.

Every step waits for what the editor shows or writes (its tabs, its sidebar, the shape's file); nothing sleeps
for a fixed time.
"""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, SharedRun, XInput
from screenshot import Colour, capture_until, capture_window, column_runs, row_holds, row_runs
from test_editor import FIELD, EditorTestCase, Layout, is_bright, player
from test_editor_input import remove_buttons
from test_editor_browser import dock_tabs, folder_centres, listed, start_with_wide_browser

# The sidebar's width as the window opens, and the colour of its buttons (the list's "X" and "Add").
SIDEBAR_WIDTH = 200
BUTTON = (35, 69, 109)
BOULDER = [[1.0, 0.0], [0.5, 0.625], [-0.5, 0.625], [-1.0, 0.0], [-0.5, -0.625], [0.5, -0.625]]


def sidebar_top(image):
    """The first row below the dock tabs and the window's own tab: where the sidebar's content may start."""
    tabs = dock_tabs(image)
    return (tabs[0][1] if tabs else 0) + 30


def field_rows(image, colour=FIELD):
    """The runs of rows [top, bottom] of the sidebar holding a field of that colour at least 20 pixels wide,
    with the left and right of the first such run of each: (top, bottom, left, right), top to bottom."""
    found = []
    for y in range(sidebar_top(image), image.height):
        row = [r for r in row_runs(image, Colour.near(colour, 1), y, 0, SIDEBAR_WIDTH) if r[1] - r[0] >= 20]
        if row and found and found[-1][1] == y - 1:
            found[-1][1] = y
        elif row:
            found.append([y, y, row[0][0], row[0][1]])
    return found


def holds_text(image, field):
    top, bottom, left, right = field
    return any(row_holds(image, is_bright, y, left, right) for y in range(top, bottom + 1))


def mag_field(image):
    """The middle of "mag"'s field: the lowest field of the sidebar that shows a number (the "texture" picker
    below it is empty); None while none shows."""
    shown = [f for f in field_rows(image) if holds_text(image, f)]
    if not shown:
        return None
    top, bottom, left, right = shown[-1]
    return (left + right) // 2, (top + bottom) // 2


def list_entries(image):
    """The middles of the rows of the vertex list's "X" buttons, top to bottom."""
    top = sidebar_top(image)
    return [top + (start + end) // 2 for start, end in column_runs(image, Colour.near(BUTTON, 2), 52, top, image.height)
            if end - start >= 8]


def read_shape(path):
    with open(path) as f:
        data = json.load(f)["Data"]
    vertices = [[v["Data"]["x"]["Data"], v["Data"]["y"]["Data"]] for v in data["verticies"]["Data"]]
    return data["mag"]["Data"], vertices


def show_boulder(test, editor, window, grid, xdo, vertices=None):
    """Boulder opened from the browser's Shapes folder: the shape's window as first shown (its sidebar listing
    `vertices` entries, when given)."""
    row, tile = grid.row, grid.tile
    xdo.double_click(tile(listed(editor.work, "Content").index("Shapes")), row)
    test.assertIsNotNone(capture_until(window, lambda image: not folder_centres(image, row)),
                         "the Shapes folder did not open")
    xdo.double_click(tile(listed(editor.work, "Content/Shapes").index("Boulder.json")), row)
    shape = capture_until(window, lambda image: len(dock_tabs(image)) == 2 and mag_field(image) is not None
                          and (vertices is None or len(list_entries(image)) == vertices))
    test.assertIsNotNone(shape, "the shape's window shows no sidebar with its mag and %s vertices" % vertices)
    return shape


def open_boulder(test, editor):
    """The editor started, Boulder opened: its window, input, the sidebar as first shown, and the shape's file."""
    window, grid = start_with_wide_browser(test, editor)
    xdo = XInput(window)
    shape = show_boulder(test, editor, window, grid, xdo, vertices=6)
    return window, xdo, shape, editor.work_path("Content", "Shapes", "Boulder.json")


class ShapeSidebarSaves(EditorTestCase):
    def type_into_drag_field(self, xdo, x, y, text, end=("Return",)):
        """A number's drag field turns into a text field under Ctrl+click; the text replaces it, `end` ends it."""
        xdo.move(x, y)
        xdo.key_down("ctrl")
        xdo.click(x, y)
        xdo.key_up("ctrl")
        xdo.tap("ctrl+a")
        if text.startswith("-"):  # xdotool would read a leading minus as an option
            xdo.tap("minus")
            text = text[1:]
        xdo.type(text)
        if end:
            xdo.tap(*end)

    def numbers_typed_in_the_sidebar(self):
        """One start for the two cases of numbers typed into Boulder's sidebar, Boulder opened once and its vertex 1's
        entry opened: first mag, then vertex 1's X, each typed and left with Tab before Ctrl+S, or ended by Ctrl+S
        itself, each save read; then mag and X typed anew and ended by Return, a click over the canvas and Ctrl+A, a
        chord that places nothing, then Ctrl+S."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window, xdo, shape, saved = open_boulder(self, editor)
            found = {"shipped": read_shape(saved), "saves": []}
            # Vertex 1's list entry opened (its label right of its "X"): its X field below it.
            entry = list_entries(shape)[1]
            xdo.click(95, entry)
            opened = capture_until(window, lambda image: any(entry < f[0] < list_entries(image)[2]
                                                             for f in field_rows(image)))
            self.assertIsNotNone(opened, "vertex 1's entry did not open")
            x_part = next(f for f in field_rows(opened) if entry < f[0])
            vertex_x = ((x_part[2] + x_part[3]) // 2, (x_part[0] + x_part[1]) // 2)
            mag = mag_field(opened)

            for field, text, end in ((mag, "28", ("Tab", "ctrl+s")), (mag, "32", ("ctrl+s",)),
                                     (vertex_x, "0.25", ("Tab", "ctrl+s")), (vertex_x, "0.75", ("ctrl+s",))):
                before = read_shape(saved)
                self.type_into_drag_field(xdo, *field, text, end)
                wrote = editor.wait_for(lambda: read_shape(saved) != before)
                found["saves"].append((end, wrote, read_shape(saved)))

            # mag to 30 (without a backdrop the shape grows to it) and vertex 1's X to 0.25, each ended by Return;
            # then over the canvas a click, Ctrl+A, a chord that places nothing, and Ctrl+S.
            before = read_shape(saved)
            self.type_into_drag_field(xdo, *mag, "30")
            self.type_into_drag_field(xdo, *vertex_x, "0.25")
            canvas = (shape.width // 2 + 250, shape.height // 2 + 150)
            xdo.click(*canvas)
            xdo.tap("ctrl+a", "ctrl+s")
            found["ctrl+a wrote"] = editor.wait_for(lambda: read_shape(saved) != before)
            found["ctrl+a"] = read_shape(saved)

            found["closed"] = editor.close_window()
            found["code"] = editor.wait()
            found["out"] = editor.stdout_lines()
            return found

    sidebar_run = SharedRun(numbers_typed_in_the_sidebar)

    def test_what_tab_or_ctrl_s_ends_in_the_sidebar_is_saved(self):
        """mag, then vertex 1's X, typed and left with Tab before Ctrl+S, or ended by Ctrl+S itself: each save
        writes what was typed."""
        found = self.sidebar_run(self)
        self.assertEqual(found["shipped"], (24.0, BOULDER))
        expected = [(28.0, 0.5), (32.0, 0.5), (32.0, 0.25), (32.0, 0.75)]
        for (end, wrote, (got_mag, vertices)), (expected_mag, expected_x) in zip(found["saves"], expected):
            self.assertTrue(wrote, "Ctrl+S after %s wrote nothing new" % "+".join(end))
            self.assertAlmostEqual(got_mag, expected_mag, places=3, msg=end)
            self.assertAlmostEqual(vertices[1][0], expected_x, places=4, msg=(end, vertices))
        self.assertEqual(len(found["saves"]), 4)
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"][-30:]))

    def player_x_typed_and_saved(self, editor):
        """The editor started, MainScene's player moved by -500 typed into its Transform's x in the properties, and
        saved: the older step of another document that a stray Ctrl+Z would take back."""
        window, grid = start_with_wide_browser(self, editor)
        layout = self.wait_for("its panes", lambda: Layout.read(capture_window(window)))
        xdo = XInput(window)
        scene = editor.work_path("Content", "Scenes", "MainScene.json")

        # The player chosen in the outliner, its Transform opened: its position's x is the first field below.
        xdo.click(40, layout.top + 8 + 7)
        self.assertTrue(editor.wait_for(lambda: "[Message]: Action: Set Selection" in editor.stdout_lines()))
        buttons = self.wait_for("the components' X buttons",
                                lambda: (lambda found: found if len(found) == 7 else None)(
                                    remove_buttons(capture_window(window), layout)))
        xdo.click(buttons[0][0] + 60, buttons[0][1])

        def position_x():
            """The middle of the first field below the Transform's row: its position's x, a third of a row."""
            image = capture_window(window)
            for y in range(buttons[0][1] + 12, layout.bottom_splitter[0]):
                found = [r for r in row_runs(image, Colour.near(FIELD, 1), y, buttons[0][0]) if r[1] - r[0] >= 40]
                if found:
                    return buttons[0][0] + (found[0][0] + found[0][1]) // 2, y + 8
            return None

        # Open, it pushes the other components' buttons down (the last ones out of the pane).
        self.wait_for("the Transform opened",
                      lambda: (lambda found: len(found) >= 2 and found[1][1] > buttons[1][1] + 50)(
                          remove_buttons(capture_window(window), layout)))
        x_field = self.wait_for("the Transform's fields", position_x)
        before = os.stat(scene).st_mtime_ns
        self.type_into_drag_field(xdo, *x_field, "-500", ("Return", "ctrl+s"))
        self.assertTrue(editor.wait_for(lambda: os.stat(scene).st_mtime_ns != before), "the scene was not saved")
        self.assertEqual(player(scene)[0], -500.0)
        return window, grid, xdo, scene

    def undone(self, editor, xdo, after):
        """The steps Ctrl+Z took back (its "Undo: " lines past line `after`), then Ctrl+S: the shape is back as its
        file holds it, so the save has nothing to write."""
        undo = lambda: [line for line in editor.stdout_lines()[after:] if line.startswith("[Message]: Undo: ")]
        self.assertTrue(editor.wait_for(undo))
        xdo.tap("ctrl+s")
        return undo()

    def undone_in_the_shape(self):
        """One start for the two cases of Ctrl+Z in the shape's window after an edit of another document. MainScene's
        player moved by a typed x and saved, Boulder opened; then Boulder's mag typed in the sidebar and Ctrl+Z, and
        Ctrl+S; then Boulder's points cleared by Delete over its canvas and Ctrl+Z, and Ctrl+S. Each Ctrl+Z takes
        back the shape's step, in the shape's window, and leaves the scene as it was saved: closing asks nothing.
        Each case leaves the shape as it found it, at 24 and saved: its file is never written."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            window, grid, xdo, scene = self.player_x_typed_and_saved(editor)
            shape = show_boulder(self, editor, window, grid, xdo)
            saved = editor.work_path("Content", "Shapes", "Boulder.json")
            shipped = os.stat(saved).st_mtime_ns
            found = {}
            mark = editor.mark()
            self.type_into_drag_field(xdo, *mag_field(shape), "20", ("Return", "ctrl+z"))
            found["sidebar"] = self.undone(editor, xdo, mark)
            # Over the canvas, right of the sidebar, away from the points.
            mark = editor.mark()
            xdo.click(shape.width - 80, shape.height - 120)
            xdo.tap("Delete")
            found["recorded"] = editor.wait_for(
                lambda: "[Message]: Action: Edit Boulder.json" in editor.stdout_lines()[mark:])
            xdo.tap("ctrl+z")
            found["points"] = self.undone(editor, xdo, mark)
            found["closed"] = editor.close_window()
            found["code"] = editor.wait()
            found["out"] = editor.stdout_lines()[-30:]
            found["player"] = player(scene)
            found["shape"] = read_shape(saved)
            found["shape written"] = os.stat(saved).st_mtime_ns != shipped
            return found

    undo_run = SharedRun(undone_in_the_shape)

    def closed_with_the_scene_as_saved(self, found):
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"]))
        self.assertEqual(found["player"][0], -500.0)
        self.assertEqual(found["shape"], (24.0, BOULDER))
        self.assertFalse(found["shape written"], "the shape undone back to its file was written")

    def test_ctrl_z_after_a_sidebar_edit_takes_that_edit_back_not_another_documents(self):
        """MainScene's player moved by a typed x and saved; then Boulder's mag typed in the sidebar: Ctrl+Z takes back
        the mag, in the shape's window, and leaves the scene as it was saved."""
        found = self.undo_run(self)
        # The shape is back at 24, as its file holds it; neither is unsaved: closing asks nothing.
        self.assertEqual(found["sidebar"], ["[Message]: Undo: Edit Shape"])
        self.closed_with_the_scene_as_saved(found)

    def test_ctrl_z_after_the_points_are_cleared_takes_that_back_not_another_documents(self):
        """The same with Boulder's points cleared by Delete over its canvas: Ctrl+Z puts them back."""
        found = self.undo_run(self)
        self.assertTrue(found["recorded"], "clearing the points recorded no step")
        self.assertEqual(found["points"], ["[Message]: Undo: Edit Boulder.json"])
        self.closed_with_the_scene_as_saved(found)

    def test_mag_and_a_vertex_typed_in_the_sidebar_are_saved_and_ctrl_a_places_no_point(self):
        found = self.sidebar_run(self)
        self.assertEqual(found["shipped"], (24.0, BOULDER))
        expected = [list(v) for v in BOULDER]
        expected[1][0] = 0.25
        self.assertTrue(found["ctrl+a wrote"], "Ctrl+S wrote the shape as it was before the edits")
        mag, vertices = found["ctrl+a"]
        self.assertAlmostEqual(mag, 30.0, places=3)
        self.assertEqual(len(vertices), 6, vertices)
        for got, wanted in zip(vertices, expected):
            self.assertAlmostEqual(got[0], wanted[0], places=4, msg=vertices)
            self.assertAlmostEqual(got[1], wanted[1], places=4, msg=vertices)

        out = found["out"]
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(out))
        self.assertFalse([line for line in out if "boulder" in line.lower() and line.startswith("[Warning]")],
                         "\n".join(out))


if __name__ == "__main__":
    unittest.main()
