"""The set-up commands build what they need: `make run`, `make editor` and `make install` the two
programs and what they install, `make test` the test programs, `make bench` the benchmarks.

Reads what each goal would run (`make -n`) and follows the targets its build step names through the
build graph of a configured (Ninja) build folder: python3 MakefileTests.py SOURCE_DIR BUILD_DIR.
"""
import os
import shlex
import subprocess
import sys
import unittest

SOURCE_DIR, BUILD_DIR = sys.argv[1], sys.argv[2]


def build_targets(goal):
    """The targets of the goal's `cmake --build` step; [] when it builds everything."""
    commands = subprocess.run(["make", "-n", "-C", SOURCE_DIR, goal, "BUILD=" + BUILD_DIR, "JOBS=1"],
                              capture_output=True, text=True, check=True).stdout.splitlines()
    builds = [shlex.split(line) for line in commands if line.startswith("cmake --build")]
    assert len(builds) == 1, commands
    words = builds[0]
    return words[words.index("--target") + 1:] if "--target" in words else []


def unity_sources(path):
    """The files a unity build's generated source includes, one `#include "<path>"` line each."""
    with open(path) as f:
        return [line.split('"')[1] for line in f if line.startswith("#include \"")]


def configured(target):
    """Whether the build folder has the target (a build without benchmarks has no marrowfen_bench)."""
    return subprocess.run(["ninja", "-C", BUILD_DIR, "-t", "query", target], capture_output=True).returncode == 0


def sources(targets):
    """Every file of this tree the targets are built from (through a unity build's sources too)."""
    inputs = subprocess.run(["ninja", "-C", BUILD_DIR, "-t", "inputs", *targets],
                            capture_output=True, text=True, check=True).stdout.splitlines()
    files = []
    for path in inputs:
        path = os.path.join(BUILD_DIR, path) if not os.path.isabs(path) else path
        generated = os.path.basename(os.path.dirname(path)) == "Unity" and path.endswith((".cxx", ".c"))
        files += unity_sources(path) if generated else [path]
    return [os.path.relpath(path, SOURCE_DIR) for path in files if path.startswith(SOURCE_DIR + os.sep)]


class SetUpCommands(unittest.TestCase):
    def test_each_goal_builds_its_own_programs_only(self):
        for goal, wanted, unwanted in (("run", [], ["tests/", "bench/"]),
                                       ("editor", [], ["tests/", "bench/"]),
                                       ("install", [], ["tests/", "bench/"]),
                                       ("test", ["tests/unit/", "tests/gl/"], ["bench/"]),
                                       ("bench", ["bench/"], ["tests/unit/", "tests/gl/"])):
            with self.subTest(goal=goal):
                targets = build_targets(goal)
                self.assertTrue(targets, f"make {goal} builds everything")
                missing = [target for target in targets if not configured(target)]
                if missing:
                    self.skipTest(f"this build folder has no {' '.join(missing)}")
                built = sources(targets)
                self.assertIn("app/main.cpp" if goal != "bench" else "bench/RenderBench.cpp", built)
                for folder in wanted:
                    self.assertTrue(any(path.startswith(folder) for path in built), folder)
                for folder in unwanted:
                    self.assertEqual([path for path in built if path.startswith(folder)], [], folder)
        self.assertIn("app/editor_main.cpp", sources(build_targets("run")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
