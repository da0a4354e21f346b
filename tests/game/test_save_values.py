"""The player's save.json holding a value of the wrong kind, or no object at all: the player's script still greets
and counts the visit from its default, the game says once what it could not use and where, and the count is
saved whole. A volume the audio system cannot use (of the wrong kind, not finite) reads as its default and stays
in the file: after the whole game the file is as it was but for the counted visit."""
import json
import os
import stat
import unittest

from harness import GameRun

# (what the local save.json holds, the texts the warnings about it hold (one warning each), what the local
# save.json holds after the run, or None where the document was moved aside)
SAVES = [
    ('{"musicVolume": 0.5, "sfxVolume": "Infinity", "visits": "abc"}',
     ['"sfxVolume" holds "Infinity", which is no number from 0 to 1', '"visits" holds "abc"'],
     {"musicVolume": 0.5, "sfxVolume": "Infinity", "visits": 1}),
    ('{"musicVolume": "loud", "sfxVolume": 0.6, "visits": 1e308}',
     ['"musicVolume" holds "loud"', '"visits" holds 1e+308'],
     {"musicVolume": "loud", "sfxVolume": 0.6, "visits": 1}),
    ('"hello"', ["save.json.bad"], None),
    ("[1, 2, 3]", ["save.json.bad"], None),
]


def run_to_a_first_visit(test, game):
    """Starts the game, waits for the greeting of a first visit and closes the window; the lines on standard
    output and the warnings and errors among them."""
    game.start()
    test.assertTrue(game.wait_for(lambda: [line for line in game.stdout_lines()
                                           if line.startswith("[Message]: Greeter: ") and "(visit 1," in line]),
                    "\n".join(game.stdout_lines()[-30:]))
    test.assertTrue(game.close_window())
    test.assertEqual(game.wait(), 0)
    out = game.stdout_lines()
    return out, [line for line in out if line.startswith(("[Warning]", "[Error]"))]


class PlayerSaveOfTheWrongKind(unittest.TestCase):
    def test_the_greeting_counts_the_visit_over_a_value_it_cannot_use(self):
        for text, said, after in SAVES:
            with self.subTest(save=text), GameRun() as game:
                for which in (game.local, game.roaming):
                    os.makedirs(os.path.join(which, "Ashenmoor"))
                    with open(os.path.join(which, "Ashenmoor", "save.json"), "w") as f:
                        f.write(text)
                _, problems = run_to_a_first_visit(self, game)
                local = os.path.join(game.local, "Ashenmoor", "save.json")
                about = [line for line in problems if local in line]
                self.assertEqual(len(about), len(said), "\n".join(problems))
                for part in said:
                    self.assertEqual(len([line for line in about if part in line]), 1, "\n".join(about))
                self.assertFalse([line for line in problems if "Lua Error" in line or "Audio" in line],
                                 "\n".join(problems))
                saved = json.loads(game.read_user_file("local", "save.json"))
                self.assertEqual(saved["visits"], 1)
                if after is None:
                    with open(local + ".bad") as f:
                        self.assertEqual(f.read(), text)
                else:
                    # The volumes, stored at the end as they were read, leave the user's values.
                    self.assertEqual(saved, after)
                    self.assertEqual(game.read_user_file("roaming", "save.json"), text)



# Content files the game reads at its start (a scene, an archetype, a behaviour tree, a script asset).
CONTENT = ["Scenes/Cellar.json", "Archetypes/StoneBlock.json", "BehaviorTrees/GuardPatrol.json", "Scripts/Gate.json"]


class FilesThatCannotBeReadOrAreLinked(unittest.TestCase):
    def test_a_whole_run_keeps_what_it_cannot_read_and_writes_a_linked_save_through(self):
        """The game as an ordinary user: its local save.json (the visits), the asset index, the window layout and
        four content files of mode 000, and a global save.json kept in a synced folder through two links."""
        with GameRun(ordinary_user=True) as game:
            local = os.path.join(game.local, "Ashenmoor", "save.json")
            roaming = os.path.join(game.roaming, "Ashenmoor", "save.json")
            database = os.path.join(game.roaming, "Ashenmoor", "Database.json")
            layout = game.work_path("imgui.ini")
            synced = os.path.join(game.root, "synced")
            for folder in (os.path.dirname(local), os.path.dirname(roaming), synced):
                os.makedirs(folder)
            kept = {
                local: b'{"musicVolume":0.5,"sfxVolume":0.25,"visits":41,"mine":"kept"}',
                database: b'{}',
                layout: b"[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n",
            }
            for file in CONTENT:
                path = game.work_path("Content", *file.split("/"))
                with open(path, "rb") as f:
                    kept[path] = f.read()
            for path, data in kept.items():
                with open(path, "wb") as f:
                    f.write(data)
                os.chmod(path, 0)
            # A synced folder: save.json -> synced/hop -> save.json beside it.
            with open(os.path.join(synced, "save.json"), "w") as f:
                f.write('{"runs":4}')
            os.symlink("save.json", os.path.join(synced, "hop"))
            os.symlink(os.path.join(synced, "hop"), roaming)
            game.append_to_script("Greeter.lua", "\n".join([
                "local greeterStart = Greeter.onStart",
                "function Greeter:onStart()",
                "    if not RunCounted then",
                "        RunCounted = true",
                "        Save.SetInt('runs', Save.GetInt('runs', 0, true) + 1, true)",
                "    end",
                "    greeterStart(self)",
                "end"]))

            # Nothing of the visits could be read: this run counts from a first visit, and keeps it to itself.
            out, problems = run_to_a_first_visit(self, game)

            for path, data in kept.items():
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0, path)
                os.chmod(path, 0o600)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data, path)
                self.assertEqual([name for name in os.listdir(os.path.dirname(path))
                                  if name.startswith(os.path.basename(path) + ".")], [], path)
                # Named once as the run finds it, with the system's reason.
                name = os.path.basename(path)
                found = [line for line in problems if name in line and "(Permission denied)" in line and
                         "nothing is written over it" in line]
                self.assertEqual(len(found), 1, "\n".join(problems))
            # Said again as the run ends (the layout by its name in the working folder).
            for shown in (local, database, "imgui.ini"):
                self.assertIn("[Warning]: %s was not written: it could not be read (Permission denied), and is kept "
                              "as it was" % shown, out)

            # Written through both links into the synced folder; the links stay.
            self.assertEqual(os.readlink(roaming), os.path.join(synced, "hop"))
            self.assertEqual(os.readlink(os.path.join(synced, "hop")), "save.json")
            with open(os.path.join(synced, "save.json")) as f:
                self.assertEqual(json.loads(f.read()), {"runs": 5})
            self.assertEqual(sorted(os.listdir(synced)), ["hop", "save.json"])
            self.assertEqual(sorted(os.listdir(os.path.dirname(roaming))), ["Database.json", "Log.txt", "save.json"])


if __name__ == "__main__":
    unittest.main()
