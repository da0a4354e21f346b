"""A content author's work on assets in the editor, with real X input: a texture saved from its window keeps
the image it names, a texture renamed in the browser is renamed in the scenes that use it, an undo pressed
in one dock shows the scene whose edit it takes back, and a scene double-clicked while it is open comes
forward in its one window instead of opening a second.

Every step waits for what the editor reports or shows (a log line, a file, its tabs, lists and menus); nothing
sleeps for a fixed time.
"""
import json
import os
import re
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import B, G, R, Colour, capture_until, capture_window, pixel, row_holds, share
from test_editor import EditorTestCase, Layout, is_bright, json_values, near, runs, text_fields
from test_editor_browser import dock_tabs, listed, start_with_wide_browser

# A menu: ImGui's popup colour, and a text field's frame drawn over it.
POPUP, POPUP_FIELD = (20, 20, 20), (31, 49, 75)
# The stone texture's greys: r == g == b, from 90 to 230.
STONE_GREY = Colour((R, G, 0), (G, R, 0), (G, B, 0), (B, G, 0), (R, None, 90), (None, R, -230))


def read_json(path):
    with open(path) as f:
        return json.load(f)


def references(work, texture):
    """How many texts of each JSON file of the content (by its path below the work folder) name the texture
    file of Content/Textures: by its path, in any letter case, with either separator, or by its name alone."""
    path = "content\\textures\\" + texture.lower()
    counts = {}
    for folder, _, files in os.walk(os.path.join(work, "Content")):
        for name in files:
            if name.lower().endswith(".json"):
                full = os.path.join(folder, name)
                texts = [t.lower().replace("/", "\\") for t in json_values(read_json(full)) if isinstance(t, str)]
                counts[os.path.relpath(full, work)] = sum(1 for t in texts if re.sub(r"^(\.\\)+", "", t) == path
                                                          or t == texture.lower())
    return counts


def text_lines(image, box):
    """The middle rows of the lines of text in box (left, top, right, bottom), top to bottom: runs of rows that
    hold bright pixels (one blank row inside a line, as under the dot of an i, does not end it)."""
    left, top, right, bottom = box
    inked = [row_holds(image, is_bright, y, left, right) for y in range(top, bottom)]
    lines = []
    for start, end in runs(inked):
        if lines and start - lines[-1][1] <= 1:
            lines[-1][1] = end
        else:
            lines.append([start, end])
    return [top + (start + end) // 2 for start, end in lines]


def chosen_tab(image):
    """The index of the dock tab drawn as the chosen one, brighter than the others (a tab under the pointer
    too); None while fewer than two tabs show."""
    tabs = dock_tabs(image)
    if len(tabs) < 2:
        return None
    blue = [pixel(image, x, y)[2] for x, y in tabs]
    chosen = blue.index(max(blue))
    return chosen if all(b + 20 < blue[chosen] for i, b in enumerate(blue) if i != chosen) else None


def is_popup(image, x, y):
    return near(pixel(image, x, y), POPUP)


def menu_beside(image, x, y, reach=40):
    """The inside (left, top, right, bottom) of the menu drawn within `reach` pixels right of (x, y) along its
    row: walked along the column of its left padding, which no item covers, and along the row of its top
    padding; None while none is drawn there."""
    for start in range(x, min(x + reach, image.width - 3)):
        if all(is_popup(image, start + i, y) for i in range(3)):
            column, top, bottom = start + 2, y, y
            while top > 0 and is_popup(image, column, top - 1):
                top -= 1
            while bottom + 1 < image.height and is_popup(image, column, bottom + 1):
                bottom += 1
            row, right = top + 3, column
            while right + 1 < image.width and is_popup(image, right + 1, row):
                right += 1
            return start, top, right + 1, bottom + 1
    return None


def menu_items(image, x, y):
    """The menu beside (x, y) as menu_beside finds it, and the middle rows of its items' texts, top to bottom;
    None while no menu with text is drawn there."""
    box = menu_beside(image, x, y)
    lines = box and text_lines(image, box)
    return (box, lines) if lines else None


def open_asset_options(test, window, mouse, tile):
    """A right click on the tile opens its menu at the pointer, and the pointer on its first item, Asset
    Options, opens the submenu: Global Asset, Make Conditioned, Reload, Duplicate, Open In AssetWindow,
    Rename. Returns the submenu's box and the middle rows of its items."""
    mouse.click(*tile, button=3)

    def tile_menu(image):
        # The tile's tooltip, shown until the click is taken, lies right of the pointer: not the menu.
        found = menu_items(image, tile[0] - 1, tile[1] + 4)
        return found if found and found[0][0] <= tile[0] + 5 else None

    found = capture_until(window, tile_menu)
    test.assertIsNotNone(found, "the tile's menu did not open")
    options, lines = tile_menu(found)
    item = (options[0] + 20, lines[0])
    mouse.move(*item)

    def asset_options(image):
        found = menu_items(image, options[2], item[1])
        return found if found and len(found[1]) == 6 else None

    found = capture_until(window, asset_options)
    test.assertIsNotNone(found, "Asset Options' menu did not open")
    return asset_options(found)


def rename_in_browser(test, window, mouse, tile, name):
    """Renames the tile's asset by its menu: Asset Options › Rename opens a field for the new name, typed and
    taken with Return."""
    submenu, lines = open_asset_options(test, window, mouse, tile)
    rename = (submenu[0] + 20, lines[-1])
    mouse.move(*rename)

    def rename_field():
        image = capture_window(window)
        box = menu_beside(image, submenu[2], rename[1])
        return box and text_fields(image, box, POPUP_FIELD)

    field_top, field_bottom, start, end = test.wait_for("the field for the new name", rename_field)[0]
    mouse.click((start + end) // 2, (field_top + field_bottom) // 2)
    mouse.type(name)
    mouse.tap("Return")


def entity_count(scene):
    return len(read_json(scene)["Data"]["entities"]["Data"])


class EditorAssets(EditorTestCase):
    def start(self, editor):
        self.editor = editor
        self.window, grid = start_with_wide_browser(self, editor)
        return grid, XInput(self.window)

    def open_folder(self, grid, xdo, folder):
        """A double click on the folder's tile in the folder shown; done once the browser is inside it."""
        parent, name = folder.rsplit("/", 1)
        xdo.double_click(grid.tile(listed(self.editor.work, parent).index(name)), grid.row)
        self.wait_for("the folder " + folder, lambda: grid.shows(capture_window(self.window), folder))

    def shown(self):
        """What the display shows now: (the chosen dock tab, the number of names in the outliner), or None
        while the panes are not drawn."""
        image = capture_window(self.window)
        layout = Layout.read(image)
        if layout is None:
            return None
        outliner = (0, layout.top, layout.left_splitter[0], layout.bottom_splitter[0])
        return chosen_tab(image), len(text_lines(image, outliner))

    def test_a_texture_saved_from_its_window_then_renamed_in_the_browser(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            grid, xdo = self.start(editor)
            stone = editor.work_path("Content", "Textures", "Stone.json")
            stored = read_json(stone)

            # Stone opens in a dock of its own, in front: its tab chosen and its window drawing the stone's greys.
            self.open_folder(grid, xdo, "Content/Textures")
            stone_tile = grid.tile(listed(editor.work, "Content/Textures").index("Stone.json")), grid.row
            xdo.double_click(*stone_tile)

            def stone_window():
                image = capture_window(self.window)
                if chosen_tab(image) != 1:
                    return None
                top = dock_tabs(image)[0][1] + 12
                greys = share(image, (0, top, 400, top + 300), STONE_GREY)
                return (image, top) if greys > 0.02 else None

            image, top = self.wait_for("the texture's window", stone_window)

            # Whatever field the window offers is changed and set back (a double click types into a number
            # field, Escape takes the typing back), then Ctrl+S. Main's tab clicked after the chord shows Main
            # once the frames have handled the chord.
            fields = text_fields(image, (0, top, image.width, image.height))
            for field_top, field_bottom, start, end in fields:
                xdo.double_click((start + end) // 2, (field_top + field_bottom) // 2)
                xdo.type("0")
                xdo.tap("Escape")
            xdo.tap("ctrl+s")
            xdo.click(*dock_tabs(image)[0])
            xdo.move(image.width // 2, image.height // 2)
            self.wait_for("Main's dock in front", lambda: chosen_tab(capture_window(self.window)) == 0)
            self.assertEqual(read_json(stone), stored, "saving the texture's window changed its file")
            self.assertEqual(fields, [], "the texture's window offers a field to type (an OpenGL name)")

            # Renamed in Main's browser, still in Textures: a right click opens the tile's menu at the pointer,
            # Asset Options its submenu, whose last item, Rename, opens a field for the new name.
            named = references(editor.work, "Stone.json")
            self.assertGreater(sum(named.values()), 0, named)
            rename_in_browser(self, self.window, xdo, stone_tile, "Stone2")

            # The log says which files it rewrote and how many; they are the files that named Stone, and now
            # name Stone2 as often, and nothing names Stone any more.
            report = self.wait_for("the rename reported", lambda: next(
                (line for line in editor.stdout_lines() if line.startswith("[Message]: Renamed ")), None))
            found = re.search(r"; updated the references in (\d+) files?: (.*)$", report)
            self.assertIsNotNone(found, report)
            rewritten = [os.path.normpath(path.replace("\\", "/")) for path in found.group(2).split(", ")]
            self.assertEqual(int(found.group(1)), len(rewritten), report)
            users = {path: count for path, count in named.items() if count}
            self.assertTrue(set(users) <= set(rewritten), (users, report))
            self.assertEqual({path: count for path, count in references(editor.work, "Stone2.json").items() if count},
                             users)
            self.assertFalse(any(references(editor.work, "Stone.json").values()))
            self.assertFalse(os.path.exists(stone))
            self.assertEqual(read_json(editor.work_path("Content", "Textures", "Stone2.json")), stored)

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))

    def test_an_undo_shows_the_scene_it_changes_and_an_open_scene_opens_once(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            grid, xdo = self.start(editor)
            main = entity_count(editor.work_path("Content", "Scenes", "MainScene.json"))
            cellar = entity_count(editor.work_path("Content", "Scenes", "Cellar.json"))
            self.assertEqual(len({main, cellar, cellar + 1}), 3, "the outliners cannot be told apart")

            # The Cellar opens in a dock of its own, in front: its tab chosen, its outliner listing its entities.
            self.open_folder(grid, xdo, "Content/Scenes")
            xdo.double_click(grid.tile(listed(editor.work, "Content/Scenes").index("Cellar.json")), grid.row)
            self.wait_for("the Cellar's dock", lambda: self.shown() == (1, cellar))

            # A click in its view gives its level editor the keyboard; A adds an entity to it.
            layout = Layout.read(capture_window(self.window))
            self.add_entity(xdo, layout.view_spot())
            self.wait_for("the entity in the outliner", lambda: self.shown() == (1, cellar + 1))

            # Main's tab clicked: Main's scene shows. The pointer stays on that tab.
            xdo.click(*dock_tabs(capture_window(self.window))[0])
            self.wait_for("Main's dock", lambda: self.shown() == (0, main))

            # Ctrl+Z takes the addition back and brings the Cellar's dock to the front, without the entity; the
            # tab row shows the Cellar's tab chosen, brighter than Main's under the pointer.
            xdo.tap("ctrl+z")
            self.wait_for("the undo", lambda: self.logged("[Message]: Undo: Add Entity"))
            self.wait_for("the Cellar's dock in front without the entity", lambda: self.shown() == (1, cellar))

            # MainScene, open in Main from the start, double-clicked in Main's browser (still in Scenes): no second
            # level editor opens on it; its one window stays in front. An entity added there and Ctrl+S: the file
            # holds it, and no save finds the file changed on disk by another window's save.
            xdo.click(*dock_tabs(capture_window(self.window))[0])
            self.wait_for("Main's dock", lambda: self.shown() == (0, main))
            mark = editor.mark()

            def since(line):
                return line in editor.stdout_lines()[mark:]

            xdo.double_click(grid.tile(listed(editor.work, "Content/Scenes").index("MainScene.json")), grid.row)
            self.wait_for("the double-click on MainScene", lambda: since(
                "[Message]: MainScene.json is open already: its window is brought forward")
                or len(dock_tabs(capture_window(self.window))) > 2)
            self.assertEqual(len(dock_tabs(capture_window(self.window))), 2, "a second dock opened on MainScene")
            self.assertEqual(self.shown(), (0, main))
            layout = Layout.read(capture_window(self.window))
            xdo.click(*layout.view_spot())
            self.wait_for("the click in Main's view", lambda: since("[Message]: Action: Set Selection"))
            xdo.tap("a")
            self.wait_for("the entity added to MainScene", lambda: since("[Message]: Action: Add Entity"))
            xdo.tap("ctrl+s")
            self.wait_for("MainScene saved", lambda: since("[Message]: Saved MainScene.json"))
            self.assertEqual(entity_count(editor.work_path("Content", "Scenes", "MainScene.json")), main + 1)
            self.assertFalse([line for line in editor.stdout_lines() if "changed on disk" in line],
                             "\n".join(editor.stdout_lines()[-30:]))


if __name__ == "__main__":
    unittest.main()
