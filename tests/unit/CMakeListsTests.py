"""Every file of the project's own code is compiled with the library's warnings: the library, the
programs' mains, the test programs and their support, the fuzz targets, the benchmarks and the tools.
A target left with the compiler's defaults would let CI's -Werror pass over what the flags catch
(an unused variable, a dangling `else` under a test macro). Only the generated OpenGL loader, which
is not ours to fix, keeps the defaults. No warning is switched off beyond the one the library has
always done without (unused parameters: the engine's interfaces take arguments that not every
implementation reads), and no flag hides every warning (-w) or keeps them from -Werror (-Wno-error), in
whichever spelling the compilers take: gcc's long options (--no-warnings, and any start of it gcc takes, for -w;
--warn-no-... for -Wno-...), a flag passed on by -Wp, or read from a response file (@file), and an include
folder of the project's own given as a system one (-isystem and its kin), whose headers no warning reaches; nor
does a pragma in a file of the project's own (#pragma GCC diagnostic ignored, #pragma GCC system_header).

Reads the compile commands of a configured build folder: python3 CMakeListsTests.py BUILD_DIR
"""
import json
import os
import re
import shlex
import sys
import tempfile
import unittest

BUILD_DIR = sys.argv[1]
WARNINGS = ["-Wall", "-Wextra"]
ALLOWED_OFF = {"-Wno-unused-parameter"}
NOT_OURS = {"glad"}


# gcc's driver takes a long option by any start of it that names no other: --no-w is --no-warnings.
NO_WARNINGS = "--no-warnings"
# The flags that give an include folder (joined, with "=", or followed by the folder), and whether it is a system
# one, whose headers no warning reaches (-iwithprefix and --include-with-prefix add to the -idirafter folders).
# The longest name that starts a flag is the flag's: -iwithprefixbefore is not -iwithprefix.
FOLDER_FLAGS = {"-isystem": True, "-idirafter": True, "--include-directory-after": True, "-cxx-isystem": True,
                "-iwithprefix": True, "--include-with-prefix": True, "--include-with-prefix-after": True,
                "-iwithprefixbefore": False, "--include-with-prefix-before": False}


def read_response_file(path):
    with open(path) as f:
        return shlex.split(f.read())


def as_the_compiler_takes_them(arguments, directory):
    """The flags of a compile command one by one, as the compiler takes them: a response file's read in its
    place, each of -Wp,a,b on its own, the long spellings of the warning flags made short."""
    for argument in arguments:
        if argument.startswith("@") and os.path.isfile(os.path.join(directory, argument[1:])):
            yield from as_the_compiler_takes_them(read_response_file(os.path.join(directory, argument[1:])), directory)
        elif argument.startswith("-Wp,"):
            yield from argument[len("-Wp,"):].split(",")
        elif len(argument) >= len("--no-w") and NO_WARNINGS.startswith(argument):
            yield "-w"
        elif argument.startswith("--warn-"):
            yield "-W" + argument[len("--warn-"):]
        else:
            yield argument


def system_folders(flags):
    """(flag, folder) of each include folder the flags give as a system one, and of each --system-header-prefix."""
    found = []
    for index, flag in enumerate(flags):
        if flag.startswith("--system-header-prefix"):
            found.append(("--system-header-prefix", flag[len("--system-header-prefix"):].removeprefix("=")))
            continue
        names = [name for name in FOLDER_FLAGS if flag.startswith(name)]
        if not names:
            continue
        name = max(names, key=len)
        if FOLDER_FLAGS[name]:
            joined = flag[len(name):].removeprefix("=")
            found.append((name, joined or (flags[index + 1] if index + 1 < len(flags) else "")))
    return found


def switched_off(arguments, source_dir="/nowhere", build_dir="/nowhere/build", directory="."):
    """The flags of a compile command that switch warnings off, or hide them from -Werror, in any spelling: -w
    (every warning off), every -Wno-... but the allowed ones (-Wno-error, -Wno-error=... included), a system
    include folder of the project's own (not the build folder's generated ones), and --system-header-prefix,
    which makes system headers of every header whose name starts with it."""
    flags = list(as_the_compiler_takes_them(arguments, directory))
    off = [flag for flag in flags if flag == "-w" or (flag.startswith("-Wno-") and flag not in ALLOWED_OFF)]
    for name, folder in system_folders(flags):
        if name == "--system-header-prefix":
            off.append(f"{name} {folder}")
            continue
        folder = os.path.normpath(os.path.join(directory, folder))
        own = folder == source_dir or folder.startswith(source_dir + os.sep)
        generated = folder == build_dir or folder.startswith(build_dir + os.sep)
        if own and not generated:
            off.append(f"{name} {folder}")
    return off


# A pragma in a file switches warnings off as a flag does: for what follows it, or for the whole header.
SILENCING_PRAGMA = re.compile(r"^\s*#\s*pragma\s+(GCC|clang)\s+(diagnostic\s+ignored|system_header)\b")
# The folders of the project's own code (the generated loader lies in the build folder).
OWN_FOLDERS = ("engine", "assets", "scripting", "audio", "graphics", "physics", "ai", "debug", "editor", "app",
               "tests", "bench", "fuzz", "tools")


def silencing_pragmas(text):
    """The lines of a source file that switch warnings off."""
    return [line.strip() for line in text.splitlines() if SILENCING_PRAGMA.match(line)]


def source_dir():
    """The source folder the build folder was configured from."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    raise AssertionError("no CMAKE_HOME_DIRECTORY in " + BUILD_DIR)


def commands():
    """(target, source, arguments, folder it runs in) of every compile command of the build folder."""
    with open(os.path.join(BUILD_DIR, "compile_commands.json")) as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = entry.get("output") or arguments[arguments.index("-o") + 1]
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", output).group(1)
        found.append((target, os.path.relpath(entry["file"], BUILD_DIR), arguments, entry["directory"]))
    return found


class CompileCommands(unittest.TestCase):
    maxDiff = None

    def test_every_own_file_is_compiled_with_the_warnings_and_none_is_switched_off(self):
        own = [command for command in commands() if command[0] not in NOT_OURS]
        targets = {target for target, _, _, _ in own}
        for wanted in ("marrowfen", "Marrowfen", "MarrowfenEditor", "marrowfen_unit_tests", "marrowfen_gl_tests",
                       "marrowfen_testsupport", "marrowfen_lua_api"):
            self.assertIn(wanted, targets)
        bare = sorted({f"{target}: {source}" for target, source, arguments, directory in own
                       if not all(flag in as_the_compiler_takes_them(arguments, directory) for flag in WARNINGS)})
        self.assertEqual(bare, [], f"compiled without {' '.join(WARNINGS)}")
        source, build = source_dir(), os.path.realpath(BUILD_DIR)
        off = sorted({f"{target}: {flag}" for target, _, arguments, directory in own
                      for flag in switched_off(arguments, source, build, directory)})
        self.assertEqual(off, [], "warnings switched off")

    def test_no_own_file_switches_warnings_off(self):
        source = source_dir()
        found = []
        for folder in OWN_FOLDERS:
            for root, _, names in os.walk(os.path.join(source, folder)):
                for name in names:
                    if name.endswith((".h", ".hpp", ".cpp", ".c", ".inl")):
                        path = os.path.join(root, name)
                        with open(path, errors="replace") as f:
                            found += ["%s: %s" % (os.path.relpath(path, source), line)
                                      for line in silencing_pragmas(f.read())]
        self.assertEqual(found, [], "warnings switched off")
        self.assertEqual(silencing_pragmas('#pragma once\n  #  pragma GCC diagnostic ignored "-Wshadow"\n'
                                           '#pragma clang diagnostic push\n#pragma clang system_header\n'),
                         ['#  pragma GCC diagnostic ignored "-Wshadow"', "#pragma clang system_header"])

    def test_what_switches_warnings_off(self):
        with tempfile.TemporaryDirectory() as source:
            build = os.path.join(source, "build")
            os.mkdir(build)
            with open(os.path.join(build, "flags.rsp"), "w") as f:
                f.write("-O2 -w\n")
            # (the flags of a compile command run in the build folder, those that switch warnings off; /src stands for
            # the source folder)
            cases = [
                (["-Wall", "-Wextra", "-Wno-unused-parameter", "-Werror"], []),
                (["-Wall", "-Wextra", "-w"], ["-w"]),
                (["-w", "-Wall", "-Wextra"], ["-w"]),
                (["-Wall", "-Wextra", "-Wno-unused-variable"], ["-Wno-unused-variable"]),
                (["-Wall", "-Wextra", "-Werror", "-Wno-error"], ["-Wno-error"]),
                (["-Wall", "-Wextra", "-Wno-error=unused-variable"], ["-Wno-error=unused-variable"]),
                (["-Wall", "-Wextra", "-Wwrite-strings", "-Wno-all"], ["-Wno-all"]),
                # gcc's long spellings, and the starts of them it takes.
                (["-Wall", "-Wextra", "--no-warnings"], ["-w"]),
                (["-Wall", "-Wextra", "--no-w"], ["-w"]),
                (["-Wall", "-Wextra", "--warn-no-unused-variable"], ["-Wno-unused-variable"]),
                (["--warn-all", "--warn-extra", "--warn-no-unused-parameter", "--no-standard-includes"], []),
                # Passed on to the preprocessor, or read from a response file.
                (["-Wall", "-Wextra", "-Wp,-DX=1,-w"], ["-w"]),
                (["-Wall", "-Wextra", "@flags.rsp"], ["-w"]),
                # The project's own headers as system ones; a generated folder of the build or a library's are not
                # the project's code.
                (["-Wall", "-Wextra", "-isystem", "/src/engine"], ["-isystem /src/engine"]),
                (["-Wall", "-Wextra", "-isystem/src"], ["-isystem /src"]),
                (["-Wall", "-Wextra", "-idirafter", "../engine"], ["-idirafter /src/engine"]),
                (["-Wall", "-Wextra", "--include-directory-after=/src/tests"],
                 ["--include-directory-after /src/tests"]),
                (["-Wall", "-Wextra", "--system-header-prefix=engine/"], ["--system-header-prefix engine/"]),
                (["-Wall", "-Wextra", "-isystem", "/usr/include/imgui", "-isystem", "/src/build/glad/include",
                  "-iwithprefixbefore", "/src/engine", "-I/src", "-iquote", "/src/engine"], []),
            ]
            for arguments, expected in cases:
                with self.subTest(arguments=arguments):
                    in_source = [text.replace("/src", source) for text in arguments]
                    self.assertEqual(switched_off(in_source, source, build, build),
                                     [text.replace("/src", source) for text in expected])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
