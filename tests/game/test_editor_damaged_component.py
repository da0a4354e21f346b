"""A component whose data the editor cannot read (an array, an empty object or null where its members belong) is
kept: the level designer's Ctrl+S, with real X input, writes the entity with all its components, the damaged one
with its own "Type" and its defaults, and says that the scene was written as shown."""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import capture_window
from test_editor import STARTED, EditorTestCase, Layout

# The entities whose Graphics (by its place among their components) is damaged, each in its own way: its data
# an array, an empty object or null where its members belong. One start reads and saves all three.
DAMAGED = [(28, "Guard", 2, []), (29, "Gate", 1, {}), (27, "Value Slider", 1, None)]


def entity(document, index):
    return document["Data"]["entities"]["Data"][index]["Data"]


def component_types(document, index):
    return [component["Type"] for component in entity(document, index)["components"]["Data"]]


class DamagedComponentSavedFromTheEditor(EditorTestCase):
    def test_ctrl_s_keeps_a_component_whose_data_could_not_be_read(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            self.editor = editor
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            with open(scene) as f:
                document = json.load(f)
            types = {}
            for index, name, damaged, empty in DAMAGED:
                self.assertEqual(entity(document, index)["name"]["Data"], name)
                types[index] = component_types(document, index)
                self.assertEqual(types[index][damaged], "Graphics")
                entity(document, index)["components"]["Data"][damaged]["Data"] = empty
            self.assertEqual(len(types[28]), 7)
            with open(scene, "w") as f:
                json.dump(document, f, indent=4)

            self.window = editor.start_and_find_window(self, STARTED)
            for index, name, damaged, empty in DAMAGED:
                member = '.\\content\\scenes\\mainscene.json: entities[%d] ("%s").components[%d] (Graphics): ' % (
                    index, name, damaged)
                self.wait_for("the warning naming the component of %s" % name,
                              lambda: [line for line in editor.stdout_lines() if member in line])
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)

            # An edit elsewhere in the scene (A adds an entity), then Ctrl+S.
            self.add_entity(xdo, layout.view_spot())
            self.save(xdo, scene)
            self.wait_for("the save's word on what it could not read",
                          lambda: [line for line in editor.stdout_lines() if "written as shown" in line])

            with open(scene) as f:
                saved = json.load(f)
            for index, name, damaged, empty in DAMAGED:
                with self.subTest(data=empty):
                    self.assertEqual(entity(saved, index)["name"]["Data"], name)
                    self.assertEqual(component_types(saved, index), types[index])
                    graphics = entity(saved, index)["components"]["Data"][damaged]
                    self.assertTrue(graphics["Embedded"])
                    self.assertIsInstance(graphics["Data"], dict)
                    self.assertTrue(graphics["Data"], "the Graphics was written without its members")

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))


if __name__ == "__main__":
    unittest.main()
