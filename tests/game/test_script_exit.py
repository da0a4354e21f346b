"""How a script can end the game: through os.exit, or by freezing it in a call the time limit cannot stop.
Either way the save documents are written."""
import json
import shutil
import unittest

from harness import GameRun
from test_scripts import content_fixture, script_entity

SAVES = """    Save.SetInt("gold", 7, false)
    Save.SetString("name", "Ada", true)
"""


class ScriptsEndTheGameWithTheSaves(unittest.TestCase):
    def run_script(self, name, source):
        root, content = content_fixture([(name, source)], [script_entity(name, name.lower() + ".json", None)])
        self.addCleanup(shutil.rmtree, root, True)
        game = GameRun(content=content)
        self.addCleanup(game.__exit__)
        return game.start()

    def assert_saved(self, game):
        self.assertEqual(json.loads(game.read_user_file("local", "save.json"))["gold"], 7)
        self.assertEqual(json.loads(game.read_user_file("roaming", "save.json")), {"name": "Ada"})

    def test_os_exit_ends_the_game_with_its_status_and_nothing_after_it_runs(self):
        """The process's exit code is the status os.exit gave, as a launcher or CI reads it; the calling script
        stops at the call, in a coroutine too (a value saved after it would reach the saves); both saves are
        written."""
        forms = [("os.exit(1, true)", 1, "{exit}"),
                 ("os.exit(3)", 3, "local co = coroutine.create(function() pcall(function() {exit} end)\n"
                                   "    Save.SetInt(\"inside\", 1, false) end)\n    coroutine.resume(co)"),
                 ("os.exit(false)", 1, "pcall({exit_function})"),
                 ("os.exit(true)", 0, "coroutine.wrap(function() {exit}; Save.SetInt(\"inside\", 1, false) end)()"),
                 ("os.exit()", 0, "{exit}")]
        for call, status, place in forms:
            with self.subTest(call=call, place=place):
                body = place.format(exit=call, exit_function="function() " + call + " end")
                game = self.run_script("Leaver", "---@class Leaver : Script\nLeaver = {}\nfunction Leaver:onStart()\n" +
                                       SAVES + "end\nfunction Leaver:onUpdate()\n    " + body +
                                       "\n    Save.SetInt(\"after\", 1, false)\nend\n")
                code = game.wait()
                self.assertEqual(code, status, "\n".join(game.stdout_lines()))
                self.assertIn("[Message]:  - - - - - SHUTDOWN - - - - - ", game.log_lines())
                self.assert_saved(game)
                saved = json.loads(game.read_user_file("local", "save.json"))
                self.assertNotIn("after", saved)
                self.assertNotIn("inside", saved)
                # An exit is no error.
                self.assertEqual([line for line in game.stdout_lines() if "os.exit" in line], [])

    def test_a_game_frozen_in_a_finalizer_closes_with_the_saves(self):
        # Lua runs finalizers with hooks off: the time limit cannot stop this one, and the frame never ends.
        game = self.run_script("Frozen", "---@class Frozen : Script\nFrozen = {}\nfunction Frozen:onStart()\n" + SAVES +
                               "end\nfunction Frozen:onUpdate()\n"
                               "    setmetatable({}, {__gc = function() while true do end end})\n"
                               "    collectgarbage()\nend\n")
        reported = game.wait_for(lambda: any(line.startswith("[Error]: Frozen.onUpdate has run for ")
                                             for line in game.stdout_lines()))
        self.assertTrue(reported, "\n".join(game.stdout_lines()))
        self.assertTrue(game.close_window(), "the game's window was not found")
        code = game.wait()
        self.assertEqual(code, 1, "\n".join(game.stdout_lines()))
        self.assertIn("[Error]: The game was closed while Frozen.onUpdate could not be stopped; the save documents are "
                      "written and the process ends now", game.log_lines())
        self.assert_saved(game)


if __name__ == "__main__":
    unittest.main()
