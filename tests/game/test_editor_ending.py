"""The editor started from a terminal (a tmux pane running an interactive shell, as the guide starts it) and
ended with unsaved edits made by real X input (an entity added, a name still being typed): by Ctrl+C in the terminal, by `kill` (SIGTERM, as at a logout)
and by the terminal closed (SIGHUP). Nobody is asked, so nothing is saved over the scene; what was edited is
kept as a recovery copy in the per-user folder, which the log names, and the next start lists every copy and
says how to take one back: in the log, and in a notice across the top of the window, above the panes, from
the first picture of the start until a click on its Dismiss. The runs follow one another in one working
folder, so each start also shows that the copies of the endings before it are there, whole and unchanged.
The last start also saves with Ctrl+S, which says in one line what it wrote."""
import json
import os
import shlex
import signal
import unittest

import Xlib.error

from harness import EDITOR_EXE, PATIENCE, GameRun, PrivateDisplay, XInput
from screenshot import Colour, capture_until, capture_window, pixel, row_runs
from test_editor import STARTED, Layout, name_field, near, player, tagged_player
from test_quit_in_a_terminal import Terminal, ended, wait_until

SCENE = ("Content", "Scenes", "MainScene.json")
RECEIVED = ("[Message]: %s received: the editor ends without asking; no file is saved over, and each document with "
            "unsaved changes is written to a recovery copy")
KEPT = "[Warning]: Ended by %s with unsaved changes in MainScene.json: they are kept in the recovery copy "


# The start's notice of the recovery copies kept (editor/DockView.cpp): an amber bar across the window above
# the panes, its Dismiss button green; nothing else is drawn in these colours.
NOTICE, DISMISS = (115, 82, 13), (51, 115, 51)


def scene_entities(path):
    with open(path) as f:
        return json.load(f)["Data"]["entities"]["Data"]


def notice(image):
    """Where the notice's Dismiss button is, in a picture of the window whose panes are drawn; None when no
    notice is drawn above them."""
    layout = Layout.read(image)
    bar = [y for y in range(layout.top) if near(pixel(image, 2, y), NOTICE)]
    if not bar:
        return None
    for y in range(bar[0], bar[-1] + 1):
        button = [r for r in row_runs(image, Colour.near(DISMISS, 3), y) if r[1] - r[0] >= 20]
        if button:
            return (button[0][0] + button[0][1]) // 2, y + 6
    return None


class TheEditorEndedBySignalKeepsUnsavedEdits(unittest.TestCase):
    def log(self, editor):
        """The editor's own log file: its standard output goes to the terminal."""
        try:
            with open(os.path.join(editor.roaming, "Ashenmoor", "EditorLog.txt"), "rb") as f:
                return f.read().decode("utf-8", "replace").splitlines()
        except FileNotFoundError:
            return []

    def found(self, what, look):
        """What look() gives once it gives something; the test fails when it never does."""
        seen = []
        self.assertTrue(wait_until(lambda: seen.append(look()) or seen[-1]), what + " never came")
        return seen[-1]

    @staticmethod
    def layout(window):
        """The panes once the window is mapped and drawn (an unmapped window cannot be read: BadMatch)."""
        picture = TheEditorEndedBySignalKeepsUnsavedEdits.drawn(window)
        return Layout.read(picture) if picture else None

    @staticmethod
    def drawn(window):
        """A picture of the window once its panes are drawn; None before."""
        try:
            picture = capture_window(window)
        except Xlib.error.XError:
            return None
        return picture if Layout.read(picture) else None

    def first_picture(self, window, kept):
        """The first picture of a start with its panes: it shows the notice of the copies kept, and only then.
        Where the notice's Dismiss button is, when it shows one."""
        picture = self.found("the editor's panes", lambda: self.drawn(window))
        dismiss = notice(picture)
        if kept:
            self.assertIsNotNone(dismiss, "the recovery copies kept are not shown at the start")
        else:
            self.assertIsNone(dismiss, "a notice with no recovery copy kept")
        return dismiss

    def edit_by_hand(self, editor, window, scene):
        """As a user edits: a click on the player in the level editor's view, `a` (an entity added), then a click
        into the player's name in Properties and "Keeper" typed there, with no Enter: the field still has it."""
        layout = self.found("the editor's panes", lambda: self.layout(window))
        xdo = XInput(window)
        xdo.click(*layout.screen(*player(scene)))
        selected = "[Message]: Action: Set Selection"
        self.assertTrue(wait_until(lambda: selected in self.log(editor)), "\n".join(self.log(editor)[-30:]))
        xdo.tap("a")
        added = "[Message]: Action: Add Entity"
        self.assertTrue(wait_until(lambda: added in self.log(editor)), "\n".join(self.log(editor)[-30:]))
        field = self.found("the name field", lambda: name_field(capture_window(window), layout))
        xdo.click(*field)
        xdo.type("Keeper")

    def recovery_copies_told(self, lines):
        """The copies a start names, from its "Recovery copy ... holds the unsaved edits of ..." lines."""
        told = {}
        for line in lines:
            prefix, middle = "[Warning]: Recovery copy ", " holds the unsaved edits of "
            if line.startswith(prefix) and middle in line:
                copy, original = line[len(prefix):].split(middle, 1)
                told[copy] = original
        return told

    def test_ctrl_c_kill_or_a_closed_terminal_keep_unsaved_edits_as_recovery_copies(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            scene = editor.work_path(*SCENE)
            with open(scene, "rb") as f:
                original = f.read()
            stored = len(scene_entities(scene))
            player_name = tagged_player(scene)[0]
            folder = os.path.join(editor.roaming, "Ashenmoor", "Recovery")

            def kill(terminal, pid, sig):
                os.kill(pid, sig)

            # What ends it and the signal that is.
            endings = [
                ("Ctrl+C in the terminal", lambda terminal, pid: terminal.ctrl_c(), "SIGINT"),
                ("kill", lambda terminal, pid: os.kill(pid, signal.SIGTERM), "SIGTERM"),
                ("the terminal closed", lambda terminal, pid: terminal.close(), "SIGHUP"),
            ]
            copies = {}  # every copy kept so far, with what it held when it was written
            for what, end, name in endings:
                with self.subTest(what):
                    terminal = Terminal(self, editor)
                    terminal.type_line(shlex.quote(editor.exe))
                    pid = terminal.started(editor.exe)
                    self.assertIsNotNone(pid, "the editor did not start in the terminal")
                    self.addCleanup(lambda pid=pid: ended(pid) or os.kill(pid, signal.SIGKILL))
                    self.assertTrue(wait_until(lambda: STARTED in self.log(editor)), "\n".join(self.log(editor)[-30:]))
                    window = self.found("the editor's window", lambda: editor._find_window(pid))
                    dismiss = self.first_picture(window, copies)
                    if name == "SIGTERM":
                        # Dismissed, the notice goes and the panes take its room.
                        XInput(window).click(*dismiss)
                        self.assertIsNotNone(capture_until(window, lambda image: Layout.read(image) and not notice(image)),
                                             "the notice stayed after its Dismiss was clicked")
                    self.edit_by_hand(editor, window, scene)
                    if name == "SIGHUP":
                        # Not dismissed, it stays while the user works.
                        self.assertIsNotNone(notice(self.found("the editor's panes", lambda: self.drawn(window))))
                    # This start named the copies of the endings before it, and they are as they were written.
                    self.assertEqual(set(self.recovery_copies_told(self.log(editor))), set(copies))
                    for copy, held in copies.items():
                        with open(copy, "rb") as f:
                            self.assertEqual(f.read(), held, copy)

                    end(terminal, pid)
                    self.assertTrue(wait_until(lambda: ended(pid)), "\n".join(self.log(editor)[-30:]))
                    log = self.log(editor)

                    with open(scene, "rb") as f:
                        self.assertEqual(f.read(), original, "the scene was written over")
                    received = log.index(RECEIVED % name)
                    kept = [line for line in log[received:] if line.startswith(KEPT % name)]
                    self.assertEqual(len(kept), 1, "\n".join(log[received:]))
                    copy, rest = kept[0][len(KEPT % name):].split("; ", 1)
                    self.assertEqual(rest, "%s stays as last saved" % os.path.abspath(scene))
                    self.assertEqual(os.path.dirname(os.path.dirname(copy)), folder)
                    self.assertEqual(os.path.basename(copy), "MainScene.json")
                    self.assertNotIn(copy, copies)
                    # The copy is the scene as a save would write it, with the entity added and the name typed.
                    self.assertEqual(len(scene_entities(copy)), stored + 1)
                    self.assertEqual(tagged_player(copy)[0], player_name + "Keeper")
                    with open(copy, "rb") as f:
                        copies[copy] = f.read()
                    self.assertFalse([line for line in log if "not saved" in line or line.startswith("[Error]")],
                                     "\n".join(log))

            # The next start names all three, each with the scene it belongs to, and says how to take one back.
            # The listing comes after the start-up's last line: waited for, not read at that line.
            editor.start()
            listing = ("[Warning]: 3 recovery copies of unsaved edits (from an editor ended without asking, or "
                       "discarded after a refused save) are kept in %s. To take one back, copy it over its original file (then Reload that file "
                       "if it is open here); delete it once it is no longer needed" % folder)
            self.assertTrue(editor.wait_for_line(listing), "\n".join(editor.stdout_lines()[-30:]))
            told = {copy: os.path.abspath(scene) for copy in copies}
            self.assertTrue(editor.wait_for(lambda: self.recovery_copies_told(editor.stdout_lines()) == told),
                            "\n".join(editor.stdout_lines()[-30:]))
            for copy, held in copies.items():
                with open(copy, "rb") as f:
                    self.assertEqual(f.read(), held, copy)

            # An entity added and Ctrl+S: one line says what was written.
            window = self.found("the editor's window", editor.find_window)
            self.first_picture(window, copies)
            layout = self.found("the editor's panes", lambda: self.layout(window))
            xdo = XInput(window)
            xdo.click(*layout.screen(*player(scene)))
            self.assertTrue(editor.wait_for_line("[Message]: Action: Set Selection"))
            xdo.tap("a")
            self.assertTrue(editor.wait_for_line("[Message]: Action: Add Entity"))
            xdo.tap("ctrl+s")
            self.assertTrue(editor.wait_for_line("[Message]: Saved MainScene.json"),
                            "\n".join(editor.stdout_lines()[-30:]))
            self.assertEqual(len(scene_entities(scene)), stored + 1)
            # Nothing unsaved: the window's close ends it at once.
            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(timeout=PATIENCE), 0, "\n".join(editor.stdout_lines()[-30:]))
            self.assertEqual([line for line in editor.stdout_lines() if line.startswith("[Message]: Saved ")],
                             ["[Message]: Saved MainScene.json"])
            # The run loaded a score of textures (the start's and the added entity's) and said once that
            # it has the OpenGL context: counted once the run is over, as the start logs it after its listing.
            self.assertEqual(editor.stdout_lines().count("[Message]: OpenGL context is active"), 1,
                             "\n".join(editor.stdout_lines()))


if __name__ == "__main__":
    unittest.main()
