"""Ctrl+C in the terminal, `kill` and a closed terminal end the programs the way a window close does: the game
writes both save documents and the log's last lines, the editor ends its log and keeps every file as last
saved. Each test waits for what the program reports before it sends the signal. The game in a real terminal
(Ctrl+C typed, the output piped, the terminal closed): test_quit_in_a_terminal."""
import json
import os
import shutil
import signal
import time
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput, closing_line, index_in_order
from screenshot import capture_window
from test_editor import SHUTDOWN, STARTED, EditorTestCase, Layout
from test_scripts import content_fixture, script_entity

# Values only the shutdown writes to the save documents.
KEEPER = """---@class Keeper : Script
Keeper = {}
function Keeper:onStart()
    Save.SetInt("gold", 7, false)
    Save.SetString("name", "Ada", true)
    print("Keeper: progress made")
    io.stdout:flush()
end
function Keeper:onUpdate() end
"""
PROGRESS = "Keeper: progress made"


def received(name):
    return "[Message]: %s received: the program ends as when its window is closed" % name


class TheGameEndsOnAQuitSignalWithItsSaves(unittest.TestCase):
    def game_with_progress(self):
        root, content = content_fixture([("Keeper", KEEPER)], [script_entity("Keeper", "keeper.json", None)])
        self.addCleanup(shutil.rmtree, root, True)
        game = GameRun(content=content)
        self.addCleanup(game.__exit__)
        return game

    def assert_ended_with_saves(self, game, name):
        log = game.log_lines()
        self.assertIsNotNone(index_in_order(log, [received(name), SHUTDOWN]), "\n".join(log))
        self.assertTrue(closing_line(log).startswith("[Message]: TimeSinceStartup: "), closing_line(log))
        self.assertEqual(json.loads(game.read_user_file("local", "save.json"))["gold"], 7)
        self.assertEqual(json.loads(game.read_user_file("roaming", "save.json")), {"name": "Ada"})

    def test_sigint_sigterm_and_sighup_end_the_game_as_a_window_close_does(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                game = self.game_with_progress()
                game.start()
                self.assertTrue(game.wait_for_line(PROGRESS), "\n".join(game.stdout_lines()))
                game.process.send_signal(sig)
                # Ended by the signal, after the shutdown: a shell or a launcher sees what ended it.
                self.assertEqual(game.wait(), -sig, "\n".join(game.stdout_lines()))
                self.assert_ended_with_saves(game, sig.name)


class TheEditorEndsOnAQuitSignal(EditorTestCase):
    def test_sigterm_ends_the_editor_keeping_unsaved_work_unwritten_and_its_log_whole(self):
        """It cannot ask about the unsaved scene: the scene's file stays as last saved, the log names it and its
        recovery copy (test_editor_ending follows the copy). The SIGTERM comes twice, 1 ms apart, as a logout may
        send it: the repeat is the same request."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            with open(scene, "rb") as f:
                stored = f.read()
            self.window = editor.start_and_find_window(self, STARTED)
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)
            self.add_entity(xdo, layout.view_spot())

            editor.process.send_signal(signal.SIGTERM)
            time.sleep(0.001)
            editor.process.send_signal(signal.SIGTERM)
            self.assertEqual(editor.wait(), -signal.SIGTERM, "\n".join(editor.stdout_lines()[-30:]))
            with open(os.path.join(editor.roaming, "Ashenmoor", "EditorLog.txt"), encoding="utf-8") as f:
                log = f.read().splitlines()
            kept = [line for line in log if line.startswith(
                "[Warning]: Ended by SIGTERM with unsaved changes in MainScene.json: they are kept in the recovery "
                "copy ")]
            self.assertEqual(len(kept), 1, "\n".join(log))
            self.assertIsNotNone(index_in_order(log, [
                "[Message]: SIGTERM received: the editor ends without asking; no file is saved over, and each "
                "document with unsaved changes is written to a recovery copy",
                kept[0],
                SHUTDOWN]), "\n".join(log))
            self.assertTrue(closing_line(log).startswith("[Message]: TimeSinceStartup: "), closing_line(log))
            with open(scene, "rb") as f:
                self.assertEqual(f.read(), stored)
            # Nothing half written: no temporary left beside any file.
            leftovers = [os.path.join(parent, name) for parent, _, names in os.walk(editor.work) for name in names
                         if ".tmp" in name]
            self.assertEqual(leftovers, [])


if __name__ == "__main__":
    unittest.main()
