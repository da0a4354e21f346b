"""A component whose data the editor cannot read (an array, an empty object or null where its members belong) is
kept: the level designer's Ctrl+S, with real X input, writes the entity with all its components, the damaged one
with its own "Type" and its defaults, and says that the scene was written as shown."""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import capture_window
from test_editor import STARTED, EditorTestCase, Layout

ADDED = "[Message]: Action: Add Entity"
GUARD = 28
DAMAGED = 2  # the Guard's Graphics


def entity(document, index):
    return document["Data"]["entities"]["Data"][index]["Data"]


def component_types(document, index):
    return [component["Type"] for component in entity(document, index)["components"]["Data"]]


class DamagedComponentSavedFromTheEditor(EditorTestCase):
    def test_ctrl_s_keeps_a_component_whose_data_could_not_be_read(self):
        for empty in ([], {}, None):
            with self.subTest(data=empty), PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
                self.editor = editor
                scene = editor.work_path("Content", "Scenes", "MainScene.json")
                with open(scene) as f:
                    document = json.load(f)
                self.assertEqual(entity(document, GUARD)["name"]["Data"], "Guard")
                types = component_types(document, GUARD)
                self.assertEqual(len(types), 7)
                entity(document, GUARD)["components"]["Data"][DAMAGED]["Data"] = empty
                with open(scene, "w") as f:
                    json.dump(document, f, indent=4)

                self.window = editor.start_and_find_window(self, STARTED)
                member = '.\\content\\scenes\\mainscene.json: entities[28] ("Guard").components[2] (Graphics): '
                self.wait_for("the warning naming the component",
                              lambda: [line for line in editor.stdout_lines() if member in line])
                layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
                xdo = XInput(self.window)
                view = ((layout.view_left + layout.view_right) // 2, layout.view_top + 20)

                # An edit elsewhere in the scene (A adds an entity), then Ctrl+S.
                xdo.click(*view)
                self.wait_for("the click in the view", lambda: self.logged("[Message]: Action: Set Selection"))
                xdo.tap("a")
                self.wait_for("the entity added", lambda: self.logged(ADDED))
                before = os.stat(scene).st_mtime_ns
                xdo.tap("ctrl+s")
                self.wait_for("the scene saved", lambda: os.stat(scene).st_mtime_ns != before)
                self.wait_for("the save's word on what it could not read",
                              lambda: [line for line in editor.stdout_lines() if "written as shown" in line])

                with open(scene) as f:
                    saved = json.load(f)
                self.assertEqual(entity(saved, GUARD)["name"]["Data"], "Guard")
                self.assertEqual(component_types(saved, GUARD), types)
                graphics = entity(saved, GUARD)["components"]["Data"][DAMAGED]
                self.assertTrue(graphics["Embedded"])
                self.assertIsInstance(graphics["Data"], dict)
                self.assertTrue(graphics["Data"], "the Graphics was written without its members")

                self.assertTrue(editor.close_window())
                self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))


if __name__ == "__main__":
    unittest.main()
