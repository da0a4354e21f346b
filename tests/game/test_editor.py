"""The editor as a level designer uses it, with real X input (xdotool) at the machine's own frame rate.

Every step waits for what the editor shows it has seen: a log line, the scene file it writes, or what it
draws where the drawing is the point (the panes' splitters, the move gizmo and its colours, the modal's
buttons). Nothing sleeps for a fixed time to let the editor settle.
"""
import json
import os
import time
import unittest

from harness import EDITOR_EXE, PATIENCE, GameRun, Patience, PrivateDisplay, Stalled, XInput, closing_line, index_in_order
from screenshot import B, G, R, Colour, Frames, capture_window, column_runs, pixel, points, row_runs, write_png

STARTED = "[Message]:  - - - - - END SYSTEMS TEST - - - - - "
SHUTDOWN = "[Message]:  - - - - - SHUTDOWN - - - - - "
UNSAVED = "[Warning]: Unsaved changes in MainScene.json: save them, discard them or cancel"

# The splitters between the panes: ImGui's separator colour over the opaque window colour. The panes'
# 1-pixel borders have it too, so a splitter shows as a run of 8 pixels.
SPLITTER = (62, 62, 71)
# Inside a pane: ImGui's 8-pixel window padding; above the level editor's view the document's title row
# (a 19-pixel tab and ImGui's 4-pixel item spacing), its 60-pixel toolbar and the item spacing again.
PADDING, TITLE, TOOLBAR, SPACING = 8, 23, 60, 4
# A text field: ImGui's frame colour over the opaque window colour.
FIELD = (29, 47, 73)
# A search field's suggestion list: ImGui's popup colour over the opaque window colour.
SUGGESTIONS = (20, 20, 20)


# ImGui's blue of buttons and tabs: b > 100, b > r + 50, g > r + 15.
BLUE = Colour((B, None, 101), (B, R, 51), (G, R, 16))


def is_blue(image, x, y):
    return BLUE(*pixel(image, x, y))


def run_centres(image, row, colour):
    """The middles of the runs wider than 20 pixels along a row whose pixels have the colour, left to right."""
    return [(start + end) // 2 for start, end in row_runs(image, colour, row) if end - start > 20]


def tab_centres(image, row):
    """The tabs of a tab bar along a row: its blue runs."""
    return run_centres(image, row, BLUE)


def tab_row(image):
    """The first row below the menu bar that crosses more than one tab."""
    for y in range(20, 80):
        if len(tab_centres(image, y)) > 1:
            return y
    return None


def near(colour, expected, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def runs(values):
    """(start, end) of each run of True."""
    found, start = [], None
    for i, inside in enumerate(list(values) + [False]):
        if inside and start is None:
            start = i
        elif not inside and start is not None:
            found.append((start, i))
            start = None
    return found


class Layout:
    """Where the panes of "Main" are, read from the splitters between them; None when they are not drawn."""

    @staticmethod
    def read(image):
        row = image.height // 3
        splitter = Colour.near(SPLITTER, 3)
        columns = [r for r in row_runs(image, splitter, row) if r[1] - r[0] >= 6]
        if len(columns) != 2:
            return None
        layout = Layout()
        layout.left_splitter, layout.right_splitter = columns
        middle = (columns[0][1] + columns[1][0]) // 2
        rows = [r for r in column_runs(image, splitter, middle, 0, image.height) if r[1] - r[0] >= 6]
        if len(rows) != 1:
            return None
        layout.bottom_splitter = rows[0]
        x = (columns[0][0] + columns[0][1]) // 2
        top = row
        while top > 0 and near(pixel(image, x, top - 1), SPLITTER):
            top -= 1
        layout.top = top
        # The level editor's view: the centre pane's room below the toolbar.
        layout.view_left = columns[0][1] - 1 + PADDING
        layout.view_right = columns[1][0] + 1 - PADDING
        layout.view_top = top + PADDING + TITLE + TOOLBAR + SPACING
        layout.view_bottom = rows[0][0] + 1 - PADDING
        return layout

    def key(self):
        return (self.left_splitter, self.right_splitter, self.bottom_splitter, self.top)

    def view_width(self):
        return self.view_right - self.view_left

    def view_spot(self):
        """The top middle of the view, where no entity of the shipped scenes lies."""
        return (self.view_left + self.view_right) // 2, self.view_top + 20

    def screen(self, world_x, world_y):
        """A world point in the view (unmoved, zoom 1): the 1920 x 1080 output stretched over the view."""
        x = self.view_left + (960 + world_x) * self.view_width() / 1920.0
        y = self.view_top + (540 - world_y) * (self.view_bottom - self.view_top) / 1080.0
        return int(round(x)), int(round(y))


def coloured(image, box, colour):
    """The pixels of the colour in box (left, top, right, bottom)."""
    return points(image, colour, box)


def mean(values):
    return sum(values) / len(values)


is_red = Colour.between(red=(201, 255), green=(0, 59), blue=(0, 59))
is_green = Colour.between(red=(0, 59), green=(201, 255), blue=(0, 59))
is_handle_blue = Colour.between(red=(0, 59), green=(0, 59), blue=(201, 255))
is_bright = Colour.between(red=(151, 255), green=(151, 255), blue=(151, 255))
is_folder_yellow = Colour.between(red=(181, 255), green=(151, 255), blue=(0, 129))


def json_values(document):
    """Every value of a JSON document that is neither an object nor an array, in document order."""
    if isinstance(document, dict):
        document = list(document.values())
    if isinstance(document, list):
        for item in document:
            yield from json_values(item)
    else:
        yield document


def tagged_player(scene_path):
    """The stored entity tagged "Player": its name and its components."""
    with open(scene_path) as f:
        scene = json.load(f)
    for entity in scene["Data"]["entities"]["Data"]:
        components = entity["Data"]["components"]["Data"] or []
        if any(c["Type"] == "Tag" and c["Data"]["text"]["Data"] == "Player" for c in components):
            return entity["Data"]["name"]["Data"], components
    return None, []


def player(scene_path):
    """The stored position of the scene's entity tagged "Player"."""
    _, components = tagged_player(scene_path)
    for component in components:
        if component["Type"] == "Transform":
            position = component["Data"]["position"]["Data"]
            return position["x"]["Data"], position["y"]["Data"]
    return None


def text_fields(image, box, colour=FIELD):
    """The text and number fields at least 100 pixels wide in box (left, top, right, bottom), top to bottom:
    [top, bottom, start, end] of each (the first such field of its rows). `colour` is the fields' colour over
    what lies behind them."""
    left, top, right, bottom = box
    fields, previous, match = [], None, Colour.near(colour, 1)
    for y in range(top, bottom):
        row = [r for r in row_runs(image, match, y, left, right) if r[1] - r[0] >= 100]
        if row and previous is None:
            fields.append([y, y, left + row[0][0], left + row[0][1]])
        elif row:
            fields[-1][1] = y
        previous = row[0] if row else None
    return fields


def name_field(image, layout):
    """Where a click puts the cursor after the text of the selected entity's name in Properties: the lowest
    text field of the pane that holds text (those above it are BaseArchetype, empty, and the collapsed
    components); None while it is not drawn."""
    box = (layout.right_splitter[1] + PADDING, layout.top, image.width, layout.bottom_splitter[0])
    for top, bottom, start, end in reversed(text_fields(image, box)):
        if coloured(image, (start, top, end, bottom + 1), is_bright):
            return end - 10, (top + bottom) // 2
    return None


def modal_buttons_in(image):
    """The modal's three buttons (Save all, Discard, Cancel): three blue runs 120 pixels wide and 8 apart on one
    row near the display's middle; None while they are not drawn."""
    for y in range(image.height // 3, 2 * image.height // 3, 2):
        found = row_runs(image, BLUE, y)
        for i in range(len(found) - 2):
            three = found[i:i + 3]
            if all(115 <= end - start <= 125 for start, end in three) and \
                    all(4 <= b[0] - a[1] <= 12 for a, b in zip(three, three[1:])):
                return [((start + end) // 2, y) for start, end in three]
    return None


class EditorTestCase(unittest.TestCase):
    """What the editor's game tests wait for and read; self.editor and self.window are the running editor."""

    def wait_for(self, what, test, timeout=PATIENCE):
        """Looks until test() gives something that is not None or False; fails with `what` otherwise, once the
        patience has run out (`timeout` seconds of the editor's processor time, see PATIENCE). What the editor
        does shows in a frame (a line it logs, a file it writes, what it draws): test() is looked at again when
        the editor's window has been drawn into anew."""
        limit = Patience(self.editor.process.pid, timeout)
        window = getattr(self, "window", None)
        frames = Frames(window) if window is not None else None
        try:
            while not limit.over():
                found = test()
                if found:
                    return found
                self.assertIsNone(self.editor.process.poll(), "the editor ended while waiting for " + what)
                if frames is None:
                    time.sleep(0.2)
                else:
                    frames.next()
        finally:
            if frames is not None:
                frames.close()
        self.fail("the editor never showed %s %s; its last lines:\n%s" % (what, limit, "\n".join(
            self.editor.stdout_lines()[-30:])))

    def logged(self, line, times=1):
        return self.editor.stdout_lines().count(line) >= times

    def save(self, xdo, path, what="the scene saved"):
        """Ctrl+S, and the wait for the file's write."""
        before = os.stat(path).st_mtime_ns
        xdo.tap("ctrl+s")
        self.wait_for(what, lambda: os.stat(path).st_mtime_ns != before)

    def add_entity(self, xdo, at):
        """A click at `at` gives the level editor the keyboard (and selects what lies there); A adds an entity."""
        xdo.click(*at)
        self.wait_for("the click in the view", lambda: self.logged("[Message]: Action: Set Selection"))
        xdo.tap("a")
        self.wait_for("the entity added", lambda: self.logged("[Message]: Action: Add Entity"))

    def gizmo(self, layout, guess):
        """The move gizmo's centre near a guess: the green arrow's column and the red arrow's row."""
        image = capture_window(self.window)
        box = (guess[0] - 80, guess[1] - 80, guess[0] + 80, guess[1] + 80)
        green, red = coloured(image, box, is_green), coloured(image, box, is_red)
        if len(green) < 20 or len(red) < 20:
            return None
        return round(mean([x for x, _ in green])), round(mean([y for _, y in red]))

    def handle_blue_at(self, x, y):
        """The centre disc turns blue while its arrow is dragged: its middle, once it is drawn near (x, y)."""
        image = capture_window(self.window)
        blue = coloured(image, (x - 30, y - 30, x + 30, y + 30), is_handle_blue)
        if len(blue) < 100:
            return None
        return round(mean([p[0] for p in blue])), round(mean([p[1] for p in blue]))

    def drag_red_arrow(self, xdo, centre, steps):
        """Drags the move gizmo's red arrow right by each of the steps in turn (pixels from the grab), each seen
        before the next, and waits until the move is recorded."""
        grab = (centre[0] + 30, centre[1])
        xdo.move(*grab)
        xdo.press()
        self.wait_for("the arrow picked", lambda: self.handle_blue_at(*centre))
        for step in steps:
            xdo.move(grab[0] + step, grab[1])
            self.wait_for("the gizmo following the mouse",
                          lambda: (lambda c: c and abs(c[0] - (centre[0] + step)) <= 2)(
                              self.handle_blue_at(centre[0] + step, centre[1])))
        xdo.release()
        self.wait_for("the move recorded", lambda: self.logged("[Message]: Action: Modify Transform"))

    def over_name_field(self, layout, field, colour):
        """Whether the name field's row, at its place in Properties, shows a run of the colour: FIELD while the
        field is drawn, SUGGESTIONS while a suggestion list covers it."""
        image = capture_window(self.window)
        box = (layout.right_splitter[1] + PADDING, layout.top, image.width, layout.bottom_splitter[0])
        return any(top <= field[1] <= bottom for top, bottom, _, _ in text_fields(image, box, colour))

    def modal_buttons(self):
        return modal_buttons_in(capture_window(self.window))

    def tooltip_beside(self, point):
        """Whether a tooltip's text is drawn to the lower right of the pointer at the point, as ImGui places it."""
        box = (point[0] + 8, point[1], point[0] + 70, point[1] + 40)
        return len(coloured(capture_window(self.window), box, is_bright)) > 10

    def drop_file(self, xdo, tile, drop, what="the entity added", times=1):
        """Drags a browser tile into the view and lets it go at `drop`: the dragged file's tooltip is seen beside
        two points over the view, one after the other, before the button is let go, as a drop needs."""
        short = (drop[0] - 80, drop[1])
        xdo.move(*tile)
        xdo.press()
        for i in range(1, 11):
            xdo.move(round(tile[0] + (short[0] - tile[0]) * i / 10), round(tile[1] + (short[1] - tile[1]) * i / 10))
        self.wait_for("the dragged file beside the pointer", lambda: self.tooltip_beside(short))
        xdo.move(*drop)
        self.wait_for("the dragged file following the pointer", lambda: self.tooltip_beside(drop))
        xdo.release()
        self.wait_for(what, lambda: self.logged("[Message]: Action: Add Entity", times=times))


class EditorAsALevelDesignerUsesIt(EditorTestCase):
    def test_move_save_undo_and_close_with_unsaved_work(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            self.window = editor.start_and_find_window(self, STARTED)
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            stored = player(scene)
            self.assertIsNotNone(stored)

            # Outliner, level editor, properties, browser and log side by side.
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)
            xdo.click(*layout.screen(*stored))
            self.wait_for("the player selected", lambda: self.logged("[Message]: Action: Set Selection"))

            # A 12 ms tap of W chooses the move tool, whatever the frame rate.
            xdo.tap("w")
            centre = self.wait_for("the move gizmo", lambda: self.gizmo(layout, layout.screen(*stored)))
            expected = layout.screen(*stored)
            self.assertLessEqual(abs(centre[0] - expected[0]), 3, (centre, expected))
            self.assertLessEqual(abs(centre[1] - expected[1]), 3, (centre, expected))

            # Seen at once: the outliner's names, the player's properties, the browser's folders.
            image = capture_window(self.window)
            write_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "editor-panes.png"), image)
            left, right = layout.left_splitter[0], layout.right_splitter[1]
            top, bottom = layout.top, layout.bottom_splitter[0]
            self.assertGreater(len(coloured(image, (0, top, left, bottom), is_bright)), 200, "no outliner text")
            self.assertGreater(len(coloured(image, (right, top, image.width, bottom), is_bright)), 200,
                               "no properties")
            self.assertGreater(len(coloured(image, (0, layout.bottom_splitter[1], image.width // 2, image.height),
                                            is_folder_yellow)), 500, "no folders in the browser")

            # Drag the horizontal arrow 150 pixels to the right, in steps, each seen before the next.
            self.drag_red_arrow(xdo, centre, (50, 100, 150))
            self.assertEqual(Layout.read(capture_window(self.window)).key(), layout.key(), "the panes moved")

            # A new name typed into Properties, then Return and Ctrl+S tapped right after it, all within one
            # frame (the editor held still while they are made): the chord comes after the Enter that ended
            # the edit, and writes the scene with the name and the player's x moved by the drag in world
            # units, y unchanged.
            field = self.wait_for("the name field", lambda: name_field(capture_window(self.window), layout))
            before = os.stat(scene).st_mtime_ns
            with Stalled(self.editor.process.pid):
                xdo.click(*field)
                xdo.type("Hero")
                xdo.tap("Return", "ctrl+s")
            self.wait_for("the scene saved", lambda: os.stat(scene).st_mtime_ns != before)
            x, y = player(scene)
            self.assertAlmostEqual(x, stored[0] + 150.0 * 1920.0 / layout.view_width(), delta=1.0)
            self.assertEqual(y, stored[1])
            self.assertEqual(tagged_player(scene)[0], "PlayerHero")

            # Tab after typing a name comes round to BaseArchetype, the pane's first field: its suggestion list
            # opens over the name. Escape closes it, and so does a click elsewhere in the pane.
            for close in ("Escape", "a click in the pane"):
                xdo.click(*field)
                xdo.type("x")
                xdo.tap("Tab")
                self.wait_for("the suggestion list over the name",
                              lambda: self.over_name_field(layout, field, SUGGESTIONS))
                if close == "Escape":
                    xdo.tap("Escape")
                else:
                    xdo.click(layout.right_splitter[1] + 20, layout.bottom_splitter[0] - 20)
                self.wait_for("the suggestion list closed by " + close,
                              lambda: self.over_name_field(layout, field, FIELD))

            # Ctrl+S while the name field still has the keyboard ends the edit and writes what was typed, with no
            # Enter; the chord itself types nothing. The click, the letter and the chord come within one frame (the
            # editor held still): the letter still reaches the field before the chord ends the edit.
            before = os.stat(scene).st_mtime_ns
            with Stalled(self.editor.process.pid):
                xdo.click(*field)
                xdo.type("Z")
                xdo.tap("ctrl+s")
            self.wait_for("the scene saved with the name typed", lambda: os.stat(scene).st_mtime_ns != before)
            self.assertTrue(tagged_player(scene)[0].endswith("Z"), tagged_player(scene)[0])
            x, y = player(scene)

            # Ctrl+Z takes back the newest edit, the "Z" typed into the name (not the older move): the scene is
            # unsaved again.
            xdo.tap("ctrl+z")
            self.wait_for("the name undone", lambda: self.logged("[Message]: Undo: Edit MainScene.json"))
            self.assertFalse(self.logged("[Message]: Undo: Modify Transform"))

            # Closing asks; Cancel keeps the editor open, and it asks again at the next close. The question names
            # the scene only, not the Properties window in which its entity's name was typed.
            self.assertTrue(editor.close_window())
            self.wait_for("the question about unsaved work", lambda: self.logged(UNSAVED))
            buttons = self.wait_for("the modal's buttons", self.modal_buttons)
            xdo.click(*buttons[2])
            self.wait_for("the modal gone", lambda: self.modal_buttons() is None)
            self.assertIsNone(editor.process.poll())
            self.assertTrue(editor.close_window())
            self.wait_for("the question asked again", lambda: self.logged(UNSAVED, times=2))
            buttons = self.wait_for("the modal's buttons", self.modal_buttons)
            xdo.click(*buttons[1])  # Discard
            code = editor.wait()

            out = editor.stdout_lines()
            self.assertEqual(code, 0, "\n".join(out))
            # The undone edit was discarded: the file keeps the saved name and move.
            self.assertAlmostEqual(player(scene)[0], x, delta=1e-3)
            self.assertTrue(tagged_player(scene)[0].endswith("Z"), tagged_player(scene)[0])
            self.assertIsNotNone(index_in_order(out, ["[Message]: Running Engine...", STARTED, SHUTDOWN]),
                                 "\n".join(out))
            self.assertTrue(closing_line(out).startswith("[Message]: TimeSinceStartup: "), closing_line(out))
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
