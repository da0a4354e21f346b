"""Ctrl+C in the terminal, `kill` and a closed terminal end the programs the way a window close does: the game
writes both save documents and the log's last lines, the editor ends its log and keeps every file as last
saved. Each test waits for what the program reports before it sends the signal."""
import json
import os
import shlex
import shutil
import signal
import subprocess
import time
import unittest

from harness import EDITOR_EXE, PATIENCE, GameRun, PrivateDisplay, XInput, closing_line, index_in_order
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

    def test_ctrl_c_in_a_terminal_ends_the_game_with_its_saves(self):
        """The game in a terminal as `make run` leaves it, and Ctrl+C typed there (tmux's send-keys): the
        terminal sends SIGINT to its foreground processes."""
        game = self.game_with_progress()
        socket = "marrowfen-test-%d" % os.getpid()
        tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
        self.addCleanup(subprocess.run, tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        open(game.stdout_path, "wb").close()  # the pane's shell writes it
        # The dead pane stays, so its end can be read.
        command = "exec %s > %s 2>&1" % (shlex.quote(game.exe), shlex.quote(game.stdout_path))
        subprocess.run(tmux + ["new-session", "-d", "-s", "game", "-x", "120", "-y", "40", "-c", game.work, command,
                               ";", "set-option", "-t", "game", "remain-on-exit", "on"],
                       env=game.env, check=True, timeout=60)
        pane = lambda field: subprocess.run(tmux + ["display-message", "-p", "-t", "game", "#{%s}" % field],
                                            capture_output=True, text=True, timeout=60).stdout.strip()
        deadline = time.time() + PATIENCE
        while PROGRESS not in game.stdout_lines() and pane("pane_dead") != "1" and time.time() < deadline:
            time.sleep(0.1)
        self.assertIn(PROGRESS, game.stdout_lines())

        subprocess.run(tmux + ["send-keys", "-t", "game", "C-c"], check=True, timeout=60)
        while pane("pane_dead") != "1" and time.time() < deadline + PATIENCE:
            time.sleep(0.1)
        self.assertEqual(pane("pane_dead"), "1", "\n".join(game.stdout_lines()))
        self.assertEqual(pane("pane_dead_signal"), str(int(signal.SIGINT)), "\n".join(game.stdout_lines()))
        self.assert_ended_with_saves(game, "SIGINT")


class TheEditorEndsOnAQuitSignal(EditorTestCase):
    def test_sigterm_ends_the_editor_keeping_unsaved_work_unwritten_and_its_log_whole(self):
        """It cannot ask about the unsaved scene: the scene's file stays as last saved, the log names it."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            with open(scene, "rb") as f:
                stored = f.read()
            self.window = editor.start_and_find_window(self, STARTED)
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)
            view = ((layout.view_left + layout.view_right) // 2, layout.view_top + 20)
            xdo.click(*view)
            self.wait_for("the click in the view", lambda: self.logged("[Message]: Action: Set Selection"))
            xdo.tap("a")
            self.wait_for("the entity added", lambda: self.logged("[Message]: Action: Add Entity"))

            editor.process.send_signal(signal.SIGTERM)
            self.assertEqual(editor.wait(timeout=120), -signal.SIGTERM, "\n".join(editor.stdout_lines()[-30:]))
            with open(os.path.join(editor.roaming, "Ashenmoor", "EditorLog.txt"), encoding="utf-8") as f:
                log = f.read().splitlines()
            self.assertIsNotNone(index_in_order(log, [
                received("SIGTERM"),
                "[Warning]: Ended by SIGTERM with unsaved changes in MainScene.json: they are not saved; the files "
                "stay as last saved",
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
