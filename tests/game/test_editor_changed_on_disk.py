"""MainScene open in Main while other programs write its file, with real X input: what decides that the file
changed is what it holds. A `touch`, or the same bytes written back (a `git stash` and `pop`), is no change:
`a` and Ctrl+S write at once. Another program's change (an entity renamed Ground -> GroundDisk) stays known to
the window through the editor's own rewrite of the file (the texture Stone renamed Stone2 in the browser, which
updates MainScene's references): the save is refused and the file keeps both; the second Ctrl+S writes and says so.
Changed again and refused, the editor's close asks, saying why; Discard ends it with the file as the other
program left it and the scene's unsaved edits in a recovery copy.

Every step waits for what the editor reports or shows (a log line, a file, its menus); nothing sleeps for a
fixed time.
"""
import json
import os
import re
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import capture_window
from test_editor import EditorTestCase, Layout, name_field, player, tagged_player
from test_editor_assets import rename_in_browser
from test_editor_browser import listed, start_with_wide_browser

SCENE = ("Content", "Scenes", "MainScene.json")
SAVED = "[Message]: Saved MainScene.json"
REFUSED = ("[Warning]: MainScene.json was not saved: its file was changed on disk after this window loaded it, and "
           "saving would replace that change. Save again to write over it, or close the window without saving "
           "and open the file again")


def entity_names(path):
    with open(path) as f:
        return [e["Data"]["name"]["Data"] for e in json.load(f)["Data"]["entities"]["Data"]]


def rename_entity(path, old, new):
    """Another program's change: the entity renamed, the file written anew as such a program writes it."""
    with open(path) as f:
        scene = json.load(f)
    for entity in scene["Data"]["entities"]["Data"]:
        if entity["Data"]["name"]["Data"] == old:
            entity["Data"]["name"]["Data"] = new
    with open(path, "w") as f:
        json.dump(scene, f, indent=4)


class EditorSavesOverFilesChangedOnDisk(EditorTestCase):
    def since(self, mark, line):
        return self.editor.stdout_lines()[mark:].count(line)

    def add_and_save(self, layout, expected):
        """A click in Main's view (the level editor takes the keyboard), `a` (an entity added), Ctrl+S: waits for
        the line the save logs, and gives every line logged from the click on. The clicks fall on the player and
        on an empty spot by turns, so that each changes the selection, which the log says."""
        mark = self.editor.mark()
        xdo = XInput(self.window)
        self.clicks = getattr(self, "clicks", 0) + 1
        xdo.click(*(layout.view_spot() if self.clicks % 2 else layout.screen(*player(self.editor.work_path(*SCENE)))))
        self.wait_for("the click in the view", lambda: self.since(mark, "[Message]: Action: Set Selection"))
        xdo.tap("a")
        self.wait_for("the entity added", lambda: self.since(mark, "[Message]: Action: Add Entity"))
        xdo.tap("ctrl+s")
        self.wait_for(expected, lambda: self.since(mark, expected))
        return self.editor.stdout_lines()[mark:]

    def test_a_touch_is_no_change_and_the_editors_own_rewrite_hides_no_one_elses(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            self.window, grid = start_with_wide_browser(self, editor)
            layout = self.wait_for("the panes", lambda: Layout.read(capture_window(self.window)))
            scene = editor.work_path(*SCENE)
            count = len(entity_names(scene))

            # Touched, then the same bytes put in its place: each save writes at once.
            stat = os.stat(scene)
            os.utime(scene, ns=(stat.st_atime_ns, stat.st_mtime_ns + 2_000_000_000))
            lines = self.add_and_save(layout, SAVED)
            self.assertFalse([line for line in lines if "changed on disk" in line], "\n".join(lines))
            self.assertEqual(len(entity_names(scene)), count + 1)
            with open(scene, "rb") as f:
                same = f.read()
            with open(scene + ".new", "wb") as f:
                f.write(same)
            os.replace(scene + ".new", scene)
            lines = self.add_and_save(layout, SAVED)
            self.assertFalse([line for line in lines if "changed on disk" in line], "\n".join(lines))
            self.assertEqual(len(entity_names(scene)), count + 2)

            # Another program renames Ground; then the texture Stone is renamed Stone2 in Main's browser (Textures ›
            # Stone › Asset Options › Rename), which rewrites MainScene's references to it.
            rename_entity(scene, "Ground", "GroundDisk")
            xdo = XInput(self.window)
            xdo.double_click(grid.tile(listed(editor.work, "Content").index("Textures")), grid.row)
            self.wait_for("the folder Textures", lambda: grid.shows(capture_window(self.window), "Content/Textures"))
            stone = grid.tile(listed(editor.work, "Content/Textures").index("Stone.json")), grid.row
            mark = editor.mark()
            rename_in_browser(self, self.window, xdo, stone, "Stone2")
            report = self.wait_for("the rename reported", lambda: next(
                (line for line in editor.stdout_lines()[mark:] if line.startswith("[Message]: Renamed ")), None))
            self.assertIsNotNone(re.search(r"updated the references in \d+ files?: .*MainScene\.json", report), report)
            with open(scene) as f:
                rewritten = f.read()
            self.assertIn("stone2.json", rewritten.lower())
            self.assertIn("GroundDisk", entity_names(scene))

            # The player (selected by the last click) renamed in Properties, which the level editor and the
            # properties then both hold unsaved; Ctrl+S: refused, and nothing is said saved; the file is as the
            # rename left it, GroundDisk in it.
            mark = editor.mark()
            field = self.wait_for("the name field", lambda: name_field(capture_window(self.window), layout))
            xdo.click(*field)
            xdo.type("Keeper")
            xdo.tap("Return")
            self.wait_for("the name typed", lambda: self.since(mark, "[Message]: Action: Edit MainScene.json"))
            xdo.tap("ctrl+s")
            self.wait_for("the refusal", lambda: self.since(mark, REFUSED))
            # A click in the view, taken in a frame after the save's: all the save said is logged by then.
            xdo.click(*layout.view_spot())
            self.wait_for("the click after the save", lambda: self.since(mark, "[Message]: Action: Set Selection"))
            self.clicks = 1  # the next click falls on the player
            self.assertEqual(self.since(mark, SAVED), 0, "\n".join(editor.stdout_lines()[mark:]))
            with open(scene) as f:
                self.assertEqual(f.read(), rewritten, "the refused save wrote")
            # The second Ctrl+S writes it, and says so.
            mark = editor.mark()
            xdo.tap("ctrl+s")
            self.wait_for("the second save", lambda: self.since(mark, SAVED))
            self.assertEqual(len(entity_names(scene)), count + 2)
            self.assertTrue(tagged_player(scene)[0].endswith("Keeper"), tagged_player(scene)[0])
            with open(scene) as f:
                self.assertIn("stone2.json", f.read().lower())

            # Changed by another program again and refused, the close asks why and what each answer keeps;
            # Discard ends the editor, the file as the other program left it, the edits in a recovery copy.
            rename_entity(scene, "Torch", "Lantern")
            with open(scene, "rb") as f:
                theirs = f.read()
            self.add_and_save(layout, REFUSED)
            mark = editor.mark()
            self.assertTrue(editor.close_window())
            self.wait_for("the question", lambda: self.since(
                mark, "[Warning]: Unsaved changes in MainScene.json: save them, discard them or cancel"))
            buttons = self.wait_for("the modal's buttons", self.modal_buttons)
            xdo.click(*buttons[1])  # Discard
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))
            with open(scene, "rb") as f:
                self.assertEqual(f.read(), theirs, "the other program's file was written over")
            kept = [line for line in editor.stdout_lines()[mark:]
                    if line.startswith("[Warning]: MainScene.json was discarded with its save refused (its file was "
                                       "changed on disk after this window loaded it): its unsaved changes are kept "
                                       "in the recovery copy ")]
            self.assertEqual(len(kept), 1, "\n".join(editor.stdout_lines()[mark:]))
            copy = kept[0].split("in the recovery copy ", 1)[1].split("; ", 1)[0]
            self.assertEqual(os.path.dirname(os.path.dirname(copy)),
                             os.path.join(editor.roaming, "Ashenmoor", "Recovery"))
            names = entity_names(copy)
            self.assertEqual(len(names), count + 3)
            self.assertIn("Torch", names)  # the window's document, as its save would have written it
            self.assertFalse([line for line in editor.stdout_lines() if line.startswith("[Error]")],
                             "\n".join(editor.stdout_lines()))


if __name__ == "__main__":
    unittest.main()
