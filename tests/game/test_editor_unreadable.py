"""Files that do not read, with real X input: a scene whose text does not parse, or that holds another kind of
document, is never shown as an empty level under its name nor saved over; its window and its tile say that it does
not read, and why; mended, the browser's Reload opens it. The game's start, the editor's start, an edit elsewhere,
Ctrl+S and Save all leave every such file as it was, byte for byte.

Every step waits for what the programs report (a log line, the file written, the tile drawn); nothing sleeps."""
import json
import os
import re
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import Colour, capture_window, points, region_difference
from test_editor import SHUTDOWN, STARTED, UNSAVED, EditorTestCase, Layout, coloured
from test_editor_assets import open_asset_options
from test_editor_browser import listed, start_with_wide_browser

# Files of every kind a window of the editor opens (scene, archetype, tree, shape, script asset), under Content.
DAMAGED = ["Scenes/MainScene.json", "Archetypes/Crate.json", "BehaviorTrees/GuardPatrol.json",
           "Shapes/Boulder.json", "Scripts/PressCounter.json"]
# What the browser's tile of a file that does not read carries along its top: a dark red mark.
MARK = (120, 20, 20)
# The title of the notice a window shows in place of a file that does not read ("This file does not read:").
NOTICE = (255, 102, 77)


def written_as_nan(text):
    """The text with its first number that has a fraction written as the token NaN, and the line it is on (the
    first line is 1); for a file without such a number, its first scalar "Data" value."""
    found = re.search(r'(?<=: )-?[0-9]+\.[0-9]+', text) or re.search(r'(?<="Data": )("[^"]*"|-?[0-9]+|true|false)', text)
    return text[:found.start()] + "NaN" + text[found.end():], text.count("\n", 0, found.start()) + 1


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def damage(work):
    """Writes NaN into each file of DAMAGED; returns {file: (the damaged bytes, the line of the NaN)}."""
    damaged = {}
    for file in DAMAGED:
        path = os.path.join(work, "Content", *file.split("/"))
        text, line = written_as_nan(read_bytes(path).decode("utf-8"))
        write_bytes(path, text.encode("utf-8"))
        damaged[file] = (text.encode("utf-8"), line)
    return damaged


def marked(image, x, y, half):
    """How many pixels of the tile around (x, y), `half` pixels each way, have the mark's colour."""
    return len(points(image, Colour.near(MARK, 12), (x - half, y - half, x + half, y + half)))


class FilesThatDoNotRead(EditorTestCase):
    def test_the_games_start_leaves_every_damaged_file_as_it_was(self):
        with GameRun() as game:
            damaged = damage(game.work)
            # A script newer than the game last saw: its start refreshes every scene and archetype that reads.
            script = game.work_path("Content", "Scripts", "Greeter.lua")
            later = os.stat(script).st_mtime + 3600
            os.utime(script, (later, later))
            game.start()
            self.assertTrue(game.wait_for_line(STARTED), "\n".join(game.stdout_lines()[-30:]))
            self.assertTrue(game.close_window())
            game.wait()
            for file, (data, _) in damaged.items():
                self.assertEqual(read_bytes(game.work_path("Content", *file.split("/"))), data, file)

    def test_a_scene_that_does_not_read_is_shown_so_never_saved_over_and_opens_once_mended(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            original = read_bytes(scene)
            entities = len(json.loads(original)["Data"]["entities"]["Data"])
            damaged = damage(editor.work)
            self.window, grid = start_with_wide_browser(self, editor)

            # The window says that the scene does not read, and where the reader stopped.
            said = self.wait_for("the scene named as not reading", lambda: [
                line for line in editor.stdout_lines()
                if line.startswith("[Warning]: MainScene.json does not read: [json.exception.parse_error.101] ")])
            where = re.search(r"parse error at line (\d+), column \d+", said[0])
            self.assertIsNotNone(where, said[0])
            self.assertEqual(int(where.group(1)), damaged["Scenes/MainScene.json"][1], said[0])

            # A click in the view, A and Ctrl+S, as on a scene that reads.
            layout = self.wait_for("the panes", lambda: Layout.read(capture_window(self.window)))
            view = ((layout.view_left + layout.view_right) // 2, (layout.view_top + layout.view_bottom) // 2)
            xdo = XInput(self.window)
            xdo.click(*view)
            xdo.tap("a")
            xdo.tap("ctrl+s")

            # Into Scenes: the editor has taken the keys above once it shows the folder.
            xdo.double_click(grid.tile(listed(editor.work, "Content").index("Scenes")), grid.row)
            self.wait_for("the Scenes folder", lambda: grid.shows(capture_window(self.window), "Content/Scenes"))
            self.assertFalse([line for line in editor.stdout_lines() if line == "[Message]: Action: Add Entity"],
                             "an entity was added to a scene that is not shown")
            for file, (data, _) in damaged.items():
                self.assertEqual(read_bytes(editor.work_path("Content", *file.split("/"))), data, file)

            # MainScene's tile carries the mark (the pointer away from it: a hovered tile is drawn lighter).
            xdo.move(*view)
            tile = grid.tile(listed(editor.work, "Content/Scenes").index("MainScene.json")), grid.row
            half = int(grid.pitch / 2) - 4
            self.wait_for("MainScene's tile marked", lambda: marked(capture_window(self.window), *tile, half) > 50)

            # Mended, then Reload from the tile's Asset Options: the scene is shown, and A and Ctrl+S work on it.
            write_bytes(scene, original)
            self.reload_from_tile(xdo, tile)
            self.wait_for("the scene reloaded", lambda: [
                line for line in editor.stdout_lines()
                if line.startswith("[Message]: Reloaded ") and "MainScene.json" in line])
            xdo.move(*view)
            self.wait_for("the mark gone", lambda: marked(capture_window(self.window), *tile, half) == 0)

            xdo.click(*view)
            xdo.tap("a")
            self.wait_for("the entity added", lambda: self.logged("[Message]: Action: Add Entity"))
            xdo.tap("ctrl+s")
            self.wait_for("the scene saved with the entity", lambda: self.saved_entities(scene) == entities + 1)
            self.assertTrue(editor.close_window())
            self.assertTrue(editor.wait_for_line(SHUTDOWN), "\n".join(editor.stdout_lines()[-30:]))
            editor.wait()
            for file, (data, _) in damaged.items():
                if file != "Scenes/MainScene.json":
                    self.assertEqual(read_bytes(editor.work_path("Content", *file.split("/"))), data, file)

    def test_a_scene_file_that_holds_an_archetype_is_shown_so_and_never_saved_over(self):
        """A wrong copy, or a merge that took the other side: MainScene.json holds the Crate archetype."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            crate = read_bytes(editor.work_path("Content", "Archetypes", "Crate.json"))
            write_bytes(scene, crate)
            self.window = editor.start_and_find_window(self, STARTED)

            # Main's level editor says what the file holds and what it edits, in place of an empty level.
            self.wait_for("the scene named as holding an archetype", lambda: self.logged(
                "[Warning]: MainScene.json does not read: it is of type Archetype, not ScenePreset. Its window shows "
                "no document and nothing is saved over the file: mend it, then Reload it"))
            layout = self.wait_for("the panes", lambda: Layout.read(capture_window(self.window)))
            centre = (layout.view_left, layout.top, layout.view_right, layout.bottom_splitter[0])
            self.wait_for("the notice in the level editor's place", lambda: len(coloured(
                capture_window(self.window), centre, Colour.near(NOTICE, 12))) > 20)

            # A click in the view, A and Ctrl+S, as on a scene that reads; then another edit, left unsaved.
            view = ((layout.view_left + layout.view_right) // 2, (layout.view_top + layout.view_bottom) // 2)
            xdo = XInput(self.window)
            xdo.click(*view)
            xdo.tap("a")
            xdo.tap("ctrl+s")
            xdo.click(*view)
            xdo.tap("a")

            # Closed after the keys above: where a window took an edit the editor asks first, and Save all is
            # the answer.
            self.assertTrue(editor.close_window())
            self.assertTrue(editor.wait_for(lambda: self.logged(SHUTDOWN) or self.logged(UNSAVED)),
                            "\n".join(editor.stdout_lines()[-30:]))
            if self.logged(UNSAVED):
                buttons = self.wait_for("the modal's buttons", self.modal_buttons)
                xdo.click(*buttons[0])
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))
            self.assertNotIn("[Message]: Action: Add Entity", editor.stdout_lines())
            self.assertEqual(read_bytes(scene), crate)

    def test_a_scene_saved_beside_files_that_do_not_read_keeps_every_reference_and_mended_they_show(self):
        """Crate.json holds a shape's document and StoneBlock.json lacks its last brace: the level designer's `a`
        and Ctrl+S in MainScene write every reference as it was, byte for byte, and say once which files do not
        read; both mended, and the scene reloaded from the browser, the five crates are drawn again."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            crate = editor.work_path("Content", "Archetypes", "Crate.json")
            block = editor.work_path("Content", "Archetypes", "StoneBlock.json")
            original, crate_text, block_text = read_bytes(scene), read_bytes(crate), read_bytes(block)
            entities = json.loads(original)["Data"]["entities"]["Data"]
            crates = [e["Data"]["components"]["Data"][0]["Data"] for e in entities
                      if e["Data"]["BaseArchetype"]["Data"] == ".\\content\\archetypes\\crate.json"]
            self.assertEqual(len(crates), 5)
            write_bytes(crate, read_bytes(editor.work_path("Content", "Shapes", "Boulder.json")))
            write_bytes(block, block_text[:block_text.rindex(b"}")])
            self.window, grid = start_with_wide_browser(self, editor)

            layout = self.wait_for("the panes", lambda: Layout.read(capture_window(self.window)))
            half = max(2, layout.view_width() * 10 // 1920)
            boxes = [(x - half, y - half, x + half, y + half) for x, y in
                     (layout.screen(c["position"]["Data"]["x"]["Data"], c["position"]["Data"]["y"]["Data"])
                      for c in crates)]
            away = (layout.right_splitter[1] + 40, layout.bottom_splitter[0] - 20)  # the properties, empty
            xdo = XInput(self.window)
            self.add_entity(xdo, layout.view_spot())
            xdo.tap("ctrl+s")
            self.wait_for("the scene saved", lambda: self.logged("[Message]: Saved MainScene.json"))
            # The saved scene is the file as it was, and the one entity added: every other byte stays.
            saved = read_bytes(scene)
            kept = len(os.path.commonprefix([original, saved]))
            kept += len(os.path.commonprefix([original[kept:][::-1], saved[kept:][::-1]]))
            self.assertEqual(kept, len(original))
            self.assertEqual(len(json.loads(saved)["Data"]["entities"]["Data"]), len(entities) + 1)

            # One line names the scene, each file that does not read with why, and where the scene names it.
            opening = "[Warning]: .\\content\\scenes\\mainscene.json: 8 references name a file that does not read"
            told = [line for line in editor.stdout_lines() if line.startswith(opening)]
            self.assertEqual(len(told), 1, "\n".join(editor.stdout_lines()))
            self.assertIn(".\\content\\archetypes\\crate.json (it is of type ShapeData, not Archetype), named by "
                          'entities[16] ("Crate 1").BaseArchetype', told[0])
            self.assertIn(".\\content\\archetypes\\stoneblock.json ([json.exception.parse_error.101] parse error",
                          told[0])
            # And one line at the save, with each file and how often the scene names it.
            written = [line for line in editor.stdout_lines() if line.startswith(
                "[Warning]: .\\content\\scenes\\mainscene.json: written with the 8 references to files that do not "
                "read kept as they were: ")]
            self.assertEqual(len(written), 1, "\n".join(editor.stdout_lines()[-20:]))
            self.assertIn(".\\content\\archetypes\\crate.json (5; it is of type ShapeData, not Archetype)", written[0])
            self.assertIn(".\\content\\archetypes\\stoneblock.json (3; [json.exception.parse_error.101]", written[0])

            # Both files mended, and the scene reloaded from its tile in Scenes: the crates show their archetype.
            xdo.move(*away)
            before = capture_window(self.window)
            write_bytes(crate, crate_text)
            write_bytes(block, block_text)
            xdo.double_click(grid.tile(listed(editor.work, "Content").index("Scenes")), grid.row)
            self.wait_for("the Scenes folder", lambda: grid.shows(capture_window(self.window), "Content/Scenes"))
            self.reload_from_tile(xdo, (grid.tile(listed(editor.work, "Content/Scenes").index("MainScene.json")),
                                        grid.row))
            self.wait_for("the scene reloaded", lambda: [
                line for line in editor.stdout_lines()
                if line.startswith("[Message]: Reloaded ") and "MainScene.json" in line])
            self.assertEqual(len([line for line in editor.stdout_lines() if line.startswith(opening)]), 1)
            xdo.move(*away)
            # The level editor's view is dim: a crate differs from what lay behind it by a few levels, where
            # nothing else in the view changes at all.
            self.wait_for("the five crates drawn", lambda: all(
                region_difference(before, capture_window(self.window), *box, step=1) > 2 for box in boxes))
            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))
            self.assertEqual(read_bytes(scene), saved)

    def reload_from_tile(self, xdo, tile):
        """Reload, from the Asset Options of the tile's menu."""
        submenu, lines = open_asset_options(self, self.window, xdo, tile)
        xdo.click(submenu[0] + 20, lines[2])

    @staticmethod
    def saved_entities(scene):
        try:
            return len(json.loads(read_bytes(scene))["Data"]["entities"]["Data"])
        except ValueError:
            return None


if __name__ == "__main__":
    unittest.main()
