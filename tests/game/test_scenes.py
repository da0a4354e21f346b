import json
import os
import shutil
import tempfile
import unittest

from harness import GameRun, SOURCE_DIR, copy_text_content, index_in_order

LOADING = [
    "[Message]: Loaded: loadingscene.json",
    "[Message]: Added loadingscene.json to Scene System",
    "[Message]: Applied Scene loadingscene.json",
]
ENTRY = [
    "[Message]: Loaded: mainscene.json",
    "[Message]: Added mainscene.json to Scene System",
    "[Message]: Applied Scene mainscene.json",
]


def content_fixture(with_loading_scene=True, entry_scene_twice=False):
    """A copy of the game's scenes and archetypes, in a folder of its own."""
    root = tempfile.mkdtemp(prefix="marrowfen-content-")
    content = os.path.join(root, "Content")
    for folder in ("Scenes", "Archetypes"):
        shutil.copytree(os.path.join(SOURCE_DIR, "Content", folder), os.path.join(content, folder))
    copy_text_content(content)
    if not with_loading_scene:
        os.remove(os.path.join(content, "Scenes", "LoadingScene.json"))
    if entry_scene_twice:
        os.makedirs(os.path.join(content, "Copies"))
        shutil.copy(os.path.join(content, "Scenes", "MainScene.json"), os.path.join(content, "Copies"))
    return root, content


class SceneSwitchAtStartup(unittest.TestCase):
    def run_game(self, with_loading_scene):
        root, content = content_fixture(with_loading_scene)
        try:
            with GameRun(content=content) as game:
                game.start()
                found = game.wait_for_line(ENTRY[-1])
                self.assertTrue(game.close_window(), "the game's window was not found")
                game.wait()
                out = game.stdout_lines()
                self.assertTrue(found, "\n".join(out))
                database = json.loads(game.read_user_file("roaming", "Database.json"))
                return out, game.log_lines(), database
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def test_loading_scene_is_shown_then_the_entry_scene_is_applied(self):
        out, log, database = self.run_game(with_loading_scene=True)
        self.assertIsNotNone(index_in_order(out, ["[Message]: Running Engine..."] + LOADING + ENTRY), "\n".join(out))
        self.assertIsNotNone(index_in_order(log, LOADING + ENTRY), "\n".join(log))
        # The entry scene's archetype base is loaded on the way, and each scene is applied once.
        self.assertIn("[Message]: Loaded: .\\content\\archetypes\\torch.json", out)
        self.assertEqual(out.count(ENTRY[-1]), 1)
        self.assertEqual(database[".\\content\\scenes\\mainscene.json"]["Type"], "ScenePreset")
        self.assertEqual(database[".\\content\\archetypes\\torch.json"]["Shorthand"], "torch.json")

    def test_without_a_loading_scene_the_entry_scene_still_follows(self):
        out, _, _ = self.run_game(with_loading_scene=False)
        self.assertNotIn(LOADING[-1], out)
        # One failed lookup, one line.
        self.assertEqual([line for line in out if "loadingscene.json" in line.lower()],
                         ["[Error]: Shorthand not found: loadingscene.json: no file of that name under Content or "
                          "EditorAssets"])
        self.assertIsNotNone(index_in_order(out, ENTRY), "\n".join(out))

    def test_an_entry_scene_that_cannot_be_loaded_is_named_with_the_reason(self):
        """One that is not there at all ends the start before anything runs (test_startup)."""
        root, content = content_fixture(entry_scene_twice=True)
        try:
            with GameRun(content=content) as game:
                game.start()
                error = "[Error]: The entry scene mainscene.json could not be loaded: more than one file has that name"
                found = game.wait_for_line(error)
                self.assertTrue(game.close_window(), "the game's window was not found")
                game.wait()
                out = game.stdout_lines()
                self.assertTrue(found, "\n".join(out))
                # One line says it: the failed lookup is not said again.
                self.assertEqual([line for line in out if line.startswith("[Error]") and "mainscene.json" in line.lower()],
                                 [error])
                self.assertIn(LOADING[-1], out)
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
