"""The shipped scenes can be seen: the cellar's first frames are at least as light as the main scene's."""
import json
import os
import shutil
import tempfile
import unittest

from harness import SOURCE_DIR, GameRun, PrivateDisplay
from screenshot import capture_window, write_png

# A script that says when the window shows its scene: the window presents each frame in its
# PostUpdate, which runs before the scripts' onPostUpdate.
PROBE_SCRIPT = """---@class FrameProbe : Script
FrameProbe = {
    shown = 0,
}

function FrameProbe:onStart() end

function FrameProbe:onUpdate() end

function FrameProbe:onPostUpdate()
    self.shown = self.shown + 1
    if self.shown == 1 then
        Logging.Log("FrameProbe: the first frame of " .. SceneSystem.ActiveScene() .. " is shown")
    end
end
"""


def content_with_probe(root, scene):
    """A copy of the shipped Content that enters `scene` with a probe entity (a script, nothing drawn)."""
    content = os.path.join(root, "Content")
    shutil.copytree(os.path.join(SOURCE_DIR, "Content"), content)
    scripts = os.path.join(content, "Scripts")
    with open(os.path.join(scripts, "FrameProbe.lua"), "w") as f:
        f.write(PROBE_SCRIPT)
    with open(os.path.join(scripts, "FrameProbe.json"), "w") as f:
        json.dump({"Data": {"name": {"Data": "FrameProbe"},
                            "scriptFile": {"Data": ".\\content\\scripts\\frameprobe.lua"}},
                   "Type": "Script"}, f, indent=4)
    path = os.path.join(content, "Scenes", scene + ".json")
    with open(path) as f:
        document = json.load(f)
    entities = document["Data"]["entities"]["Data"]
    model = entities[0]["Data"]
    script = {"Data": {"Data": {"Data": None, "Name": "Data", "Type": "ScriptData"},
                       "instance": {"Data": ".\\content\\scripts\\frameprobe.json", "Embedded": False,
                                    "Instance": False, "Name": "instance", "Type": "Script"}},
              "Embedded": True, "Instance": False, "Type": "ScriptComponent"}
    entities.append({"Data": {"BaseArchetype": dict(model["BaseArchetype"], Data=""),
                              "components": dict(model["components"], Data=[script]),
                              "name": dict(model["name"], Data="Frame Probe")},
                     "Type": "Archetype"})
    with open(path, "w") as f:
        json.dump(document, f)
    with open(os.path.join(content, "config.cfg"), "a") as f:
        f.write("\nset entry %s\n" % scene)
    return content


def mean_grey(image):
    pixels = image.rgba
    return (sum(pixels[0::4]) + sum(pixels[1::4]) + sum(pixels[2::4])) / (3.0 * image.width * image.height)


class ShippedScenesAreSeen(unittest.TestCase):
    def first_frame(self, scene):
        root = tempfile.mkdtemp(prefix="marrowfen-light-")
        try:
            content = content_with_probe(root, scene)
            with PrivateDisplay(), GameRun(content=content) as game:
                shown = "[Message]: FrameProbe: the first frame of %s is shown" % scene.lower()
                window = game.start_and_find_window(self, shown, timeout=240)
                image = capture_window(window)
                self.assertTrue(game.close_window())
                game.wait(timeout=120)
                errors = [line for line in game.stdout_lines() if line.startswith("[Error]")]
                self.assertFalse(errors, "\n".join(errors))
        finally:
            shutil.rmtree(root, ignore_errors=True)
        write_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "first-frame-%s.png" % scene.lower()), image)
        return image

    def test_the_cellar_is_lit_at_least_as_the_main_scene(self):
        main = mean_grey(self.first_frame("MainScene"))
        cellar = mean_grey(self.first_frame("Cellar"))
        self.assertGreater(main, 8.0, "the main scene is nearly black")
        self.assertGreaterEqual(cellar, main, "mean grey: cellar %.1f, main scene %.1f" % (cellar, main))


if __name__ == "__main__":
    unittest.main()
