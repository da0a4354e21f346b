"""CI's sanitized test run gives a second run only to a test that failed by LeakSanitizer's exit-time
crash, and to nothing else: a test that ran out of time, one that a signal ended and one with a failed
test in its output fail CI at their first run.

Runs tools/sanitized-ctest.py on a small ctest project of stand-in tests, each of which notes its runs:
python3 SanitizedCtestTests.py SOURCE_DIR CMAKE_COMMAND
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE_DIR, CMAKE = sys.argv[1], sys.argv[2]
CRASH = "echo 'Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0' >&2; echo 'LeakSanitizer has encountered a fatal error.'"
PASSED = "echo '[  PASSED  ] 3 tests.'"
# Each stand-in test: what it does at its first run, and at any later one.
TESTS = {
    "passes": (PASSED, PASSED),
    "crashes_at_exit_once": (f"{PASSED}; {CRASH}; exit 23", PASSED),
    "crashes_at_exit_twice": (f"{PASSED}; {CRASH}; exit 23", f"{PASSED}; {CRASH}; exit 23"),
    "fails_once": ("echo '[  FAILED  ] A.B (1 ms)'; exit 1", PASSED),
    "fails_and_crashes_once": (f"echo '[  FAILED  ] A.B (1 ms)'; {CRASH}; exit 23", PASSED),
    "times_out_once": (f"{CRASH}; sleep 30", PASSED),
    "ends_by_a_signal_once": (f"{CRASH}; kill -SEGV $$", PASSED),
}


class SanitizedCtest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        lines = ["cmake_minimum_required(VERSION 3.25)", "project(standins NONE)", "enable_testing()"]
        for name, (first, later) in TESTS.items():
            script = os.path.join(root, name + ".sh")
            with open(script, "w") as f:
                f.write(textwrap.dedent(f"""\
                    echo run >> "{root}/{name}.runs"
                    if [ "$(wc -l < "{root}/{name}.runs")" -eq 1 ]; then {first}; else {later}; fi
                    """))
            lines.append(f"add_test(NAME {name} COMMAND sh {script})")
            lines.append(f"set_tests_properties({name} PROPERTIES LABELS {name})")
        lines.append("set_tests_properties(times_out_once PROPERTIES TIMEOUT 1)")
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([CMAKE, "-S", root, "-B", os.path.join(root, "build")], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_tests(self, *names):
        """The script's exit status, and how often each test ran."""
        labels = "^(%s)$" % "|".join(names)
        result = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tools", "sanitized-ctest.py"), "-L", labels,
                                 "--output-on-failure"], cwd=os.path.join(self.folder.name, "build"),
                                capture_output=True, text=True)
        runs = {}
        for name in names:
            path = os.path.join(self.folder.name, name + ".runs")
            with open(path) as f:
                runs[name] = len(f.readlines())
            os.remove(path)
        return result.returncode, runs, result.stdout

    def test_only_the_exit_time_crash_is_run_again_and_must_pass_then(self):
        for names, passes, runs in (
            (["passes"], True, [1]),
            (["passes", "crashes_at_exit_once"], True, [1, 2]),
            (["crashes_at_exit_twice"], False, [2]),
            (["fails_once"], False, [1]),
            (["fails_and_crashes_once"], False, [1]),
            (["times_out_once"], False, [1]),
            (["ends_by_a_signal_once"], False, [1]),
            # Another failure beside the crash fails CI without a second run of either.
            (["crashes_at_exit_once", "fails_once"], False, [1, 1]),
        ):
            with self.subTest(names=names):
                status, counted, output = self.run_tests(*names)
                self.assertEqual(status == 0, passes, output)
                self.assertEqual(counted, dict(zip(names, runs)), output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
