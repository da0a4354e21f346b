"""Started where no window can open (no DISPLAY, as in an ssh session or a service, or one that names no display),
the game and the editor say so once, with the reason the windowing library gave, and end with a failure status;
the systems that need the window's OpenGL context add nothing."""
import subprocess
import unittest

from harness import EDITOR_EXE, EXE, PATIENCE, GameRun, run_program

COULD_NOT_OPEN = "[Error]: Window System: the window could not open: "


class WithoutADisplayTheProgramsSayWhyTheWindowCouldNotOpen(unittest.TestCase):
    def test_the_game_and_the_editor_say_once_why_the_window_could_not_open(self):
        # The display each run is given, and what the windowing library says of it.
        displays = [(None, "DISPLAY"), (":4097", ":4097")]
        for exe, program in ((EXE, "game"), (EDITOR_EXE, "editor")):
            for display, reason in displays:
                with self.subTest(program=program, display=display), GameRun(exe=exe, with_display=False) as run:
                    if display is not None:
                        run.env["DISPLAY"] = display
                    # Started here rather than by run.start(), which opens the display for its keyboard.
                    ended = run_program([exe], cwd=run.work, env=run.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=PATIENCE)
                    code, out = ended.returncode, ended.stdout.decode("utf-8", "replace").splitlines()
                    said = [line for line in out if line.startswith(COULD_NOT_OPEN)]
                    self.assertEqual(len(said), 1, "\n".join(out))
                    self.assertIn(reason, said[0][len(COULD_NOT_OPEN):])
                    self.assertEqual([line for line in out if "no OpenGL context" in line], [], "\n".join(out))
                    self.assertGreater(code, 0, "\n".join(out))


if __name__ == "__main__":
    unittest.main()
