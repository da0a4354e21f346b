"""The set-up commands build what they need: `make run`, `make editor` and `make install` the two
programs and what they install, `make test` the test programs, `make bench` the benchmarks. And they build
in a folder that a plain `cmake -S . -B build` configured, as that command builds in theirs: each keeps the
folder's generator and its unity setting.

Reads what each goal would run (`make -n`) and follows the targets its build step names through the
build graph of a configured (Ninja) build folder; configures folders of its own for the second:
python3 MakefileTests.py SOURCE_DIR BUILD_DIR.
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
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


class MakefileTestsLocal:
    @staticmethod
    def folder(root, name):
        """A new build folder under root, with the build folder's generated OpenGL loader (a configure makes it
        only when it is missing, and that takes the most of a configure's time)."""
        path = os.path.join(root, name)
        shutil.copytree(os.path.join(BUILD_DIR, "glad"), os.path.join(path, "glad"))
        return path

    @staticmethod
    def run(command):
        done = subprocess.run(command, capture_output=True, text=True)
        assert done.returncode == 0, "%s failed:\n%s%s" % (" ".join(command), done.stdout, done.stderr[-3000:])

    @staticmethod
    def cache(path, name):
        """A value of the folder's CMake cache, None when it has none."""
        with open(os.path.join(path, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
        return None


class TheCommandsAndAPlainCmakeShareAFolder(unittest.TestCase):
    def test_either_order(self):
        local = MakefileTestsLocal
        make = ["make", "-s", "-C", SOURCE_DIR, "configure"]
        with tempfile.TemporaryDirectory() as root:
            # A plain cmake first (the generator a plain cmake takes on Debian): make configures with it, and
            # keeps its file by file build.
            plain = local.folder(root, "plain")
            local.run(["cmake", "-S", SOURCE_DIR, "-B", plain, "-G", "Unix Makefiles"])
            local.run(make + ["BUILD=" + plain])
            self.assertEqual(local.cache(plain, "CMAKE_GENERATOR"), "Unix Makefiles")
            self.assertIn(local.cache(plain, "CMAKE_UNITY_BUILD"), (None, "OFF"))
            # make first: a plain cmake keeps make's generator and unity batches, as docs/building.md says; UNITY
            # named on make's command line changes them.
            made = local.folder(root, "made")
            local.run(make + ["BUILD=" + made])
            local.run(["cmake", "-S", SOURCE_DIR, "-B", made])
            self.assertEqual(local.cache(made, "CMAKE_GENERATOR"), "Ninja")
            self.assertEqual(local.cache(made, "CMAKE_UNITY_BUILD"), "ON")
            local.run(make + ["BUILD=" + made])
            self.assertEqual(local.cache(made, "CMAKE_UNITY_BUILD"), "ON")
            local.run(make + ["BUILD=" + made, "UNITY=OFF"])
            self.assertEqual(local.cache(made, "CMAKE_UNITY_BUILD"), "OFF")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
