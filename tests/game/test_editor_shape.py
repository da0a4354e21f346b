"""The shape window's sidebar, with real X input: "mag" and a vertex's X typed there are what Ctrl+S writes,
and Ctrl+A over the canvas places no point.

Every step waits for what the editor shows or writes (its tabs, its sidebar, the shape's file); nothing sleeps
for a fixed time.
"""
import json
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import capture_until, pixel
from test_editor import FIELD, is_bright, near, runs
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
        row = [r for r in runs(near(pixel(image, x, y), colour, 1) for x in range(SIDEBAR_WIDTH))
               if r[1] - r[0] >= 20]
        if row and found and found[-1][1] == y - 1:
            found[-1][1] = y
        elif row:
            found.append([y, y, row[0][0], row[0][1]])
    return found


def holds_text(image, field):
    top, bottom, left, right = field
    return any(is_bright(*pixel(image, x, y)) for y in range(top, bottom + 1) for x in range(left, right))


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
    column = [near(pixel(image, 52, y), BUTTON, 2) for y in range(sidebar_top(image), image.height)]
    return [sidebar_top(image) + (start + end) // 2 for start, end in runs(column) if end - start >= 8]


def read_shape(path):
    with open(path) as f:
        data = json.load(f)["Data"]
    vertices = [[v["Data"]["x"]["Data"], v["Data"]["y"]["Data"]] for v in data["verticies"]["Data"]]
    return data["mag"]["Data"], vertices


class ShapeSidebarSaves(unittest.TestCase):
    def type_into_drag_field(self, xdo, x, y, text):
        """A number's drag field turns into a text field under Ctrl+click; the text replaces it, Enter ends it."""
        xdo.move(x, y)
        xdo.key_down("ctrl")
        xdo.click(x, y)
        xdo.key_up("ctrl")
        xdo.tap("ctrl+a")
        xdo.type(text)
        xdo.tap("Return")

    def test_mag_and_a_vertex_typed_in_the_sidebar_are_saved_and_ctrl_a_places_no_point(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window, grid = start_with_wide_browser(self, editor)
            row, tile = grid.row, grid.tile
            xdo = XInput(window)
            xdo.double_click(tile(listed(editor.work, "Content").index("Shapes")), row)
            self.assertIsNotNone(capture_until(window, lambda image: not folder_centres(image, row)),
                                 "the Shapes folder did not open")
            xdo.double_click(tile(listed(editor.work, "Content/Shapes").index("Boulder.json")), row)
            shape = capture_until(window, lambda image: len(dock_tabs(image)) == 2 and mag_field(image) is not None
                                  and len(list_entries(image)) == 6)
            self.assertIsNotNone(shape, "the shape's window shows no sidebar with its six vertices and mag")
            saved = editor.work_path("Content", "Shapes", "Boulder.json")
            self.assertEqual(read_shape(saved), (24.0, BOULDER))

            # mag 24 -> 30: without a backdrop the shape grows to it.
            self.type_into_drag_field(xdo, *mag_field(shape), "30")
            # Vertex 1's list entry opened (its label right of its "X"), then its X typed.
            entry = list_entries(shape)[1]
            xdo.click(95, entry)
            opened = capture_until(window, lambda image: any(entry < f[0] < list_entries(image)[2]
                                                             for f in field_rows(image)))
            self.assertIsNotNone(opened, "vertex 1's entry did not open")
            x_part = next(f for f in field_rows(opened) if entry < f[0])
            self.type_into_drag_field(xdo, (x_part[2] + x_part[3]) // 2, (x_part[0] + x_part[1]) // 2, "0.25")

            # Over the canvas: a click there, then Ctrl+A, a chord that places nothing; then Ctrl+S.
            canvas = (shape.width // 2 + 250, shape.height // 2 + 150)
            xdo.click(*canvas)
            xdo.tap("ctrl+a", "ctrl+s")
            expected = [list(v) for v in BOULDER]
            expected[1][0] = 0.25
            self.assertTrue(editor.wait_for(lambda: read_shape(saved) != (24.0, BOULDER)),
                            "Ctrl+S wrote the shape as it was before the edits")
            mag, vertices = read_shape(saved)
            self.assertAlmostEqual(mag, 30.0, places=3)
            self.assertEqual(len(vertices), 6, vertices)
            for got, wanted in zip(vertices, expected):
                self.assertAlmostEqual(got[0], wanted[0], places=4, msg=vertices)
                self.assertAlmostEqual(got[1], wanted[1], places=4, msg=vertices)

            self.assertTrue(editor.close_window())
            code = editor.wait()
            out = editor.stdout_lines()
            self.assertEqual(code, 0, "\n".join(out))
            self.assertFalse([line for line in out if "boulder" in line.lower() and line.startswith("[Warning]")],
                             "\n".join(out))


if __name__ == "__main__":
    unittest.main()
