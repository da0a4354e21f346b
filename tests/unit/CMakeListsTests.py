"""Every file of the project's own code is compiled with the library's warnings: the library, the
programs' mains, the test programs and their support, the fuzz targets, the benchmarks and the tools.
A target left with the compiler's defaults would let CI's -Werror pass over what the flags catch
(an unused variable, a dangling `else` under a test macro). Only the generated OpenGL loader, which
is not ours to fix, keeps the defaults. No warning is switched off beyond the one the library has
always done without (unused parameters: the engine's interfaces take arguments that not every
implementation reads), and no flag hides every warning (-w) or keeps them from -Werror (-Wno-error).

Reads the compile commands of a configured build folder: python3 CMakeListsTests.py BUILD_DIR
"""
import json
import os
import re
import shlex
import sys
import unittest

BUILD_DIR = sys.argv[1]
WARNINGS = ["-Wall", "-Wextra"]
ALLOWED_OFF = {"-Wno-unused-parameter"}
NOT_OURS = {"glad"}


def switched_off(arguments):
    """The flags of a compile command that switch warnings off, or hide them from -Werror: -w (every warning
    off), and every -Wno-... but the allowed ones (-Wno-error, -Wno-error=... included)."""
    return [flag for flag in arguments
            if flag == "-w" or (flag.startswith("-Wno-") and flag not in ALLOWED_OFF)]


def commands():
    """(target, source, arguments) of every compile command of the build folder."""
    with open(os.path.join(BUILD_DIR, "compile_commands.json")) as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = entry.get("output") or arguments[arguments.index("-o") + 1]
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", output).group(1)
        found.append((target, os.path.relpath(entry["file"], BUILD_DIR), arguments))
    return found


class CompileCommands(unittest.TestCase):
    maxDiff = None

    def test_every_own_file_is_compiled_with_the_warnings_and_none_is_switched_off(self):
        own = [(target, source, arguments) for target, source, arguments in commands() if target not in NOT_OURS]
        targets = {target for target, _, _ in own}
        for wanted in ("marrowfen", "Marrowfen", "MarrowfenEditor", "marrowfen_unit_tests", "marrowfen_gl_tests",
                       "marrowfen_testsupport", "marrowfen_lua_api"):
            self.assertIn(wanted, targets)
        bare = sorted({f"{target}: {source}" for target, source, arguments in own
                       if not all(flag in arguments for flag in WARNINGS)})
        self.assertEqual(bare, [], f"compiled without {' '.join(WARNINGS)}")
        off = sorted({f"{target}: {flag}" for target, _, arguments in own for flag in switched_off(arguments)})
        self.assertEqual(off, [], "warnings switched off")

    def test_what_switches_warnings_off(self):
        cases = [
            (["-Wall", "-Wextra", "-Wno-unused-parameter", "-Werror"], []),
            (["-Wall", "-Wextra", "-w"], ["-w"]),
            (["-w", "-Wall", "-Wextra"], ["-w"]),
            (["-Wall", "-Wextra", "-Wno-unused-variable"], ["-Wno-unused-variable"]),
            (["-Wall", "-Wextra", "-Werror", "-Wno-error"], ["-Wno-error"]),
            (["-Wall", "-Wextra", "-Wno-error=unused-variable"], ["-Wno-error=unused-variable"]),
            (["-Wall", "-Wextra", "-Wwrite-strings", "-Wno-all"], ["-Wno-all"]),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(switched_off(arguments), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
