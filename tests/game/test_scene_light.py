"""The shipped scenes can be seen: the cellar's first frames are at least as light as the main scene's; and
the first scene docs/guide.md has a newcomer build shows its crate on its floor in its torch's light."""
import json
import os
import shutil
import tempfile
import unittest

from harness import SOURCE_DIR, GameRun, PrivateDisplay
from screenshot import capture_until, capture_window, share, write_png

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
            with PrivateDisplay(), GameRun(content=content, flickering_torches=True) as game:
                shown = "[Message]: FrameProbe: the first frame of %s is shown" % scene.lower()
                window = game.start_and_find_window(self, shown)
                image = capture_window(window)
                self.assertTrue(game.close_window())
                game.wait()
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


# Appended to the crates' script: after each update every crate reports where it stands and whether it
# stands on something.
CRATE_PROBE = """
local dustUpdate = CrateDust.onUpdate
function CrateDust:onUpdate()
    dustUpdate(self)
    local p = self.entity:GetTransform().position
    print(string.format("probe: crate %.1f %.1f %s", p.x, p.y, tostring(self.entity:GetPhysics().isGrounded)))
    io.stdout:flush()
end
"""


def placed(archetype, x, y, scale):
    """An entity of a shipped archetype as the level editor stores a dropped one: a Transform of its own,
    which takes the place of the archetype's (its scale too)."""
    point = {"x": {"Data": x, "Name": "x", "Type": "float"}, "y": {"Data": y, "Name": "y", "Type": "float"},
             "z": {"Data": 0.0, "Name": "z", "Type": "float"}}
    size = {"x": {"Data": scale[0], "Name": "x", "Type": "float"}, "y": {"Data": scale[1], "Name": "y", "Type": "float"}}
    transform = {"position": {"Data": point, "Name": "position", "Type": "vec3"},
                 "scale": {"Data": size, "Name": "scale", "Type": "vec2"}}
    return {"Data": {"BaseArchetype": {"Data": ".\\content\\archetypes\\%s.json" % archetype, "Embedded": False,
                                       "Instance": False, "Name": "BaseArchetype", "Type": "Archetype"},
                     "components": {"Data": [{"Data": transform, "Embedded": True, "Instance": False,
                                              "Type": "Transform"}], "Name": "components",
                                    "Type": "std::vector<struct ECS::Component *,class std::allocator<struct ECS::Component *> >"},
                     "name": {"Data": "", "Name": "name",
                              "Type": "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"}},
            "Type": "Archetype"}


def crate_box(image, x):
    """The middle of a crate landed at x in the window: the 1920 x 1080 picture stretched over it."""
    cx, cy = image.width / 2 + x * image.width / 1920.0, image.height / 2 + 228.0 * image.height / 1080.0
    half = 20.0 * image.width / 1920.0
    return int(cx - half), int(cy - half), int(cx + half), int(cy + half)


def lit(image):
    """The share of the crate beside the torch that is bright."""
    return share(image, crate_box(image, 0.0), lambda r, g, b: max(r, g, b) >= 50)


def dark(image):
    """The share of the crate out of the torch's reach that is drawn (not the black of an empty place) in
    the palette's dark end: what the ambient light alone gives."""
    return share(image, crate_box(image, 750.0), lambda r, g, b: 5 <= max(r, g, b) < 40)


class TheGuidesFirstSceneIsSeen(unittest.TestCase):
    def test_its_crate_rests_on_the_floor_in_the_torchs_light_and_one_out_of_reach_is_dark(self):
        # The guide's scene (a crate, a stone floor widened to 400 under it, a torch beside it), and a
        # second crate on a floor of its own beyond the torch's 500 units.
        crate, torch = (32.0, 32.0), (10.0, 20.0)
        entities = [placed("crate", 0.0, 0.0, crate), placed("stoneblock", 0.0, -300.0, (400.0, 40.0)),
                    placed("torch", -150.0, -150.0, torch),
                    placed("crate", 750.0, 0.0, crate), placed("stoneblock", 750.0, -300.0, (100.0, 40.0))]
        scene = {"Data": {"Folders": {"Data": None, "Name": "Folders",
                                      "Type": "std::vector<struct ECS::ScenePreset::Folder,class std::allocator<struct ECS::ScenePreset::Folder> >"},
                          "entities": {"Data": entities, "Name": "entities",
                                       "Type": "std::vector<struct ECS::Archetype,class std::allocator<struct ECS::Archetype> >"}},
                 "Type": "ScenePreset"}
        with PrivateDisplay(), GameRun(flickering_torches=True) as game:
            with open(game.work_path("Content", "Scenes", "Garden.json"), "w") as f:
                json.dump(scene, f, indent=4)
            game.append_to_script("CrateDust.lua", CRATE_PROBE)
            game.start(arguments=["Garden"])
            # Both crates fall onto their floors: the floor's top is at -260, a crate is 32 high.
            def landed():
                last = {}
                for line in game.stdout_lines():
                    words = line.split()
                    if len(words) == 5 and words[:2] == ["probe:", "crate"]:
                        last[float(words[2]) > 375.0] = (float(words[3]), words[4] == "true")
                return len(last) == 2 and all(grounded and abs(y + 228.0) < 4.0 for y, grounded in last.values())
            self.assertTrue(game.wait_for(landed), "\n".join(game.stdout_lines()[-30:]))
            # The window shows a frame after the one the landing was reported in.
            window = game.find_window()
            self.assertIsNotNone(window, "the game's window was not found")
            image = capture_until(window, lambda image: lit(image) > 0.5 and dark(image) > 0.5)
            last = capture_window(window)
            self.assertTrue(game.close_window())
            game.wait()
        write_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "first-frame-garden.png"), image or last)
        self.assertIsNotNone(image, "the crates on their floors: %.2f of the lit one's pixels are bright, %.2f of "
                                    "the other's drawn dark" % (lit(last), dark(last)))


if __name__ == "__main__":
    unittest.main()
