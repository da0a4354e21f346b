"""The level editor under a level designer's hands, with real X input: a drag whose mouse another window
takes, and the tool keys after a choice in the outliner.

Every step waits for what the editor shows it has seen (a log line, the scene file it writes, the gizmo it
draws); nothing sleeps for a fixed time.
"""
import json
import math
import os
import unittest

from Xlib import X, display as xdisplay

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import capture_window
from test_editor import STARTED, EditorTestCase, Layout, json_values, player


def numbers(document):
    """Every number stored in a JSON document, and the texts that stand for the non-finite ones."""
    for value in json_values(document):
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            yield float(value)
        elif value in ("NaN", "Infinity", "-Infinity"):
            yield float(value.replace("Infinity", "inf").replace("NaN", "nan"))


class OtherWindow:
    """A plain X window of another client, mapped over a point and given the keyboard focus, as a pop-up
    or another program that comes up under the pointer does."""

    def __init__(self, x, y, width=400, height=300):
        self.display = xdisplay.Display()
        screen = self.display.screen()
        self.window = screen.root.create_window(x, y, width, height, 0, screen.root_depth, X.InputOutput,
                                                X.CopyFromParent, background_pixel=screen.white_pixel,
                                                override_redirect=True,
                                                event_mask=X.ExposureMask | X.FocusChangeMask)
        self.window.map()
        self.window.raise_window()
        self.display.sync()
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def close(self):
        self.window.destroy()
        self.display.sync()
        self.display.close()


class LevelEditorInput(EditorTestCase):
    def start_editor(self, editor):
        self.editor = editor
        self.window = editor.start_and_find_window(self, STARTED)
        layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
        return layout, XInput(self.window)

    def test_a_drag_whose_mouse_another_window_takes_stores_finite_numbers(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            layout, xdo = self.start_editor(editor)
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            start = player(scene)
            xdo.click(*layout.screen(*start))
            self.wait_for("the player selected", lambda: self.logged("[Message]: Action: Set Selection"))
            xdo.tap("w")
            centre = self.wait_for("the move gizmo", lambda: self.gizmo(layout, layout.screen(*start)))

            # Press on the red arrow and move a little: the gizmo follows.
            grab = (centre[0] + 30, centre[1])
            xdo.move(*grab)
            xdo.press()
            self.wait_for("the arrow picked", lambda: self.handle_blue_at(*centre))
            xdo.move(grab[0] + 40, grab[1])
            self.wait_for("the gizmo following the mouse",
                          lambda: (lambda c: c and abs(c[0] - (centre[0] + 40)) <= 2)(
                              self.handle_blue_at(centre[0] + 40, centre[1])))

            # Another window comes up under the pointer and takes the focus; the mouse moves on and is let go.
            other = OtherWindow(grab[0] - 200, grab[1] - 150)
            try:
                xdo.move(grab[0] + 120, grab[1] + 60)
                xdo.release()
                self.wait_for("the move recorded", lambda: self.logged("[Message]: Action: Modify Transform"))
            finally:
                other.close()

            XInput(self.window)  # the keyboard back to the editor
            before = os.stat(scene).st_mtime_ns
            xdo.tap("ctrl+s")
            self.wait_for("the scene saved", lambda: os.stat(scene).st_mtime_ns != before)
            with open(scene) as f:
                stored = list(numbers(json.load(f)))
            self.assertTrue(all(math.isfinite(v) for v in stored), "the scene holds a number that is not finite")
            # Where the last position the editor saw put it: 40 pixels to the right, in world units.
            x, y = player(scene)
            self.assertAlmostEqual(x, start[0] + 40.0 * 1920.0 / layout.view_width(), delta=4.0)
            self.assertEqual(y, start[1])

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(timeout=120), 0, "\n".join(editor.stdout_lines()[-30:]))

    def test_tool_keys_after_a_choice_in_the_outliner_and_a_click_on_the_chosen_entity(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            layout, xdo = self.start_editor(editor)
            stored = player(editor.work_path("Content", "Scenes", "MainScene.json"))
            player_at = layout.screen(*stored)
            # The outliner's first row is the Player: the pane's padding, then the row's middle.
            xdo.click(40, layout.top + 8 + 7)
            self.wait_for("the player chosen", lambda: self.logged("[Message]: Action: Set Selection"))

            # W takes the move tool at once: the outliner has the keyboard, no text field is edited.
            xdo.tap("w")
            self.wait_for("the move gizmo on the player", lambda: self.gizmo(layout, player_at))
            xdo.tap("q")
            self.wait_for("the gizmo gone", lambda: self.gizmo(layout, player_at) is None)

            # A click on the chosen player (off its middle, on its sprite) keeps it chosen: the sky
            # behind it is not picked. W again shows the gizmo on the player, not on the sky.
            xdo.click(*layout.screen(stored[0] - 20.0, stored[1] - 33.0))
            xdo.tap("w")
            centre = self.wait_for("the move gizmo again", lambda: self.gizmo(layout, player_at))
            self.assertLessEqual(abs(centre[0] - player_at[0]), 3, (centre, player_at))
            self.assertLessEqual(abs(centre[1] - player_at[1]), 3, (centre, player_at))
            self.assertEqual(editor.stdout_lines().count("[Message]: Action: Set Selection"), 1,
                             "the click chose another entity")

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(timeout=120), 0, "\n".join(editor.stdout_lines()[-30:]))


if __name__ == "__main__":
    unittest.main()
