#!/usr/bin/env python3
"""Every source file of a build compiles on its own, as a build file by file compiles it.

A unity build compiles several .cpp files as one, and each file there sees what the files before it in its
batch included and declared; a precompiled header puts its headers before every file of its target. A file that
forgets an include, or uses a batch-mate's file-local alias, or leans on the precompiled header for a header of
its own (<gtest/gtest.h>), compiles there and fails a build file by file: `-DCMAKE_UNITY_BUILD=OFF`, the plain
`cmake -S . -B build` with g++, which has no precompiled header, or an editor's per-file compile.

This reads the compile commands of a configured build folder and checks each file of every target it holds
alone, with its own command (its batch's flags) less the build's precompiled header, and -fsyntax-only: a file is
parsed and its templates instantiated as in its build, without the object code. A target the folder has
configured and not built yet is checked all the same. Only a file the build itself has compiled alone and without
a precompiled header (the first of a batch, or a file kept out of the batches) is not checked again.

Parsing the test framework, the JSON library and the like again for each file would take most of the time: each
file is checked with a precompiled header of its own kind, made here, that holds only those of the heavy headers
(HEAVY) that the file includes itself, directly or through the project's own headers, unconditionally and before
any #define that configures them. It gives the file nothing it lacks; a file that forgot one of them parses it
nowhere and fails.

    python3 tools/check-standalone.py BUILD_DIR [JOBS] [--low-priority-while FILE]

Prints each file that does not compile alone with the compiler's words, and exits 1 if there is one.

With --low-priority-while, the compiles run at the lowest priority while FILE exists (beside other work, on the
processor time it leaves) and at the normal one once it is gone: a compile still running at the lowest priority
then is ended and run again, since on a machine busy with anything else it would hardly get a processor.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

# What a compile command's launcher may be: a syntax check leaves no object for a cache to keep.
LAUNCHERS = {"ccache", "sccache", "env"}
# CMake's precompiled header, as its compile commands name it (cmake_pch.hxx, .pch, .gch; cmake_pch.h for C).
PCH_NAME = "cmake_pch."
# The flags that take a precompiled header or a header to include first, each followed by its file.
PCH_FLAGS = {"-include", "-include-pch"}
# The headers that take the most of a file's parse (a second or more each with g++ or clang), as a file names them.
HEAVY = ("gtest/gtest.h", "gmock/gmock.h", "benchmark/benchmark.h", "nlohmann/json.hpp", "glm/glm.hpp", "filesystem")
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
CONDITION = re.compile(r"\s*#\s*(if|ifdef|ifndef|endif)\b")
# A macro that sets how a standard or third-party header reads: what the heavy headers declare after it may differ.
CONFIGURES = re.compile(
    r"\s*#\s*define\s+(GLM_|JSON_|NLOHMANN_|GTEST_|GMOCK_|BENCHMARK_|_GLIBCXX|_GNU_SOURCE|_POSIX_|_XOPEN_|NDEBUG)")


def batch_members(unity_source):
    """The files a unity batch's generated source includes, in order."""
    with open(unity_source) as f:
        return [line.split('"')[1] for line in f if line.startswith('#include "')]


def without_pch(arguments):
    """The compile command less its precompiled header: clang's `-Xclang -include-pch -Xclang FILE` and
    `-Xclang -include -Xclang FILE`, g++'s `-include FILE`, where FILE is CMake's."""
    out = []
    index = 0
    while index < len(arguments):
        if arguments[index] == "-Xclang" and index + 3 < len(arguments) and arguments[index + 1] in PCH_FLAGS \
                and arguments[index + 2] == "-Xclang" and PCH_NAME in os.path.basename(arguments[index + 3]):
            index += 4
        elif arguments[index] in PCH_FLAGS and index + 1 < len(arguments) \
                and PCH_NAME in os.path.basename(arguments[index + 1]):
            index += 2
        else:
            out.append(arguments[index])
            index += 1
    return out


def alone(arguments, source, member):
    """The compile command of `source` for one member on its own, syntax only, without the precompiled header."""
    while arguments and (os.path.basename(arguments[0]) in LAUNCHERS or "=" in arguments[0]):
        arguments = arguments[1:]
    out = []
    skip = False
    for argument in without_pch(arguments):
        if skip:
            skip = False
            continue
        if argument == "-o":
            skip = True
            continue
        out.append(member if argument == source else argument)
    return out + ["-fsyntax-only"]


def include_folders(arguments):
    """The folders a command's quoted includes are looked for in, after the including file's own."""
    folders = []
    for index, argument in enumerate(arguments):
        for flag in ("-I", "-iquote"):
            if argument == flag and index + 1 < len(arguments):
                folders.append(arguments[index + 1])
            elif argument.startswith(flag) and len(argument) > len(flag) and argument != "-iquote":
                folders.append(argument[len(flag):])
    return folders


def heavy_headers(path, folders, seen=None):
    """The HEAVY headers the file includes, directly or through the project's headers it includes (quoted), in
    order, and whether a #define that configures them came first: only lines outside any #if count, and none after
    such a #define, which could change what a later header declares."""
    seen = set() if seen is None else seen
    if path in seen:
        return [], False
    seen.add(path)
    try:
        with open(path, errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return [], False
    found, depth = [], 0
    for line in lines:
        condition = CONDITION.match(line)
        if condition:
            depth += -1 if condition.group(1) == "endif" else 1
            continue
        if depth:
            continue
        if CONFIGURES.match(line):
            return found, True
        include = INCLUDE.match(line)
        if not include:
            continue
        kind, name = include.groups()
        if name in HEAVY:
            found += [name] if name not in found else []
        elif kind == '"':
            for folder in [os.path.dirname(path)] + folders:
                candidate = os.path.normpath(os.path.join(folder, name))
                if os.path.isfile(candidate):
                    more, defined = heavy_headers(candidate, folders, seen)
                    found += [header for header in more if header not in found]
                    if defined:
                        return found, True
                    break
    return found, False


def with_heavy_pch(command, directory, member, made, folder):
    """The check's command with a precompiled header of the member's own heavy headers (see above) when it has
    any: made in `folder` once for each kind of command and set of headers (`made` keeps them)."""
    headers, _ = heavy_headers(member, [os.path.join(directory, d) for d in include_folders(command)])
    if not headers:
        return command, None
    flags = [argument for argument in command if argument not in (member, "-fsyntax-only")]
    key = hashlib.sha1(json.dumps([directory, flags, sorted(headers)]).encode()).hexdigest()[:16]
    header = os.path.join(folder, key + ".h")
    if key not in made:
        with open(header, "w") as f:
            f.writelines("#include <%s>\n" % name for name in sorted(headers, key=HEAVY.index))
        clang = "clang" in os.path.basename(flags[0])
        made[key] = (flags + ["-x", "c++-header", header, "-o", header + (".pch" if clang else ".gch")], directory)
    at = command.index(member)
    return command[:at] + ["-include", header] + command[at:], key


def checks(build_dir):
    """(member, folder, command) of every file to check: each file of every compile command of the folder, but
    the one the build has compiled alone and without a precompiled header (see above)."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        source = entry["file"]
        # What makes the precompiled header is no file of the project.
        if os.path.basename(source).startswith(PCH_NAME):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = entry.get("output") or arguments[arguments.index("-o") + 1]
        unity = os.path.basename(os.path.dirname(source)) == "Unity"
        members = batch_members(source) if unity else [source]
        built_alone = os.path.exists(os.path.join(entry["directory"], output)) and without_pch(arguments) == arguments
        for index, member in enumerate(members):
            if index == 0 and built_alone:
                continue
            found.append((member, entry["directory"], alone(arguments, source, member)))
    return found


def compile_once(command, directory, low_priority_while):
    """(exit status, output) of the command, run at the lowest priority while the file `low_priority_while` exists
    (see above) and at the normal one after."""
    while True:
        low = low_priority_while is not None and os.path.exists(low_priority_while)
        process = subprocess.Popen((["nice", "-n", "19"] if low else []) + command, cwd=directory, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        while True:
            try:
                said, _ = process.communicate(timeout=1 if low else None)
                return process.returncode, said
            except subprocess.TimeoutExpired:
                if not os.path.exists(low_priority_while):
                    process.kill()
                    process.communicate()
                    break


def main():
    arguments = sys.argv[1:]
    low_priority_while = None
    if "--low-priority-while" in arguments:
        at = arguments.index("--low-priority-while")
        low_priority_while = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    build_dir = os.path.abspath(arguments[0])
    jobs = int(arguments[1]) if len(arguments) > 1 else len(os.sched_getaffinity(0))
    todo = checks(build_dir)
    if not todo:
        print("check-standalone: %s holds no file to check" % build_dir, file=sys.stderr)
        return 1
    began = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="check-standalone-") as folder, \
            concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        made = {}
        todo = [(member, directory, *with_heavy_pch(command, directory, member, made, folder))
                for member, directory, command in todo]
        # A precompiled header that does not build leaves its files to parse every header themselves.
        made_here = pool.map(lambda job: compile_once(*job, low_priority_while)[0] == 0, made.values())
        built = {key for key, done in zip(made, made_here) if done}

        def run(check):
            member, directory, command, key = check
            if key is not None and key not in built:
                at = command.index("-include")
                command = command[:at] + command[at + 2:]
            return (member, *compile_once(command, directory, low_priority_while))

        failed = []
        for member, code, said in pool.map(run, todo):
            if code != 0:
                failed.append(member)
                print("=== %s does not compile on its own:\n%s" % (member, said.rstrip()))
    print("check-standalone: %d files checked in %.0f s (%d precompiled headers of their own), %d do not compile "
          "on their own" % (len(todo), time.monotonic() - began, len(built), len(failed)))
    for member in failed:
        print("    " + member)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
