import json
import os
import shutil
import tempfile
import unittest

from harness import GameRun, copy_text_content, index_in_order

STRING = "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"

PROBE = """---@class Probe : Script
Probe = {
    ---@serialize
    count = 1,
    ---@serialize
    added = "fresh",
    frames = 0,
}

local function Say(text)
    print(text)
    io.stdout:flush()
end

function Probe:onStart() Say("Probe: onStart " .. self.count .. " " .. self.added) end
function Probe:onSceneChanged(scene) Say("Probe: onSceneChanged " .. scene) end
function Probe:onUpdate()
    self.frames = self.frames + 1
    if self.frames <= 3 then Say("Probe: onUpdate " .. self.frames) end
end
function Probe:onPostUpdate()
    if self.frames <= 2 then Say("Probe: onPostUpdate " .. self.frames) end
end
"""

FAULTY = """---@class Faulty : Script
Faulty = {}
function Faulty:onStart() end
function Faulty:onUpdate() error("faulty update", 0) end
"""


def envelope(type_name, data):
    return {"Type": type_name, "Data": data}


def script_entity(name, script, saved):
    component = {"Type": "ScriptComponent", "Embedded": True, "Instance": False, "Data": {
        "instance": {"Type": "Script", "Embedded": False, "Instance": False, "Data": script},
        "Data": envelope("ScriptData", saved)}}
    return envelope("Archetype", {
        "name": envelope(STRING, name),
        "BaseArchetype": {"Type": "Archetype", "Embedded": False, "Instance": False, "Data": ""},
        "components": envelope("std::vector<struct ECS::Component *,class std::allocator<struct ECS::Component *> >",
                               [component])})


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def content_fixture(scripts=(("Probe", PROBE), ("Faulty", FAULTY)), entities=None):
    root = tempfile.mkdtemp(prefix="marrowfen-scripts-")
    content = os.path.join(root, "Content")
    for name, source in scripts:
        write(os.path.join(content, "Scripts", name + ".lua"), source)
        write(os.path.join(content, "Scripts", name + ".json"), json.dumps(
            {"Type": "Script", "Data": {"name": {"Data": name},
                                        "scriptFile": {"Data": ".\\content\\scripts\\%s.lua" % name.lower()}}}))
    if entities is None:
        entities = [
            script_entity("Faulty", "faulty.json", None),
            script_entity("Probe", "probe.json", {"count": envelope("int", 41), "gone": envelope("int", 5)}),
        ]
    scene = envelope("ScenePreset", {"entities": envelope(
        "std::vector<struct ECS::Archetype,class std::allocator<struct ECS::Archetype> >", entities)})
    write(os.path.join(content, "Scenes", "MainScene.json"), json.dumps(scene, indent=4))
    copy_text_content(content)
    return root, content


class ScriptsRunInTheGame(unittest.TestCase):
    def test_a_scene_script_starts_hears_the_switch_and_updates_while_another_fails(self):
        root, content = content_fixture()
        try:
            with GameRun(content=content) as game:
                game.start()
                found = game.wait_for_line("Probe: onUpdate 3")
                self.assertTrue(game.close_window(), "the game's window was not found")
                game.wait()
                out = game.stdout_lines()
                self.assertTrue(found, "\n".join(out))
                expected = [
                    "[Message]: Applied Scene mainscene.json",
                    "Probe: onStart 41 fresh",
                    "Probe: onSceneChanged mainscene",
                    "Probe: onUpdate 1",
                    "Probe: onPostUpdate 1",
                    "Probe: onUpdate 2",
                    "Probe: onPostUpdate 2",
                    "Probe: onUpdate 3",
                ]
                self.assertIsNotNone(index_in_order(out, expected), "\n".join(out))
                self.assertIn("[Error]: Lua Error: Faulty faulty update ", game.log_lines())
                # The start-up refresh rewrote the scene's script data from the current file.
                with open(game.work_path("Content", "Scenes", "MainScene.json")) as f:
                    scene = json.load(f)
                probe = scene["Data"]["entities"]["Data"][1]["Data"]["components"]["Data"][0]
                saved = probe["Data"]["Data"]["Data"]
                self.assertEqual(saved, {"count": {"Type": "int", "Data": 41},
                                         "added": {"Type": STRING, "Data": "fresh"}})
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def test_a_finalizer_that_never_ends_cannot_hang_the_exit_or_lose_the_saves(self):
        # Lua runs finalizers with hooks off, so no time limit stops this one when the state closes.
        stuck = """---@class Stuck : Script
Stuck = {}
function Stuck:onStart()
    Save.SetInt("gold", 7, false)
    Save.SetString("name", "Ada", true)
    Audio.SetTypeVolume("Music", 0.25)
    Keep = setmetatable({}, {__gc = function() while true do end end})
end
function Stuck:onUpdate() Engine.Quit() end
"""
        root, content = content_fixture([("Stuck", stuck)], [script_entity("Stuck", "stuck.json", None)])
        try:
            with GameRun(content=content) as game:
                game.start()
                # Twice the time limit of 5 s after the close began, the process is ended.
                code = game.wait()
                log = game.log_lines()
                self.assertEqual(code, 1, "\n".join(game.stdout_lines()))
                stops = [line for line in log if line.startswith(
                    "[Error]: Closing the Lua state (its finalizers) has run for ")]
                self.assertEqual(len(stops), 1, "\n".join(log))
                self.assertTrue(stops[0].endswith("the process ends now"), stops[0])
                self.assertEqual(json.loads(game.read_user_file("local", "save.json")),
                                 {"gold": 7, "musicVolume": 0.25, "sfxVolume": 1.0})
                self.assertEqual(json.loads(game.read_user_file("roaming", "save.json")), {"name": "Ada"})
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def test_a_size_the_window_cannot_take_is_refused_and_the_run_goes_on(self):
        resizer = """---@class Resizer : Script
Resizer = { frames = 0 }
function Resizer:onStart()
    Engine.SetResolution(0, 0)
    -- Past X's 16 bits, and past what GL can draw into.
    Engine.SetResolution(65536, 65536)
    Engine.SetResolution(32767, 32767)
end
function Resizer:onUpdate()
    self.frames = self.frames + 1
    if self.frames == 2 then Engine.Quit() end
end
"""
        root, content = content_fixture([("Resizer", resizer)], [script_entity("Resizer", "resizer.json", None)])
        try:
            with GameRun(content=content) as game:
                game.start()
                code = game.wait()
                out = game.stdout_lines()
                self.assertEqual(code, 0, "\n".join(out))
                log = game.log_lines()
                refusals = [line for line in log if line.startswith("[Error]: Engine.SetResolution: ")]
                self.assertEqual(len(refusals), 3, "\n".join(log))
                self.assertEqual(refusals[0], "[Error]: Engine.SetResolution: width and height must be positive, got 0 x 0")
                for refusal, size in zip(refusals[1:], ("65536 x 65536", "32767 x 32767")):
                    self.assertRegex(refusal, r"the window can be at most \d+ x \d+, got " + size)
                self.assertIsNotNone(index_in_order(log, [refusals[-1], "[Message]:  - - - - - SHUTDOWN - - - - - "]),
                                     "\n".join(log))
                # No game script here defines PauseGame: the window's call is skipped, not failed.
                self.assertEqual([line for line in log if "PauseGame" in line], [])
                self.assertEqual(game.read_user_file("roaming", "save.json"), "null")
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
