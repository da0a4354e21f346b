"""The standalone check names each file that compiles only beside its batch-mates or behind the precompiled header,
and no other: one that forgot an include an earlier file made, one that uses an earlier file's file-local alias,
one that leans on its target's precompiled header for a header it does not include (a test that forgot
<gtest/gtest.h>), in a target that the folder has built or only configured (the benchmarks, before their build).

Builds a small unity project and runs tools/check-standalone.py on it:
python3 CheckStandaloneTests.py SOURCE_DIR CMAKE_COMMAND
"""
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

SOURCE_DIR, CMAKE = sys.argv[1], sys.argv[2]
# Each file of the one batch, in its order: its text, and whether it compiles on its own.
FILES = {
    "first.cpp": ('#include "twice.h"\nusing Number = int;\nint First() { return Twice(1); }\n', True),
    "forgot_the_include.cpp": ("int Forgot() { return Twice(2); }\n", False),
    "complete.cpp": ('#include "twice.h"\nint Complete() { return Twice(3); }\n', True),
    "uses_a_neighbours_alias.cpp": ('#include "twice.h"\nNumber Alias() { return Twice(4); }\n', False),
    # <filesystem> is one of the heavy headers that the check precompiles for a file that includes it itself.
    "lists_a_folder.cpp": ("#include <filesystem>\nbool Lists() { return std::filesystem::exists(\"/\"); }\n", True),
    "forgot_filesystem.cpp": ('#include "twice.h"\nbool Forgot() { return std::filesystem::exists("/"); }\n', False),
    # The precompiled header of the targets that have one holds twice.h.
    "leans_on_the_pch.cpp": ("int Leans() { return Twice(5); }\n", False),
}


class CheckStandaloneTestsLocal:
    @staticmethod
    def build(root, targets, built):
        """A unity build folder of the targets, each {name: (its files in order, one batch, whether it has a
        precompiled header of twice.h)}, whose targets `built` are compiled and the others only configured."""
        with open(os.path.join(root, "twice.h"), "w") as f:
            f.write("#pragma once\ninline int Twice(int x) { return 2 * x; }\n")
        lines = ["cmake_minimum_required(VERSION 3.25)", "project(batch CXX)", "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)",
                 "set(CMAKE_CXX_STANDARD 20)"]
        for target, (names, pch) in targets.items():
            for name in names:
                with open(os.path.join(root, name), "w") as f:
                    f.write(FILES[name][0])
            lines += [f"add_library({target} STATIC {' '.join(names)})",
                      f"set_target_properties({target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)"]
            if pch:
                lines.append(f"target_precompile_headers({target} PRIVATE twice.h)")
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        build = os.path.join(root, "build")
        subprocess.run([CMAKE, "-S", root, "-B", build, "-G", "Ninja"], check=True, capture_output=True)
        subprocess.run([CMAKE, "--build", build, "--target", *built], check=True, capture_output=True)
        return build

    @staticmethod
    def check(build):
        done = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tools", "check-standalone.py"), build, "2"],
                              capture_output=True, text=True)
        named = sorted(name for name in FILES if "=== %s does not compile" % name in done.stdout.replace(
            os.path.dirname(build) + os.sep, ""))
        return done.returncode, named, done.stdout


class CheckStandalone(unittest.TestCase):
    def check_names(self, targets, built, own_pchs=0):
        """Checks a build of the targets (see build()): it names each file that does not compile on its own, and only
        those, and checks every file but the first of a batch the build compiled without a precompiled header."""
        with tempfile.TemporaryDirectory() as root:
            # The whole build compiles: the unity batches and the precompiled header hide what the files lack.
            build = CheckStandaloneTestsLocal.build(root, targets, built)
            code, named, said = CheckStandaloneTestsLocal.check(build)
            names = [name for names, _ in targets.values() for name in names]
            expected = sorted(name for name in names if not FILES[name][1])
            self.assertEqual(named, expected, said)
            self.assertEqual(code, 1 if expected else 0, said)
            checked = len(names) - sum(1 for target, (_, pch) in targets.items() if target in built and not pch)
            self.assertIn("%d files checked" % checked, said)
            self.assertIn("(%d precompiled headers of their own)" % own_pchs, said)

    def test_names_each_file_that_compiles_only_beside_its_batch_mates(self):
        # (the files of the batch, how many precompiled headers the check makes for them)
        for names, own_pchs in (
                (["first.cpp", "forgot_the_include.cpp", "complete.cpp", "uses_a_neighbours_alias.cpp"], 0),
                (["first.cpp", "complete.cpp"], 0),
                (["complete.cpp", "lists_a_folder.cpp", "forgot_filesystem.cpp"], 1)):
            with self.subTest(names=names):
                self.check_names({"batch": (names, False)}, ["batch"], own_pchs)

    def test_names_a_file_that_leans_on_the_precompiled_header_or_lies_in_a_target_not_built(self):
        # The file that leans on the precompiled header is its batch's first: compiled alone but for it.
        self.check_names({"tests": (["leans_on_the_pch.cpp", "complete.cpp"], True),
                          "bench": (["first.cpp", "forgot_the_include.cpp"], False)}, ["tests"])


# A compiler that notes the niceness it ran at; run at a lowered one, it waits for the marker to be gone and then
# half a minute more, and fails: only a check that ends it and runs it again at the normal priority passes.
NOTING_COMPILER = """import os, sys, time
with open(%(noted)r, "a") as f:
    f.write("%%d\\n" %% os.nice(0))
if os.nice(0) > 0:
    while os.path.exists(%(marker)r):
        time.sleep(0.05)
    time.sleep(30)
    sys.exit("ran to its end at the lowest priority")
"""


class TheCheckRunsLowOnlyWhileTold(unittest.TestCase):
    def test_a_compile_running_low_when_the_marker_goes_runs_again_at_the_normal_priority(self):
        # (whether the marker is there at the start, the niceness of each run of the one compile in order)
        for marked, runs in ((True, [19, 0]), (False, [0])):
            with self.subTest(marked=marked), tempfile.TemporaryDirectory() as build:
                noted, marker = os.path.join(build, "noted"), os.path.join(build, "marker")
                compiler = os.path.join(build, "compiler.py")
                with open(compiler, "w") as f:
                    f.write(NOTING_COMPILER % {"noted": noted, "marker": marker})
                with open(os.path.join(build, "compile_commands.json"), "w") as f:
                    json.dump([{"directory": build, "file": os.path.join(build, "a.cpp"),
                                "arguments": [sys.executable, compiler, "-c", "a.cpp", "-o", "a.o"]}], f)
                if marked:
                    open(marker, "w").close()
                check = subprocess.Popen([sys.executable, os.path.join(SOURCE_DIR, "tools", "check-standalone.py"),
                                          build, "1", "--low-priority-while", marker],
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                if marked:
                    while not os.path.exists(noted):
                        time.sleep(0.05)
                    os.remove(marker)
                said, _ = check.communicate()
                self.assertEqual(check.returncode, 0, said)
                with open(noted) as f:
                    self.assertEqual([int(line) for line in f], runs, said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
