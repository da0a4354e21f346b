"""Files the user owns: a member the game cannot read as it is (of the wrong kind, out of range, not in its
{"Type", "Data"} form) is told of once, naming the file and the member, and the game's start leaves the file
as it was. A script file that does not run is told of once, by its own name."""
import json
import unittest

from harness import GameRun

ENTRY = "[Message]: Applied Scene mainscene.json"
PLAYER = ["Data", "entities", "Data", 0, "Data", "components", "Data", 0, "Data"]
NAV_LINK = ["Data", "entities", "Data", 7, "Data", "components", "Data", 1, "Data", "Data", "Data", 0, "Data",
            "Links", "Data", 0, "Data"]
# (file under Content, where in it, the value put there, the member as the warning names it)
DAMAGES = [
    ("Scenes/MainScene.json", PLAYER + ["position", "Data", "z"], "x" * 100000,
     'entities[0] ("Player").components[0] (Transform).position.z'),
    ("Scenes/MainScene.json", ["Data", "entities", "Data", 30, "Data", "components"], 99999999,
     'entities[30] ("Cellar Door").components'),
    ("Scenes/Cellar.json", NAV_LINK + ["Score", "Data"], 1e308,
     'entities[7] ("Nav Mesh").components[1] (NavMesh).Data[0] (NavNode).Links[0] (NavLink).Score'),
    ("Archetypes/Torch.json", ["Data", "components", "Data", 4, "Data", "particleLifetime", "Data", "max"], 3,
     "components[4] (ParticleEmitter).particleLifetime.max"),
    # A component whose data is an array, an empty object or null: built with its defaults, not dropped.
    ("Archetypes/Crate.json", ["Data", "components", "Data", 1, "Data"], [], "components[1] (Graphics)"),
    ("Scenes/Cellar.json", ["Data", "entities", "Data", 2, "Data", "components", "Data", 0, "Data"], {},
     'entities[2] ("Sky").components[0] (Transform)'),
    ("Scenes/MainScene.json", ["Data", "entities", "Data", 28, "Data", "components", "Data", 2, "Data"], None,
     'entities[28] ("Guard").components[2] (Graphics)'),
]
# The start of a compiled Lua chunk: the game loads Lua source only.
COMPILED = b"\x1bLuaT\x00\x19\x93\r\n\x1a\n\x04\x08\x08xV" + bytes(40)


def key_of(file):
    return ".\\content\\" + file.lower().replace("/", "\\")


class DamagedFiles(unittest.TestCase):
    def test_each_damaged_member_is_one_warning_and_the_start_leaves_its_file_as_it_was(self):
        with GameRun() as game:
            written = {}
            for file, where, value, _ in DAMAGES:
                path = game.work_path("Content", *file.split("/"))
                with open(path) as f:
                    document = json.load(f)
                place = document
                for step in where[:-1]:
                    place = place[step]
                place[where[-1]] = value
                written[file] = json.dumps(document, indent=4)
                with open(path, "w") as f:
                    f.write(written[file])
            with open(game.work_path("Content", "Scripts", "CrateDust.lua"), "wb") as f:
                f.write(COMPILED)

            game.start()
            self.assertTrue(game.wait_for_line(ENTRY), "\n".join(game.stdout_lines()))
            self.assertTrue(game.close_window())
            game.wait()
            out = game.stdout_lines()
            problems = [line for line in out if line.startswith(("[Warning]", "[Error]"))]

            for file, _, _, member in DAMAGES:
                said = [line for line in problems if f"{key_of(file)}: {member}: " in line]
                self.assertEqual(len(said), 1, "\n".join(problems))
                self.assertTrue(said[0].endswith("; the file is left as it was"), said[0])
            for file, text in written.items():
                with open(game.work_path("Content", *file.split("/"))) as f:
                    self.assertEqual(f.read(), text, file)

            # The script is named once, with the file Lua could not load; no file that uses it adds a line.
            script = [line for line in problems if "cratedust" in line.lower()]
            self.assertEqual(script, ["[Error]: Failed to Import Script: .\\content\\scripts\\cratedust.json"],
                             "\n".join(problems))
            self.assertIn("\tScripts/CrateDust.lua: attempt to load a binary chunk (mode is 't')", out)
            self.assertEqual(len(problems), len(DAMAGES) + 1, "\n".join(problems))


if __name__ == "__main__":
    unittest.main()
