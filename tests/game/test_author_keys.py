"""Content files as their authors keep them: a key of the author's own that nothing reads ("Notes" beside "Type"
and "Data", and in an entity) and an indentation of two spaces. The game's start (with its refresh of the saved
script data) and the editor's start and close leave such a file byte for byte and name each key once; the level
designer's Ctrl+S, with real X input, keeps the keys and the file's indentation. Nor does a start write the asset
index again when it holds what the file holds."""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import capture_window
from test_editor import STARTED, EditorTestCase, Layout

SCENE = ("Content", "Scenes", "MainScene.json")
CRATE = ("Content", "Archetypes", "Crate.json")
KEYS = {SCENE: ["Notes", 'entities[0] ("Player").Notes'], CRATE: ["Notes"]}


def key_of(parts):
    return ".\\" + "\\".join(parts).lower()


def as_the_author_keeps_them(run):
    """MainScene and Crate with the author's notes, indented with two spaces: their texts, by file."""
    texts = {}
    for parts in (SCENE, CRATE):
        path = run.work_path(*parts)
        with open(path) as f:
            document = json.load(f)
        document["Notes"] = "Kept by hand: the cellar door stays shut until the second visit."
        if parts == SCENE:
            document["Data"]["entities"]["Data"][0]["Notes"] = "The player starts on the bridge."
        texts[parts] = json.dumps(document, indent=2, ensure_ascii=False) + "\n"
        with open(path, "w") as f:
            f.write(texts[parts])
    return texts


def told(lines, parts, member):
    return [line for line in lines
            if line.startswith("[Warning]: %s: %s: nothing reads this key" % (key_of(parts), member))]


class AuthorsKeysInTheGame(unittest.TestCase):
    def test_the_start_leaves_the_files_and_the_index_as_they_were(self):
        with GameRun() as game:
            texts = as_the_author_keeps_them(game)
            # The script refresh runs at a start after a script changed; this one also ends the game at its first
            # frame, as Engine.Quit does for a player.
            with open(game.work_path("Content", "Scripts", "TorchFlicker.lua"), "a") as f:
                f.write("\nfunction TorchFlicker:onUpdate() Engine.Quit() end\n")
            index = os.path.join(game.roaming, "Ashenmoor", "Database.json")
            for run in range(2):
                game.start()
                self.assertEqual(game.wait(), 0, "\n".join(game.stdout_lines()[-30:]))
                out = game.stdout_lines()
                self.assertIn("[Message]: Applied Scene mainscene.json", out)
                for parts, text in texts.items():
                    with open(game.work_path(*parts), encoding="utf-8") as f:
                        self.assertEqual(f.read(), text, parts[-1])
                    for member in KEYS[parts]:
                        self.assertEqual(len(told(out, parts, member)), 1, "\n".join(out))
                if run == 0:
                    with open(index, "rb") as f:
                        first = f.read()
                    os.utime(index, ns=(0, 0))
            # The second start found the index as it holds it: not written.
            self.assertEqual(os.stat(index).st_mtime_ns, 0)
            with open(index, "rb") as f:
                self.assertEqual(f.read(), first)


class AuthorsKeysInTheEditor(EditorTestCase):
    def test_start_save_and_close_keep_the_keys_and_the_layout(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            texts = as_the_author_keeps_them(editor)
            scene = editor.work_path(*SCENE)
            self.window = editor.start_and_find_window(self, STARTED)
            for parts in texts:
                for member in KEYS[parts]:
                    self.wait_for("the line naming %s in %s" % (member, parts[-1]),
                                  lambda: told(editor.stdout_lines(), parts, member))
            for parts, text in texts.items():
                with open(editor.work_path(*parts), encoding="utf-8") as f:
                    self.assertEqual(f.read(), text, parts[-1])

            # An edit of the scene (A adds an entity), then Ctrl+S: the author's keys and indentation stay.
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)
            self.add_entity(xdo, layout.view_spot())
            self.save(xdo, scene)
            with open(scene, encoding="utf-8") as f:
                saved_text = f.read()
            saved = json.loads(saved_text)
            self.assertEqual(len(saved["Data"]["entities"]["Data"]),
                             len(json.loads(texts[SCENE])["Data"]["entities"]["Data"]) + 1)
            self.assertEqual(saved["Notes"], json.loads(texts[SCENE])["Notes"])
            self.assertEqual(saved["Data"]["entities"]["Data"][0]["Notes"], "The player starts on the bridge.")
            lines = saved_text.split("\n")
            self.assertTrue(lines[1].startswith('  "') and not lines[1].startswith('   '), lines[:3])
            self.assertTrue(saved_text.endswith("}\n"))
            saved_at = os.stat(scene).st_mtime_ns

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))
            self.assertEqual(os.stat(scene).st_mtime_ns, saved_at)
            with open(editor.work_path(*CRATE), encoding="utf-8") as f:
                self.assertEqual(f.read(), texts[CRATE])


if __name__ == "__main__":
    unittest.main()
