"""Play in the editor, with real X input: the game it starts runs beside it from the same install folder and the
same per-user folder, and each program keeps what is its own there.

The work folder is laid out as the install folder is (the editor, the game and Run.sh beside Content/ and
EditorAssets/), since Play starts Run.sh beside the editor. Every step waits for what the programs report.
"""
import json
import os
import re
import shutil
import unittest

from harness import EDITOR_EXE, EXE, SOURCE_DIR, GameRun, PrivateDisplay, XInput, index_in_order
from screenshot import capture_window
from test_editor import SHUTDOWN, STARTED, EditorTestCase, Layout

ADDED = "[Message]: Action: Add Entity"


def install_beside(work):
    """The editor, the game and Run.sh in the work folder; returns the editor's path there. The editor finds
    Run.sh beside its own file, so it is a file of its own (a hard link where the file system allows)."""
    editor = os.path.join(work, "MarrowfenEditor")
    try:
        os.link(EDITOR_EXE, editor)
    except OSError:
        shutil.copy2(EDITOR_EXE, editor)
    os.symlink(EXE, os.path.join(work, "Marrowfen"))
    shutil.copy2(os.path.join(SOURCE_DIR, "app", "Run.sh"), work)
    return editor


def times_logged(lines, line):
    """How often a line was logged by a log file's lines: a repeat of the line before is not written again,
    but counted by a line of its own, "<line> (repeated N times)", when its run ends."""
    counts = [re.fullmatch(re.escape(line) + r" \(repeated ([\d,]+) times\)", text) for text in lines]
    return lines.count(line) + sum(int(c.group(1).replace(",", "")) - 1 for c in counts if c)


def children(pid):
    """The processes the process started that still run."""
    found = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += [int(child) for child in f.read().split()]
        except OSError:
            continue
    return found


class PlayFromTheEditor(EditorTestCase):
    def read_log(self, name):
        path = os.path.join(self.editor.roaming, "Ashenmoor", name)
        self.assertTrue(os.path.exists(path), name + " was not written")
        with open(path, "rb") as f:
            return f.read()

    def test_the_game_started_by_play_loads_no_undo_copy_and_each_program_keeps_its_log(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            editor.exe = install_beside(editor.work)
            # No save.json yet when the editor starts. The game sets the player's volumes as its start
            # (as its menu's sliders would), which its save keeps.
            self.assertFalse(os.path.exists(os.path.join(editor.local, "Ashenmoor", "save.json")))
            editor.append_to_script("Greeter.lua", """
local GreeterStartBeforeVolumes = Greeter.onStart
function Greeter:onStart()
    Audio.SetTypeVolume("Music", 0.5)
    Audio.SetTypeVolume("SFX", 0.25)
    GreeterStartBeforeVolumes(self)
end
""")
            self.window = editor.start_and_find_window(self, STARTED)
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)
            view = layout.view_spot()

            # A adds an entity (an undo step).
            self.add_entity(xdo, view)

            # F1 is Play: the game runs from the same folder, and its start-up shares the editor's output.
            xdo.tap("F1")
            game = self.wait_for("the game started", lambda: children(editor.process.pid))[0]
            self.wait_for("the game's start-up", lambda: self.logged(STARTED, times=2))
            # The player's script counts the visit in the player's save, written when the game ends.
            self.wait_for("the player's greeting", lambda: [line for line in editor.stdout_lines()
                                                            if "Greeter: " in line and "(visit 1," in line])
            self.assertTrue(editor.close_window(pid=game), "the game's window was not found")
            self.wait_for("the game ended", lambda: game not in children(editor.process.pid))
            # The game wrote its visit and its volumes into the player's save, made after the editor read it.
            played = {"musicVolume": 0.5, "sfxVolume": 0.25, "visits": 1}
            self.assertEqual(json.loads(editor.read_user_file("local", "save.json")), played)

            # Two more edits in the editor, then it is closed without saving them.
            XInput(self.window)  # the keyboard back to the editor
            xdo.click(*view)
            for times in (2, 3):
                xdo.tap("a")
                self.wait_for("another entity added", lambda: self.logged(ADDED, times=times))
            self.assertTrue(editor.close_window())
            buttons = self.wait_for("the modal's buttons", self.modal_buttons)
            xdo.click(*buttons[1])  # Discard
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))
            out = editor.stdout_lines()
            self.assertFalse([line for line in out if "ended with status" in line], "\n".join(out))
            # Closing the editor leaves the player's save as the game wrote it: the editor changed none of its
            # values (it read the volumes as their defaults and stores them as it read them).
            self.assertEqual(json.loads(editor.read_user_file("local", "save.json")), played)

            # The game's log is whole and its own: its start and end, no undo copy loaded, no editor line.
            game_log = self.read_log("Log.txt")
            self.assertNotIn(b"\0", game_log)
            lines = game_log.decode("utf-8").splitlines()
            self.assertIsNotNone(index_in_order(lines, [STARTED, SHUTDOWN]), "\n".join(lines))
            self.assertEqual([line for line in lines if "\\temp\\" in line.lower() or line.startswith(ADDED)], [])
            self.assertFalse(os.path.exists(editor.work_path("EditorAssets", "Temp")))

            # The editor's log holds its start-up, every edit before and after Play, and its end.
            editor_log = self.read_log("EditorLog.txt")
            self.assertNotIn(b"\0", editor_log)
            lines = editor_log.decode("utf-8").splitlines()
            self.assertIsNotNone(index_in_order(lines, [STARTED, ADDED, SHUTDOWN]), "\n".join(lines))
            self.assertEqual(times_logged(lines, ADDED), 3, "\n".join(lines))

    def test_volumes_the_editor_read_and_stores_back_leave_what_the_game_saved(self):
        """The editor reads the player's volumes (0.7 and 0.6, no float holds either exactly) at its start and
        stores them back at its end, after the game started by Play saved others: as the editor read them they
        are no change, and the game's values stay."""
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            editor.exe = install_beside(editor.work)
            folder = os.path.join(editor.local, "Ashenmoor")
            os.makedirs(folder)
            with open(os.path.join(folder, "save.json"), "w") as f:
                f.write('{"musicVolume":0.7,"sfxVolume":0.6}')
            editor.append_to_script("Greeter.lua", """
local GreeterStartBeforeVolumes = Greeter.onStart
function Greeter:onStart()
    Audio.SetTypeVolume("Music", 0.3)
    Audio.SetTypeVolume("SFX", 0.2)
    GreeterStartBeforeVolumes(self)
end
""")
            self.window = editor.start_and_find_window(self, STARTED)
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)
            # A click in the view gives the level editor the keyboard; F1 is Play.
            xdo.click(*layout.view_spot())
            self.wait_for("the click in the view", lambda: self.logged("[Message]: Action: Set Selection"))
            xdo.tap("F1")
            game = self.wait_for("the game started", lambda: children(editor.process.pid))[0]
            self.wait_for("the game's start-up", lambda: self.logged(STARTED, times=2))
            self.wait_for("the player's greeting", lambda: [line for line in editor.stdout_lines()
                                                            if "Greeter: " in line and "(visit 1," in line])
            self.assertTrue(editor.close_window(pid=game), "the game's window was not found")
            self.wait_for("the game ended", lambda: game not in children(editor.process.pid))
            played = {"musicVolume": 0.3, "sfxVolume": 0.2, "visits": 1}
            self.assertEqual(json.loads(editor.read_user_file("local", "save.json")), played)

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))
            self.assertEqual(json.loads(editor.read_user_file("local", "save.json")), played)


if __name__ == "__main__":
    unittest.main()
