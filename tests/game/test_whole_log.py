"""The log file, which the guide calls the whole log of the last run, holds every line the run logged: also those
logged before it opens (the save documents read first, a leftover of a save that did not finish removed) and
after the log's shutdown (the save documents written last). A player started from a launcher never sees standard
output: the game's Log.txt, and the editor's EditorLog.txt, are where those lines reach them. Each run's file
starts afresh."""
import os
import subprocess
import unittest

from harness import EDITOR_EXE, EXE, GameRun

PREFIXES = ("[Message]: ", "[Warning]: ", "[Error]: ")
EARLIER_RUN = "[Message]: a line of the run before"


def dead_process_id():
    """The id of a process that has ended, as a save killed half-way leaves in its temporary's name."""
    ended = subprocess.Popen(["true"])
    ended.wait()
    return ended.pid


def user_file(game, which, name):
    return os.path.join(game.roaming if which == "roaming" else game.local, "Ashenmoor", name)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def save_that_does_not_parse(game):
    save = user_file(game, "roaming", "save.json")
    write(save, '{"name": ')
    return lambda line: (line.startswith("[Warning]: %s could not be read (" % save) and
                         line.endswith("it was moved to %s.bad and an empty document is used" % save))


def leftover_temporary(game):
    leftover = user_file(game, "roaming", "save.json.tmp%d" % dead_process_id())
    write(leftover, '{"name": "half')
    return lambda line: line == "[Warning]: Removed %s, left by a save that did not finish" % leftover


def save_that_cannot_be_read(game):
    save = user_file(game, "local", "save.json")
    os.makedirs(save)
    return lambda line: line == ("[Warning]: %s cannot be read (Is a directory): this run starts from an empty "
                                 "document, and nothing is written over it this run" % save)


def save_that_was_not_written(game):
    """Said as the run ends, after the log's shutdown: the same folder in the local save's place."""
    save = user_file(game, "local", "save.json")
    return lambda line: line == ("[Warning]: %s was not written: it could not be read (Is a directory), and is kept "
                                 "as it was" % save)


# What is wrong with a save document, made in a run's folders before the start: each gives the line that says so.
CASES = [
    ("a save.json that does not parse, moved aside as .bad", save_that_does_not_parse),
    ("a leftover temporary of a save that did not finish", leftover_temporary),
    ("a save.json that cannot be read, at the start", save_that_cannot_be_read),
    ("the same save.json, not written at the end", save_that_was_not_written),
]


class TheLogFileHoldsEveryLineOfTheRun(unittest.TestCase):
    def check_program(self, exe, log_name):
        with GameRun(exe=exe) as program:
            write(user_file(program, "roaming", log_name), EARLIER_RUN + "\n")
            expected = [(what, make(program)) for what, make in CASES]
            program.start()
            self.assertTrue(program.close_window())
            self.assertEqual(program.wait(), 0, "\n".join(program.stdout_lines()[-30:]))
            printed = program.stdout_lines()
            with open(user_file(program, "roaming", log_name), encoding="utf-8") as f:
                logged = f.read().splitlines()
            for what, said in expected:
                with self.subTest(exe=os.path.basename(exe), case=what):
                    self.assertEqual(len([line for line in printed if said(line)]), 1, "\n".join(printed))
                    self.assertEqual(len([line for line in logged if said(line)]), 1, "\n".join(logged))
            # Every line logged, in the order it came; standard output also shows each repeat of a line, where the
            # file counts them.
            def entries(lines):
                return [line for line in lines if line.startswith(PREFIXES) and " (repeated " not in line]
            echoed = entries(printed)
            self.assertEqual(entries(logged),
                             [line for at, line in enumerate(echoed) if at == 0 or line != echoed[at - 1]])
            self.assertNotIn(EARLIER_RUN, logged)

    def test_the_games_log_file(self):
        self.check_program(EXE, "Log.txt")

    def test_the_editors_log_file(self):
        self.check_program(EDITOR_EXE, "EditorLog.txt")


if __name__ == "__main__":
    unittest.main()
