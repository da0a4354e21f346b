"""The player's save.json holding a value of the wrong kind, or no object at all: the player's script still greets
and counts the visit from its default, the game says once what it could not use and where, and the count is
saved whole. A volume the audio system cannot use (of the wrong kind, not finite) reads as its default and stays
in the file: after the whole game the file is as it was but for the counted visit."""
import json
import os
import stat
import threading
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


def run_to_a_first_visit(test, game, launcher=()):
    """Starts the game (through the launcher's command when one is given), waits for the greeting of a first
    visit and closes the window; the lines on standard output and the warnings and errors among them."""
    game.start(launcher=launcher)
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


# Content files the start-up scan meets, each with a different thing in its place (where the shipped Content keeps
# them), and the reason the game gives.
NO_FILES = [
    ("Scenes/Cellar.json", "fifo", "Is a FIFO, not a regular file"),
    ("Archetypes/StoneBlock.json", "folder", "Is a directory"),
    ("BehaviorTrees/GuardPatrol.json", "loop", "Too many levels of symbolic links"),
    ("Shapes/Boulder.json", "nothing", "No such file or directory"),
    ("Scripts/Gate.json", "zero", "Is a device, not a regular file; a link to /dev/zero"),
    ("Textures/Crate.json", "unmounted", "Leads into a folder that does not exist"),
]


def put_in_place(path, what, unmounted):
    """Puts what NO_FILES names where the file is."""
    if os.path.lexists(path):
        os.remove(path)
    if what == "fifo":
        os.mkfifo(path)
    elif what == "folder":
        os.makedirs(os.path.join(path, "inside"))
    elif what == "loop":
        os.symlink(os.path.basename(path), path)
    elif what == "nothing":
        os.symlink(path + ".gone", path)
    elif what == "zero":
        os.symlink("/dev/zero", path)
    else:
        os.symlink(os.path.join(unmounted, os.path.basename(path)), path)


class FifoWriter:
    """A writer that comes and goes at the FIFOs while it runs: a read that waits for one in its open gets the end
    of the file at once and goes on, as a read that should not have waited, instead of hanging the test."""

    def __init__(self, fifos):
        self.fifos, self.stop = fifos, threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        while not self.stop.wait(0.02):
            for fifo in self.fifos:
                try:
                    os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
                except OSError:
                    pass

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


# The most the game's data may take in this run: it takes well under a gigabyte, and a read of /dev/zero that went on
# would fail here rather than fill the machine.
DATA_CEILING = 3 << 30


class FilesThatAreNoFiles(unittest.TestCase):
    def test_the_game_starts_past_saves_and_content_that_are_no_files_and_names_each(self):
        """The local save.json a FIFO, the global one a link to /dev/zero, Database.json a link into a synced folder
        that is not mounted, and six content files of each kind that are no files: the game starts as it does on a
        first run, names each with its reason, and leaves each as it was."""
        with GameRun() as game:
            local = os.path.join(game.local, "Ashenmoor", "save.json")
            roaming = os.path.join(game.roaming, "Ashenmoor", "save.json")
            database = os.path.join(game.roaming, "Ashenmoor", "Database.json")
            unmounted = os.path.join(game.root, "synced")
            for folder in (os.path.dirname(local), os.path.dirname(roaming)):
                os.makedirs(folder)
            os.mkfifo(local)
            os.symlink("/dev/zero", roaming)
            os.symlink(os.path.join(unmounted, "Database.json"), database)
            for file, what, _ in NO_FILES:
                put_in_place(game.work_path("Content", *file.split("/")), what, unmounted)

            with FifoWriter([local, game.work_path("Content", "Scenes", "Cellar.json")]):
                out, problems = run_to_a_first_visit(self, game, launcher=["prlimit", "--data=%d" % DATA_CEILING, "--"])

            said = {local: "Is a FIFO, not a regular file", roaming: "Is a device, not a regular file; a link to /dev/zero",
                    database: "Leads into a folder that does not exist; a link to " + os.path.join(unmounted,
                                                                                                   "Database.json")}
            for path, reason in said.items():
                self.assertEqual(len([line for line in problems if line.startswith("[Warning]: %s cannot be read (%s): "
                                                                                   % (path, reason))]), 1,
                                 "\n".join(problems))
                self.assertIn("[Warning]: %s was not written: it could not be read (%s), and is kept as it was" %
                              (path, reason), out)
            for file, what, reason in NO_FILES:
                shown = ".\\content\\" + os.path.dirname(file).lower() + "\\" + os.path.basename(file)
                named = [line for line in problems if line.startswith("[Warning]: %s cannot be read (%s" % (shown, reason))
                         and "it is passed over" in line]
                self.assertEqual(len(named), 1, "\n".join(problems))

            # Each as it was: nothing made, moved or written over.
            self.assertTrue(stat.S_ISFIFO(os.lstat(local).st_mode))
            self.assertEqual(os.readlink(roaming), "/dev/zero")
            self.assertEqual(os.readlink(database), os.path.join(unmounted, "Database.json"))
            self.assertFalse(os.path.exists(unmounted))
            self.assertTrue(stat.S_ISFIFO(os.lstat(game.work_path("Content", "Scenes", "Cellar.json")).st_mode))
            self.assertEqual(os.listdir(game.work_path("Content", "Archetypes", "StoneBlock.json")), ["inside"])
            for file, what, _ in NO_FILES[2:]:
                self.assertTrue(os.path.islink(game.work_path("Content", *file.split("/"))), file)
            for folder in (os.path.dirname(local), os.path.dirname(roaming)):
                self.assertEqual([name for name in os.listdir(folder) if ".tmp" in name or name.endswith(".bad")], [])


if __name__ == "__main__":
    unittest.main()
