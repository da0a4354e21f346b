"""The display going away under the programs (a logout, a display server that crashed or was restarted, a remote
desktop closed) is an ending like a closed terminal: the game writes its saves, the editor keeps its unsaved edits
(an entity added, a name still being typed) as a recovery copy and writes over no file. Each says in its log that
the display went, naming it, goes through its whole shutdown, and ends with status 1, not by the window library's
"X connection to :N broken". The X server is the test's own, killed as a crash kills it."""
import json
import os
import shutil
import unittest

from harness import EDITOR_EXE, PATIENCE, GameRun, PrivateDisplay, XInput, closing_line, index_in_order
from screenshot import capture_until, capture_window
from test_editor import (PADDING, SHUTDOWN, STARTED, EditorTestCase, Layout, coloured, is_bright, name_field, player,
                         tagged_player, text_fields)
from test_quit_signals import KEEPER, PROGRESS
from test_scripts import content_fixture, script_entity

GONE = "[Warning]: The display %s is gone (its X server ended, or the connection to it broke): %s"
GAME_ENDS = "the program ends as when its window is closed"
EDITOR_ENDS = ("the editor ends without asking; no file is saved over, and each document with unsaved changes is "
               "written to a recovery copy")
# Lua runs finalizers with hooks off: the time limit cannot stop this one, and the frame never ends.
FROZEN = """---@class Frozen : Script
Frozen = {}
function Frozen:onStart() Save.SetInt("gold", 7, false) end
function Frozen:onUpdate()
    setmetatable({}, {__gc = function() while true do end end})
    collectgarbage()
end
"""
KEPT = ("[Warning]: Ended by the loss of the display %s with unsaved changes in MainScene.json: they are kept in the "
        "recovery copy ")


def name_end(image, layout):
    """Where the text in the selected entity's name field in Properties ends (its rightmost bright pixel); None
    while the field is not drawn. The field is the pane's lowest that holds text (see name_field)."""
    box = (layout.right_splitter[1] + PADDING, layout.top, image.width, layout.bottom_splitter[0])
    for top, bottom, start, end in reversed(text_fields(image, box)):
        text = coloured(image, (start, top, end, bottom + 1), is_bright)
        if text:
            return max(x for x, _ in text)
    return None


def lose_display(display, program):
    """Kills the test's X server under the program, first closing the test's own connections to it."""
    if program.keyboard is not None:
        program.keyboard.close()
        program.keyboard = None
    display.lose()


class TheDisplayLostEndsThePrograms(EditorTestCase):
    def assert_ended_for_the_lost_display(self, program, log, display, meaning):
        self.assertIsNotNone(index_in_order(log, [GONE % (display.name, meaning), SHUTDOWN]), "\n".join(log))
        self.assertTrue(closing_line(log).startswith("[Message]: TimeSinceStartup: "), closing_line(log))
        self.assertFalse([line for line in program.stdout_lines() if "X connection" in line or "XIO" in line],
                         "\n".join(program.stdout_lines()[-30:]))

    def test_the_game_ends_with_its_saves(self):
        root, content = content_fixture([("Keeper", KEEPER)], [script_entity("Keeper", "keeper.json", None)])
        self.addCleanup(shutil.rmtree, root, True)
        with PrivateDisplay() as display, GameRun(content=content) as game:
            game.start()
            self.assertTrue(game.wait_for_line(PROGRESS), "\n".join(game.stdout_lines()[-30:]))
            lose_display(display, game)
            self.assertEqual(game.wait(), 1, "\n".join(game.stdout_lines()[-30:]))
            self.assert_ended_for_the_lost_display(game, game.log_lines(), display, GAME_ENDS)
            self.assertEqual(json.loads(game.read_user_file("local", "save.json"))["gold"], 7)
            self.assertEqual(json.loads(game.read_user_file("roaming", "save.json")), {"name": "Ada"})

    def test_a_game_frozen_in_a_script_ends_with_its_saves(self):
        """A finalizer that never ends, which the time limit cannot stop: the frame never ends to see the display
        go, and the watchdog, which has the saves written at a close, takes the loss for one."""
        root, content = content_fixture([("Frozen", FROZEN)], [script_entity("Frozen", "frozen.json", None)])
        self.addCleanup(shutil.rmtree, root, True)
        with PrivateDisplay() as display, GameRun(content=content) as game:
            game.start()
            self.assertTrue(game.wait_for(lambda: any(line.startswith("[Error]: Frozen.onUpdate has run for ")
                                                      for line in game.stdout_lines())),
                            "\n".join(game.stdout_lines()[-30:]))
            lose_display(display, game)
            self.assertEqual(game.wait(), 1, "\n".join(game.stdout_lines()[-30:]))
            self.assertIsNotNone(index_in_order(game.log_lines(), [
                GONE % (display.name, GAME_ENDS),
                "[Error]: The game was closed while Frozen.onUpdate could not be stopped; the save documents are "
                "written and the process ends now"]), "\n".join(game.log_lines()[-30:]))
            self.assertEqual(json.loads(game.read_user_file("local", "save.json"))["gold"], 7)

    def test_the_editor_keeps_unsaved_edits_as_a_recovery_copy(self):
        with PrivateDisplay() as display, GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            with open(scene, "rb") as f:
                stored = f.read()
            player_name = tagged_player(scene)[0]
            entities = len(json.loads(stored)["Data"]["entities"]["Data"])
            self.window = editor.start_and_find_window(self, STARTED)
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)
            self.add_entity(xdo, layout.screen(*player(scene)))
            field = self.wait_for("the name field", lambda: name_field(capture_window(self.window), layout))
            xdo.click(*field)
            shown = self.wait_for("the name in its field", lambda: name_end(capture_window(self.window), layout))
            xdo.type("Keeper")
            # Keys the editor has not read when the server goes are gone with it: the field shows them once read.
            self.assertIsNotNone(capture_until(self.window, lambda image: (name_end(image, layout) or 0) > shown + 30),
                                 "the name typed never showed")

            lose_display(display, editor)
            self.assertEqual(editor.wait(timeout=PATIENCE), 1, "\n".join(editor.stdout_lines()[-30:]))
            with open(os.path.join(editor.roaming, "Ashenmoor", "EditorLog.txt"), encoding="utf-8") as f:
                log = f.read().splitlines()
            self.assert_ended_for_the_lost_display(editor, log, display, EDITOR_ENDS)
            kept = [line for line in log if line.startswith(KEPT % display.name)]
            self.assertEqual(len(kept), 1, "\n".join(log))
            self.assertIsNotNone(index_in_order(log, [GONE % (display.name, EDITOR_ENDS), kept[0], SHUTDOWN]),
                                 "\n".join(log))
            copy, rest = kept[0][len(KEPT % display.name):].split("; ", 1)
            self.assertEqual(rest, "%s stays as last saved" % os.path.abspath(scene))
            # The copy is the scene as a save would write it: the entity added, the name as typed.
            with open(copy) as f:
                self.assertEqual(len(json.load(f)["Data"]["entities"]["Data"]), entities + 1)
            self.assertEqual(tagged_player(copy)[0], player_name + "Keeper")
            with open(scene, "rb") as f:
                self.assertEqual(f.read(), stored, "the scene was written over")
            self.assertEqual([line for line in log if line.startswith("[Error]")], [])


if __name__ == "__main__":
    unittest.main()
