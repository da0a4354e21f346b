import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import EDITOR_EXE, EXE, GameRun, SharedRun, SOURCE_DIR, copy_text_content, closing_line, index_in_order

STARTUP = [
    "[Message]: Running Engine...",
    "[Message]: Window Created",
    "[Message]:  - - - - - STARTUP - - - - - ",
    "[Message]:  - - - - - SYSTEMS TEST - - - - - ",
    "[Message]:  - - - - - END SYSTEMS TEST - - - - - ",
]
SHUTDOWN = "[Message]:  - - - - - SHUTDOWN - - - - - "


def started_and_closed(test):
    """One plain run of the game in a fresh folder, up to the entry scene and closed by its window: its output
    and log, the environment its process ran with, the save documents it wrote and its Content copy after (the
    shipped Content as it is, its torches' script too)."""
    with GameRun(flickering_torches=True) as game:
        game.start()
        test.assertTrue(game.wait_for_line("[Message]:  - - - - - END SYSTEMS TEST - - - - - "),
                        "\n".join(game.stdout_lines()))
        with open(f"/proc/{game.process.pid}/environ", "rb") as f:
            environment = f.read().split(b"\0")
        test.assertTrue(game.wait_for_line("[Message]: Applied Scene mainscene.json"), "\n".join(game.stdout_lines()))
        closed = game.close_window()
        game.wait()
        return {"out": game.stdout_lines(), "log": game.log_lines(), "closed": closed, "environment": environment,
                "given tunables": game.env.get("GLIBC_TUNABLES"),
                "saves": {which: game.read_user_file(which, "save.json") for which in ("roaming", "local")},
                "content": contents(game.work_path("Content"))}


class StartupAndShutdown(unittest.TestCase):
    plain_run = SharedRun(started_and_closed)

    def test_window_close_ends_the_run_in_order(self):
        found = self.plain_run(self)
        self.assertTrue(found["closed"], "the game's window was not found")
        out = found["out"]
        self.assertIsNotNone(index_in_order(out, STARTUP + [SHUTDOWN]), "\n".join(out))
        self.assertTrue(closing_line(out).startswith("[Message]: TimeSinceStartup: "), closing_line(out))
        self.assertGreater(float(closing_line(out).split(": ")[2].split()[0]), 0.0)

        # The log file holds the whole run: the lines logged before it opened come first.
        log = found["log"]
        self.assertEqual(log[:2], STARTUP[:2])
        self.assertIsNotNone(index_in_order(log, STARTUP + [SHUTDOWN]), "\n".join(log))
        self.assertTrue(closing_line(log).startswith("[Message]: TimeSinceStartup: "))

        # Both save documents are written at shutdown, compact.
        for which in ("roaming", "local"):
            text = found["saves"][which]
            json.loads(text)
            self.assertNotIn("\n", text)

    def test_the_run_restarts_itself_once_for_large_pages(self):
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as f:
            setting = f.read()
        found = self.plain_run(self)
        # The same process (the one started) runs on, with the C library's tunable when the
        # system gives huge pages only on request; one start, so the log says it once.
        tunables = [v for v in found["environment"] if v.startswith(b"GLIBC_TUNABLES=")]
        given = found["given tunables"]
        if "[madvise]" in setting and "glibc.malloc.hugetlb" not in (given or ""):
            self.assertEqual(len(tunables), 1, tunables)
            self.assertEqual(tunables[0].split(b"=", 1)[1].split(b":")[-1], b"glibc.malloc.hugetlb=1")
        else:
            self.assertEqual(tunables, [] if given is None else [f"GLIBC_TUNABLES={given}".encode()])
        self.assertEqual(found["out"].count("[Message]: Running Engine..."), 1)
        self.assertTrue(found["closed"], "the game's window was not found")

    def test_started_through_the_dynamic_loader_the_game_runs(self):
        """`ld-linux-x86-64.so.2 ./Marrowfen [scene]`: /proc/self/exe is the loader then, so the program
        does not restart itself through it for large pages."""
        loader = program_interpreter(EXE)
        for arguments in ([], ["MainScene"]):
            with self.subTest(arguments=arguments), GameRun() as game:
                game.start(arguments, launcher=[loader])
                self.assertTrue(game.wait_for_line("[Message]: Applied Scene mainscene.json"),
                                "\n".join(game.stdout_lines()))
                self.assertEqual(game.stdout_lines().count("[Message]: Running Engine..."), 1)
                self.assertTrue(game.close_window(), "the game's window was not found")
                self.assertEqual(game.wait(), 0, "\n".join(game.stdout_lines()))
                json.loads(game.read_user_file("roaming", "save.json"))

    def test_saved_values_survive_a_run(self):
        with GameRun() as game:
            os.makedirs(os.path.join(game.roaming, "Ashenmoor"))
            with open(os.path.join(game.roaming, "Ashenmoor", "save.json"), "w") as f:
                f.write('{"level":3.0,"name":"fen"}')
            game.start()
            self.assertTrue(game.wait_for_line("[Message]:  - - - - - END SYSTEMS TEST - - - - - "))
            self.assertTrue(game.close_window())
            game.wait()
            self.assertEqual(json.loads(game.read_user_file("roaming", "save.json")), {"level": 3.0, "name": "fen"})

    def test_without_a_display_the_run_ends_in_order(self):
        with GameRun(with_display=False) as game:
            game.start()
            code = game.wait()
            out = game.stdout_lines()
            self.assertGreaterEqual(code, 0, "the program crashed:\n" + "\n".join(out))
            self.assertNotIn("[Message]: Window Created", out)
            self.assertIsNotNone(index_in_order(out, ["[Message]: Running Engine...", SHUTDOWN]), "\n".join(out))
            # The audio system stores its volumes in the local document; nothing else writes.
            self.assertEqual(json.loads(game.read_user_file("local", "save.json")),
                             {"musicVolume": 1.0, "sfxVolume": 1.0})
            self.assertEqual(game.read_user_file("roaming", "save.json"), "null")

    def test_the_shipped_content_is_left_as_it_was(self):
        """The start-up script refresh runs before the entry scene; the game never rewrites what it ships."""
        found = self.plain_run(self)
        self.assertTrue(found["closed"])
        shipped, after = contents(os.path.join(SOURCE_DIR, "Content")), found["content"]
        self.assertEqual(sorted(after), sorted(shipped))
        self.assertEqual([name for name in shipped if after[name] != shipped[name]], [])

    def test_started_without_content_the_program_names_the_folder_to_start_from(self):
        """Content/ is read from the working directory: without one there, or with one that lacks what a start
        needs, the game and the editor end at once with one line that names that folder and the install folder
        it looked in (the executable's, also when the dynamic loader starts it, by an absolute or a relative
        path: here the build tree's, which is no install folder), and write nothing, neither there nor in the
        per-user folders."""
        loader = program_interpreter(EXE)
        # What the working folder holds, and what the line says of it for each program.
        contents_and_lines = {
            "none": {"game": "has no Content folder", "editor": "has no Content folder"},
            "empty": {"game": "lacks Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf",
                      "editor": "lacks Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf"},
            "no fragment shader": {"game": "lacks Content/RawAssets/shaders/TextShader_Fragment.glsl",
                                   "editor": "lacks Content/RawAssets/shaders/TextShader_Fragment.glsl"},
            "the font and its shaders only": {"game": "lacks the entry scene mainscene.json",
                                              "editor": "has no EditorAssets folder"},
        }
        for exe, program in ((EXE, "game"), (EDITOR_EXE, "editor")):
            for content, lines in contents_and_lines.items():
                for launcher in ([], [loader]):
                    for path in ("absolute", "relative"):
                        with self.subTest(program=program, content=content, launcher=launcher, path=path), \
                                GameRun(exe=exe) as game:
                            shutil.rmtree(game.work)
                            os.makedirs(game.work)
                            if content != "none":
                                os.makedirs(game.work_path("Content"))
                            if content in ("no fragment shader", "the font and its shaders only"):
                                copy_text_content(game.work_path("Content"))
                            if content == "no fragment shader":
                                os.remove(game.work_path("Content", "RawAssets", "Shaders", "TextShader_Fragment.glsl"))
                            if path == "relative":
                                game.exe = os.path.relpath(exe, game.work)
                            build = os.path.dirname(os.path.realpath(exe))
                            self.assert_refused(game, launcher, (
                                f"The working directory {os.path.realpath(game.work)} {lines[program]}: start the "
                                f"{program} from its install folder; the folder of its executable, {build}, is not a "
                                f"whole one: it has no Content folder"))

    def test_a_half_copied_install_folder_is_named_as_such(self):
        """The user's case: an install folder whose Content holds only the font and its two shaders. Started there,
        the line says it is no whole install folder (it would be no help to say "start it from its install
        folder"); started elsewhere beside a whole install, it names that one."""
        root = tempfile.mkdtemp(prefix="marrowfen-install-")
        self.addCleanup(shutil.rmtree, root, True)
        half, whole = os.path.join(root, "half"), os.path.join(root, "whole")
        copy_text_content(os.path.join(half, "Content"))
        shutil.copytree(os.path.join(SOURCE_DIR, "Content"), os.path.join(whole, "Content"))
        shutil.copytree(os.path.join(SOURCE_DIR, "EditorAssets"), os.path.join(whole, "EditorAssets"))
        for folder in (half, whole):
            for exe in (EXE, EDITOR_EXE):
                os.link(exe, os.path.join(folder, os.path.basename(exe)))
        lacks = {"game": "lacks the entry scene mainscene.json", "editor": "has no EditorAssets folder"}
        for exe, program in ((EXE, "game"), (EDITOR_EXE, "editor")):
            name = os.path.basename(exe)
            with self.subTest(program=program, started="in the half-copied install folder"), GameRun(exe=exe) as game:
                shutil.rmtree(game.work)
                game.work = half
                game.exe = "./" + name
                self.assert_refused(game, [], (
                    f"{os.path.realpath(half)}, the folder of the {program}'s executable and the working directory, {lacks[program]}: "
                    f"it is not a whole install folder; install the {program} again or copy its whole install folder"))
            with self.subTest(program=program, started="beside a whole install folder"), GameRun(exe=exe) as game:
                shutil.rmtree(game.work)
                copy_text_content(game.work_path("Content"))
                game.exe = os.path.join(whole, name)
                self.assert_refused(game, [], (
                    f"The working directory {os.path.realpath(game.work)} {lacks[program]}: start the {program} from "
                    f"its install folder, {os.path.realpath(whole)}"))

    def test_an_entry_scene_that_no_file_bears_ends_the_start(self):
        """Named by the first argument (the editor's Run.sh names the scene it plays) or by config.cfg."""
        for named_by, arguments, config in (("the first argument names", ["Nowhere"], None),
                                            ("config.cfg sets", [], ["set entry Nowhere"])):
            with self.subTest(named_by), GameRun(config_lines=config) as game:
                self.assert_refused(game, [], (
                    f"The working directory {os.path.realpath(game.work)} lacks the entry scene nowhere.json, which "
                    f"{named_by}: no file under its Content or EditorAssets has that name"), arguments)

    def assert_refused(self, game, launcher, line, arguments=()):
        """The run prints the one line, ends with a failure and writes nothing anywhere."""
        before = entries(game.work)
        game.start(arguments, launcher=launcher)
        code = game.wait()
        self.assertEqual(game.stdout_lines(), ["[Error]: " + line])
        self.assertNotEqual(code, 0)
        self.assertEqual(entries(game.work), before)
        self.assertFalse(os.path.exists(game.roaming) or os.path.exists(game.local))


def program_interpreter(exe):
    """The dynamic loader the executable names (its PT_INTERP), as `readelf -l` shows it."""
    headers = subprocess.run(["readelf", "-l", exe], capture_output=True, text=True, check=True).stdout
    return re.search(r"Requesting program interpreter: ([^\]]+)\]", headers).group(1)


def entries(folder):
    """Every folder and file under the folder, by relative path."""
    return sorted(os.path.relpath(os.path.join(parent, name), folder)
                  for parent, folders, files in os.walk(folder) for name in folders + files)


def contents(folder):
    """Every file under the folder by its relative path, with its bytes."""
    files = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


if __name__ == "__main__":
    unittest.main()
