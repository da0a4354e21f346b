"""The player's save.json holding a value of the wrong kind, or no object at all: the player's script still greets
and counts the visit from its default, the game says once what it could not use and where, and the count is
saved whole."""
import json
import os
import unittest

from harness import GameRun

# (what the local save.json holds, a text the one warning about it holds)
SAVES = [
    ('{"visits": "abc"}', '"visits" holds "abc"'),
    ('{"visits": 1e308}', '"visits" holds 1e+308'),
    ('"hello"', "save.json.bad"),
    ("[1, 2, 3]", "save.json.bad"),
]


class PlayerSaveOfTheWrongKind(unittest.TestCase):
    def test_the_greeting_counts_the_visit_over_a_value_it_cannot_use(self):
        for text, said in SAVES:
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
                self.assertEqual(len(about), 1, "\n".join(problems))
                self.assertIn(said, about[0])
                self.assertFalse([line for line in problems if "Lua Error" in line or "Audio:" in line],
                                 "\n".join(problems))
                saved = json.loads(game.read_user_file("local", "save.json"))
                self.assertEqual(saved["visits"], 1)
                if said == "save.json.bad":
                    with open(local + ".bad") as f:
                        self.assertEqual(f.read(), text)


if __name__ == "__main__":
    unittest.main()
