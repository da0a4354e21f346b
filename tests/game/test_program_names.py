"""The game and the editor run under their own names, which ps, top, pgrep -x and killall find them by
(/proc/PID/comm), however they start: restarted for large pages, not restarted, or through the dynamic loader."""
import os
import signal
import subprocess
import unittest

from harness import EDITOR_EXE, EXE, GameRun
from test_startup import program_interpreter


class TheProgramsKeepTheirNames(unittest.TestCase):
    def test_the_game_and_the_editor_keep_their_names_through_every_start(self):
        loader = program_interpreter(EXE)
        # How each start runs: the large-page restart (where the system gives huge pages only on request),
        # no restart (the C library's tunable already set), and through the loader (never restarted).
        starts = [("as it is", {}, []), ("with the tunable set", {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"}, []),
                  ("through the dynamic loader", {}, [loader])]
        for exe, name in ((EXE, "Marrowfen"), (EDITOR_EXE, "MarrowfenEditor")):
            for start, env, launcher in starts:
                with self.subTest(program=name, start=start), GameRun(exe=exe) as run:
                    run.env.update(env)
                    run.start(launcher=launcher)
                    self.assertTrue(run.wait_for_line("[Message]: Running Engine..."), "\n".join(run.stdout_lines()))
                    pid = run.process.pid
                    with open("/proc/%d/comm" % pid) as f:
                        self.assertEqual(f.read().strip(), name)
                    found = subprocess.run(["pgrep", "-x", name], capture_output=True, text=True).stdout.split()
                    self.assertIn(str(pid), found)
                    # `ps -o args` shows the command as given: the program's path, after the loader's where
                    # that started it.
                    with open("/proc/%d/cmdline" % pid, "rb") as f:
                        arguments = f.read().split(b"\0")
                    self.assertEqual(os.path.basename(arguments[len(launcher)].decode()), name)
                    run.process.send_signal(signal.SIGTERM)
                    self.assertEqual(run.wait(), -signal.SIGTERM, "\n".join(run.stdout_lines()))


if __name__ == "__main__":
    unittest.main()
