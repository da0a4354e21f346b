"""The standalone check names each file of a unity batch that compiles only beside its batch-mates, and no
other: one that forgot an include an earlier file made, one that uses an earlier file's file-local alias.

Builds a small unity project and runs tools/check-standalone.py on it:
python3 CheckStandaloneTests.py SOURCE_DIR CMAKE_COMMAND
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE_DIR, CMAKE = sys.argv[1], sys.argv[2]
# Each file of the one batch, in its order: its text, and whether it compiles on its own.
FILES = {
    "first.cpp": ('#include "twice.h"\nusing Number = int;\nint First() { return Twice(1); }\n', True),
    "forgot_the_include.cpp": ("int Forgot() { return Twice(2); }\n", False),
    "complete.cpp": ('#include "twice.h"\nint Complete() { return Twice(3); }\n', True),
    "uses_a_neighbours_alias.cpp": ('#include "twice.h"\nNumber Alias() { return Twice(4); }\n', False),
}


class CheckStandaloneTestsLocal:
    @staticmethod
    def build(root, names):
        """A unity build of the named files, in that order, as one batch; its folder."""
        with open(os.path.join(root, "twice.h"), "w") as f:
            f.write("#pragma once\ninline int Twice(int x) { return 2 * x; }\n")
        for name in names:
            with open(os.path.join(root, name), "w") as f:
                f.write(FILES[name][0])
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write(textwrap.dedent(f"""\
                cmake_minimum_required(VERSION 3.25)
                project(batch CXX)
                set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
                add_library(batch STATIC {' '.join(names)})
                set_target_properties(batch PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
                """))
        build = os.path.join(root, "build")
        subprocess.run([CMAKE, "-S", root, "-B", build, "-G", "Ninja"], check=True, capture_output=True)
        subprocess.run([CMAKE, "--build", build], check=True, capture_output=True)
        return build

    @staticmethod
    def check(build):
        done = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tools", "check-standalone.py"), build, "2"],
                              capture_output=True, text=True)
        named = sorted(name for name in FILES if "=== %s does not compile" % name in done.stdout.replace(
            os.path.dirname(build) + os.sep, ""))
        return done.returncode, named, done.stdout


class CheckStandalone(unittest.TestCase):
    def test_names_each_file_that_compiles_only_beside_its_batch_mates(self):
        for names in (list(FILES), ["first.cpp", "complete.cpp"]):
            with self.subTest(names=names), tempfile.TemporaryDirectory() as root:
                # The whole batch compiles: the unity build hides what the files lack.
                build = CheckStandaloneTestsLocal.build(root, names)
                code, named, said = CheckStandaloneTestsLocal.check(build)
                expected = sorted(name for name in names if not FILES[name][1])
                self.assertEqual(named, expected, said)
                self.assertEqual(code, 1 if expected else 0, said)
                self.assertIn("%d files checked" % (len(names) - 1), said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
