"""The player's save.json holding a value of the wrong kind, or no object at all: the player's script still greets
and counts the visit from its default, the game says once what it could not use and where, and the count is
saved whole. A volume the audio system cannot use (of the wrong kind, not finite) reads as its default and stays
in the file: after the whole game the file is as it was but for the counted visit."""
import json
import os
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


class PlayerSaveOfTheWrongKind(unittest.TestCase):
    def test_the_greeting_counts_the_visit_over_a_value_it_cannot_use(self):
        for text, said, after in SAVES:
            with self.subTest(save=text), GameRun() as game:
                for which in (game.local, game.roaming):
                    os.makedirs(os.path.join(which, "Ashenmoor"))
                    with open(os.path.join(which, "Ashenmoor", "save.json"), "w") as f:
                        f.write(text)
                game.start()
                self.assertTrue(game.wait_for(lambda: [line for line in game.stdout_lines()
                                                       if line.startswith("[Message]: Greeter: ") and "(visit 1," in line]),
                                "\n".join(game.stdout_lines()[-30:]))
                self.assertTrue(game.close_window())
                self.assertEqual(game.wait(), 0)
                out = game.stdout_lines()
                problems = [line for line in out if line.startswith(("[Warning]", "[Error]"))]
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


if __name__ == "__main__":
    unittest.main()
