"""The level editor under a level designer's hands, with real X input: a drag whose mouse another window
takes, the tool keys after a choice in the outliner, a child of a moved and scaled parent dragged where it is
drawn, and an archetype dropped from the browser.

Every step waits for what the editor shows it has seen (a log line, the scene file it writes, the gizmo it
draws); nothing sleeps for a fixed time.
"""
import json
import math
import os
import unittest

from Xlib import X, display as xdisplay

from harness import EDITOR_EXE, GameRun, PrivateDisplay, SharedRun, XInput
from screenshot import Colour, capture_until, capture_window, column_runs, row_holds, row_runs
from test_editor import (BLUE, FIELD, PADDING, STARTED, EditorTestCase, Layout, coloured, is_bright, json_values, player,
                         runs, tagged_player, text_fields)
from test_editor_browser import folder_centres, listed, start_with_wide_browser

# MainScene's first torch, drawn at (-192, -160) beside the player at (-660, -352), whose scale is (32, 48).
TORCH, TORCH_AT, PLAYER_AT, PLAYER_SCALE = 2, (-192.0, -160.0), (-660.0, -352.0), (32.0, 48.0)


def numbers(document):
    """Every number stored in a JSON document, and the texts that stand for the non-finite ones."""
    for value in json_values(document):
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            yield float(value)
        elif value in ("NaN", "Infinity", "-Infinity"):
            yield float(value.replace("Infinity", "inf").replace("NaN", "nan"))


def entities(scene_path):
    with open(scene_path) as f:
        return json.load(f)["Data"]["entities"]["Data"]


def own_transform(entity):
    for component in entity["Data"]["components"]["Data"] or []:
        if component["Type"] == "Transform":
            return component["Data"]
    return None


def vector(stored, *axes):
    return tuple(stored["Data"][axis]["Data"] for axis in axes)


def make_torch_a_child_of_the_player(scene_path):
    """Links the first torch to the player (entity 0) where it stands, as the properties' parent picker does: its
    local values become those that keep it drawn at the same place under the player."""
    with open(scene_path) as f:
        scene = json.load(f)
    transform = own_transform(scene["Data"]["entities"]["Data"][TORCH])
    assert vector(transform["position"], "x", "y") == TORCH_AT
    local = [(TORCH_AT[i] - PLAYER_AT[i]) / PLAYER_SCALE[i] for i in range(2)]
    scale = vector(transform["scale"], "x", "y")
    for i, axis in enumerate("xy"):
        transform["position"]["Data"][axis]["Data"] = local[i]
        transform["scale"]["Data"][axis]["Data"] = scale[i] / PLAYER_SCALE[i]
    transform["parent"]["Data"]["Id"]["Data"] = 0
    with open(scene_path, "w") as f:
        json.dump(scene, f, indent=4)


def drawn_at(scene_path, index):
    """Where the game draws a stored entity that is a root or a child of an unturned root: the parent's position
    plus the child's local position in the parent's scale."""
    stored = entities(scene_path)
    transform = own_transform(stored[index])
    x, y = vector(transform["position"], "x", "y")
    parent = transform["parent"]["Data"]["Id"]["Data"]
    if parent >= len(stored):
        return x, y
    outer = own_transform(stored[parent])
    (px, py), (sx, sy) = vector(outer["position"], "x", "y"), vector(outer["scale"], "x", "y")
    return px + x * sx, py + y * sy


def root_tile(test, image, grid, work, name):
    """The middle of the tile of an entry of the content's root folder, which may lie on the browser's second row
    of tiles: the number of tiles a row holds is the one for which the folder icons of both rows lie where the
    listing puts them."""
    entries = listed(work, "Content")
    is_folder = [os.path.isdir(os.path.join(work, "Content", entry)) for entry in entries]
    # The second row's folder icons: the middle of the first run of rows below the first row that crosses one.
    below = [y for y in range(int(grid.row + grid.pitch / 2), image.height) if folder_centres(image, y)]
    end = 0
    while end + 1 < len(below) and below[end + 1] == below[end] + 1:
        end += 1
    second = (below[0] + below[end]) // 2 if below else None

    def matches(found, expected):
        return len(found) == len(expected) and all(abs(a - b) <= 4 for a, b in zip(found, expected))

    for per_row in range(1, len(entries) + 1):
        rows = [(grid.row, range(0, min(per_row, len(entries)))), (second, range(per_row, min(2 * per_row, len(entries))))]
        if all(y is not None or not indices for y, indices in rows) and all(
                y is None or matches(folder_centres(image, y),
                                     [grid.first + (i % per_row) * grid.pitch for i in indices if is_folder[i]])
                for y, indices in rows):
            index = entries.index(name)
            test.assertLess(index, 2 * per_row, "the tile is not on the first two rows")
            return int(grid.first + (index % per_row) * grid.pitch), rows[index // per_row][0]
    test.fail("the browser's tiles do not lie where the listing puts them")


def script_value(scene_path, field):
    """The value the scene stores for a saved script field of its entity tagged "Player"."""
    _, components = tagged_player(scene_path)
    for component in components:
        if component["Type"] == "ScriptComponent":
            return component["Data"]["Data"]["Data"][field]["Data"]
    return None


def properties_box(image, layout):
    return layout.right_splitter[1] + PADDING, layout.top, image.width, layout.bottom_splitter[0]


def property_fields(image, layout):
    """The fields of Properties, top to bottom, each once: a field holding text shows as runs above and below its
    text, which are joined (a field is 19 pixels high, two fields lie farther apart)."""
    fields = []
    for field in text_fields(image, properties_box(image, layout)):
        if fields and field[0] - fields[-1][0] < 19:
            fields[-1][1] = field[1]
        else:
            fields.append(field)
    return fields


def remove_buttons(image, layout):
    """The middles of the component list's "X" buttons in Properties, top to bottom: blue squares 12 to 20 pixels
    wide, one above the other (the list's wider "Add" button is not among them)."""
    left, top, right, bottom = properties_box(image, layout)
    rows = {}
    for y in range(top, bottom):
        for start, end in row_runs(image, BLUE, y, left, right):
            if 12 <= end - start <= 20:
                rows.setdefault(left + start, []).append(y)
    if not rows:
        return []
    x = max(rows.items(), key=lambda item: len(item[1]))[0]
    # Down the buttons' left margin, which their letter does not reach.
    return [(x + 7, top + (a + b - 1) // 2) for a, b in column_runs(image, BLUE, x + 1, top, bottom) if b - a >= 10]


def physics_value(scene_path, field):
    """The value the scene stores for a field of the Physics component of its entity tagged "Player"."""
    _, components = tagged_player(scene_path)
    for component in components:
        if component["Type"] == "Physics":
            return component["Data"][field]["Data"]
    return None


def checkbox_below(image, layout, field):
    """The middle of the first checkbox in Properties below the field [top, bottom, start, end]: a square of the
    fields' colour, 14 to 22 pixels wide, on a row of its own left of where the field ends."""
    left, _, right, bottom = properties_box(image, layout)
    for y in range(field[1] + 2, min(field[1] + 60, bottom)):
        for start, end in row_runs(image, Colour.near(FIELD, 1), y, left, field[3]):
            if 14 <= end - start <= 22:
                return left + (start + end) // 2, y + (end - start) // 2
    return None


def outliner_rows(image, layout):
    """The middles of the outliner's rows, top to bottom: its lines of bright text."""
    left, right = PADDING, layout.left_splitter[0] - PADDING
    lines = runs(row_holds(image, is_bright, y, left, right) for y in range(layout.top, layout.bottom_splitter[0]))
    return [layout.top + (a + b) // 2 for a, b in lines]


def base_archetype(scene_path, name):
    """The BaseArchetype the scene stores for its entity of that name."""
    for entity in entities(scene_path):
        if entity["Data"]["name"]["Data"] == name:
            return entity["Data"]["BaseArchetype"]["Data"]
    return None


class OtherWindow:
    """A plain X window of another client, mapped over a point and given the keyboard focus, as a pop-up
    or another program that comes up under the pointer does."""

    def __init__(self, x, y, width=400, height=300):
        self.display = xdisplay.Display()
        screen = self.display.screen()
        self.window = screen.root.create_window(x, y, width, height, 0, screen.root_depth, X.InputOutput,
                                                X.CopyFromParent, background_pixel=screen.white_pixel,
                                                override_redirect=True,
                                                event_mask=X.ExposureMask | X.FocusChangeMask)
        self.window.map()
        self.window.raise_window()
        self.display.sync()
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def close(self):
        self.window.destroy()
        self.display.sync()
        self.display.close()


class LevelEditorInput(EditorTestCase):
    def start_editor(self, editor):
        self.editor = editor
        self.window = editor.start_and_find_window(self, STARTED)
        layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
        return layout, XInput(self.window)

    def test_a_drag_whose_mouse_another_window_takes_stores_finite_numbers(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            layout, xdo = self.start_editor(editor)
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            start = player(scene)
            xdo.click(*layout.screen(*start))
            self.wait_for("the player selected", lambda: self.logged("[Message]: Action: Set Selection"))
            xdo.tap("w")
            centre = self.wait_for("the move gizmo", lambda: self.gizmo(layout, layout.screen(*start)))

            # Press on the red arrow and move a little: the gizmo follows.
            grab = (centre[0] + 30, centre[1])
            xdo.move(*grab)
            xdo.press()
            self.wait_for("the arrow picked", lambda: self.handle_blue_at(*centre))
            xdo.move(grab[0] + 40, grab[1])
            self.wait_for("the gizmo following the mouse",
                          lambda: (lambda c: c and abs(c[0] - (centre[0] + 40)) <= 2)(
                              self.handle_blue_at(centre[0] + 40, centre[1])))

            # Another window comes up under the pointer and takes the focus; the mouse moves on and is let go.
            other = OtherWindow(grab[0] - 200, grab[1] - 150)
            try:
                xdo.move(grab[0] + 120, grab[1] + 60)
                xdo.release()
                self.wait_for("the move recorded", lambda: self.logged("[Message]: Action: Modify Transform"))
            finally:
                other.close()

            XInput(self.window)  # the keyboard back to the editor
            self.save(xdo, scene)
            with open(scene) as f:
                stored = list(numbers(json.load(f)))
            self.assertTrue(all(math.isfinite(v) for v in stored), "the scene holds a number that is not finite")
            # Where the last position the editor saw put it: 40 pixels to the right, in world units.
            x, y = player(scene)
            self.assertAlmostEqual(x, start[0] + 40.0 * 1920.0 / layout.view_width(), delta=4.0)
            self.assertEqual(y, start[1])

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))

    def player_chosen_in_the_outliner(self):
        """One start for two cases on the player chosen in the outliner, in turn: the tool keys and a click on the
        chosen player, which leave it chosen and its components closed; then 3.5 typed into its script's `speed` and
        Ctrl+S."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            layout, xdo = self.start_editor(editor)
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            found = {"speed": script_value(scene, "speed")}
            found["tools"] = self.tool_keys(editor, layout, xdo, scene)
            found["script"] = self.script_speed(editor, layout, xdo, scene)
            found["closed"] = editor.close_window()
            found["code"] = editor.wait()
            found["out"] = editor.stdout_lines()[-30:]
            return found

    player_run = SharedRun(player_chosen_in_the_outliner)

    def closed(self, found):
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"]))

    def tool_keys(self, editor, layout, xdo, scene):
        """The player chosen in the outliner, W, Q, a click on the chosen player and W again: where the gizmo is drawn
        then, where the player is drawn, and how many choices the editor made."""
        stored = player(scene)
        player_at = layout.screen(*stored)
        # The outliner's first row is the Player: the pane's padding, then the row's middle.
        xdo.click(40, layout.top + 8 + 7)
        self.wait_for("the player chosen", lambda: self.logged("[Message]: Action: Set Selection"))

        # W takes the move tool at once: the outliner has the keyboard, no text field is edited.
        xdo.tap("w")
        self.wait_for("the move gizmo on the player", lambda: self.gizmo(layout, player_at))
        xdo.tap("q")
        self.wait_for("the gizmo gone", lambda: self.gizmo(layout, player_at) is None)

        # A click on the chosen player (off its middle, on its sprite) keeps it chosen: the sky
        # behind it is not picked. W again shows the gizmo on the player, not on the sky.
        xdo.click(*layout.screen(stored[0] - 20.0, stored[1] - 33.0))
        xdo.tap("w")
        centre = self.wait_for("the move gizmo again", lambda: self.gizmo(layout, player_at))
        return {"centre": centre, "player": player_at,
                "chosen": editor.stdout_lines().count("[Message]: Action: Set Selection")}

    def test_tool_keys_after_a_choice_in_the_outliner_and_a_click_on_the_chosen_entity(self):
        found = self.player_run(self)
        centre, player_at = found["tools"]["centre"], found["tools"]["player"]
        self.assertLessEqual(abs(centre[0] - player_at[0]), 3, (centre, player_at))
        self.assertLessEqual(abs(centre[1] - player_at[1]), 3, (centre, player_at))
        self.assertEqual(found["tools"]["chosen"], 1, "the click chose another entity")
        self.closed(found)

    def components(self, layout):
        """The X buttons of the chosen player's seven components, once drawn: Transform, Tag, ScriptComponent,
        Graphics, Audio Listener, Collider, Physics."""
        return self.wait_for("the components' X buttons", lambda: (lambda found: found if len(found) == 7 else None)(
            remove_buttons(capture_window(self.window), layout)))

    def script_speed(self, editor, layout, xdo, scene):
        """The chosen player's ScriptComponent opened in Properties, 3.5 typed into its `speed`, Return and Ctrl+S:
        the value the scene then stores."""
        buttons = self.components(layout)
        closed = property_fields(capture_window(self.window), layout)
        # A click on the third component's name opens it.
        xdo.click(buttons[2][0] + 60, buttons[2][1])
        # Open: its script asset's field, then the script's saved fields (greeting, speed, jumpSpeed, visits)
        # above the entity's name.
        opened = self.wait_for("the script's fields", lambda: (lambda found: found if len(found) == len(closed) + 5
                                                               else None)(
            property_fields(capture_window(self.window), layout)))
        below = [f for f in opened if buttons[2][1] < f[0] < opened[-1][0]]
        speed = below[2]
        # Ctrl+click turns the number's drag field into a text field; the typed number replaces its text.
        xdo.key_down("ctrl")
        xdo.click((speed[2] + speed[3]) // 2, (speed[0] + speed[1]) // 2)
        xdo.key_up("ctrl")
        before = os.stat(scene).st_mtime_ns
        xdo.type("3.5")
        xdo.tap("Return", "ctrl+s")
        self.wait_for("the scene saved", lambda: os.stat(scene).st_mtime_ns != before)
        return script_value(scene, "speed")

    def test_a_number_typed_into_a_script_field_is_saved_with_ctrl_s(self):
        """The player's ScriptComponent opened in Properties, 3.5 typed into its `speed`: the typed field marks the
        scene, so Ctrl+S writes it with the number."""
        found = self.player_run(self)
        self.assertEqual(found["speed"], 2.5)
        self.assertEqual(found["script"], 3.5)
        self.closed(found)

    def test_the_entity_after_a_deleted_one_shows_and_keeps_its_own_base_archetype(self):
        """The second torch (based on Torch) deleted in the outliner: the sky takes its row. Properties shows the
        sky's own BaseArchetype (none), and a click into that field and Return change nothing: Ctrl+S writes
        nothing."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            layout, xdo = self.start_editor(editor)
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            names = [entity["Data"]["name"]["Data"] for entity in entities(scene)]
            self.assertEqual(names[3:5], ["Torch", "Sky"])
            self.assertEqual(base_archetype(scene, "Sky"), "")
            rows = self.wait_for("the outliner's rows", lambda: (lambda found: found if len(found) == len(names)
                                                                 else None)(
                outliner_rows(capture_window(self.window), layout)))
            xdo.click(40, rows[3])
            self.wait_for("the second torch chosen", lambda: self.logged("[Message]: Action: Set Selection"))
            xdo.tap("Delete")
            self.wait_for("the torch deleted", lambda: self.logged("[Message]: Action: Delete Entity"))
            chosen = editor.stdout_lines().count("[Message]: Action: Set Selection")
            xdo.click(40, rows[3])
            self.wait_for("the sky chosen in the torch's row",
                          lambda: self.logged("[Message]: Action: Set Selection", times=chosen + 1))
            self.save(xdo, scene, "the deletion saved")
            self.assertEqual([entity["Data"]["name"]["Data"] for entity in entities(scene)][3], "Sky")

            # BaseArchetype is the pane's first field: it shows nothing, the sky's own base, not the torch's.
            def empty_base_field():
                image = capture_window(self.window)
                fields = text_fields(image, properties_box(image, layout))
                if not fields:
                    return None
                top, bottom, start, end = fields[0]
                return None if coloured(image, (start, top, end, bottom + 1), is_bright) else fields[0]

            top, bottom, start, end = self.wait_for("the sky's empty BaseArchetype field", empty_base_field)
            saved = os.stat(scene).st_mtime_ns
            xdo.click((start + end) // 2, (top + bottom) // 2)
            xdo.tap("Return", "ctrl+s")
            # A later act shows that the keys before it were taken.
            chosen = editor.stdout_lines().count("[Message]: Action: Set Selection")
            xdo.click(40, rows[0])
            self.wait_for("the player chosen", lambda: self.logged("[Message]: Action: Set Selection", times=chosen + 1))
            self.assertEqual(os.stat(scene).st_mtime_ns, saved, "Ctrl+S wrote the scene again")
            self.assertEqual(base_archetype(scene, "Sky"), "")

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))

    def test_a_child_dragged_where_it_is_drawn_and_an_archetype_dropped_from_the_browser(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            make_torch_a_child_of_the_player(scene)
            self.editor = editor
            self.window, grid = start_with_wide_browser(self, editor)
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)

            # The torch is picked, and its move gizmo drawn, where the game draws it under the player.
            torch = layout.screen(*TORCH_AT)
            xdo.click(*torch)
            self.wait_for("the torch selected", lambda: self.logged("[Message]: Action: Set Selection"))
            xdo.tap("w")
            centre = self.wait_for("the move gizmo on the torch", lambda: self.gizmo(layout, torch))
            self.assertLessEqual(abs(centre[0] - torch[0]), 3, (centre, torch))
            self.assertLessEqual(abs(centre[1] - torch[1]), 3, (centre, torch))

            # The red arrow dragged 100 pixels to the right, each step seen before the next.
            self.drag_red_arrow(xdo, centre, (50, 100))

            # Crate.json dragged from the browser's Archetypes folder into the view. The dragged file's tooltip
            # ("File") follows the pointer: seen beside two points over the view, one after the other, the view has
            # seen the payload over it before the button is let go, as a drop needs.
            xdo.double_click(*root_tile(self, capture_window(self.window), grid, editor.work, "Archetypes"))
            self.assertIsNotNone(capture_until(self.window, lambda image: not folder_centres(image, grid.row)),
                                 "the Archetypes folder did not open")
            tile = (grid.tile(listed(editor.work, "Content/Archetypes").index("Crate.json")), grid.row)
            drop_world = (300.0, -100.0)
            drop = layout.screen(*drop_world)
            self.drop_file(xdo, tile, drop, "the crate added")

            self.save(xdo, scene)

            # The torch is drawn 100 pixels further right in world units; it is still the player's child.
            x, y = drawn_at(scene, TORCH)
            self.assertAlmostEqual(x, TORCH_AT[0] + 100.0 * 1920.0 / layout.view_width(), delta=4.0)
            self.assertAlmostEqual(y, TORCH_AT[1], delta=1e-3)
            self.assertEqual(own_transform(entities(scene)[TORCH])["parent"]["Data"]["Id"]["Data"], 0)
            # The crate is named after its archetype (MainScene has "Crate 1" to "Crate 5", but no "Crate"),
            # where it was let go.
            crate = entities(scene)[-1]
            self.assertEqual(crate["Data"]["name"]["Data"], "Crate")
            position = vector(own_transform(crate)["position"], "x", "y")
            self.assertAlmostEqual(position[0], drop_world[0], delta=4.0)
            self.assertAlmostEqual(position[1], drop_world[1], delta=4.0)

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))


    def test_a_value_ended_by_tab_and_the_checkbox_clicked_next_are_two_undo_steps(self):
        """The player's Physics opened in Properties: 7.5 typed into Mass and ended by Tab is an undo step at once;
        Gravity's checkbox clicked next is another. Ctrl+Z takes back the click alone: Ctrl+S writes Mass 7.5 with
        Gravity as it was."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            layout, xdo = self.start_editor(editor)
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            gravity = physics_value(scene, "Gravity")
            self.assertNotEqual(physics_value(scene, "Mass"), 7.5)
            # The outliner's first row is the Player: the pane's padding, then the row's middle.
            xdo.click(40, layout.top + 8 + 7)
            self.wait_for("the player chosen", lambda: self.logged("[Message]: Action: Set Selection"))
            # Its components: Transform, Tag, ScriptComponent, Graphics, Audio Listener, Collider, Physics.
            buttons = self.components(layout)
            xdo.click(buttons[6][0] + 60, buttons[6][1])
            # Open, it shows Velocity and Acceleration (two narrow parts each), then Mass, the first wide field
            # below it, with Gravity's checkbox under it.
            mass = self.wait_for("Physics's Mass", lambda: next(
                (f for f in property_fields(capture_window(self.window), layout) if f[0] > buttons[6][1] + 60), None))
            box = self.wait_for("Gravity's checkbox", lambda: checkbox_below(capture_window(self.window), layout, mass))
            edit = "[Message]: Action: Edit MainScene.json"

            # Ctrl+click turns the number's drag field into a text field; the typed number replaces its text.
            xdo.key_down("ctrl")
            xdo.click((mass[2] + mass[3]) // 2, (mass[0] + mass[1]) // 2)
            xdo.key_up("ctrl")
            xdo.type("7.5")
            xdo.tap("Tab")
            self.wait_for("the typed value's undo step", lambda: self.logged(edit))
            xdo.click(*box)
            self.wait_for("the click's undo step", lambda: self.logged(edit, 2))

            xdo.tap("ctrl+z")
            self.wait_for("the click taken back", lambda: self.logged("[Message]: Undo: Edit MainScene.json"))
            self.save(xdo, scene)
            self.assertEqual(physics_value(scene, "Mass"), 7.5)
            self.assertEqual(physics_value(scene, "Gravity"), gravity)
            self.assertEqual(editor.stdout_lines().count(edit), 2, "one step for each edit")

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))


if __name__ == "__main__":
    unittest.main()
