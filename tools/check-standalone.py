#!/usr/bin/env python3
"""Every source file of a unity build compiles on its own, as a build file by file compiles it.

A unity build compiles several .cpp files as one, and each file there sees what the files before it in its
batch included and declared: a file that forgets an include, or uses a batch-mate's file-local alias, compiles
there and fails a build file by file (`-DCMAKE_UNITY_BUILD=OFF`, or an editor's per-file compile). This reads the
compile commands of a configured unity build folder whose batches have been compiled, and checks each file of
each batch alone, with its batch's own command (its flags and its target's precompiled header) and
-fsyntax-only: a file is parsed and its templates instantiated as in its build, without the object code, for a
fraction of a compile. The first file of a batch, and a file kept out of the batches, was compiled alone by the
build itself and is not checked again.

    python3 tools/check-standalone.py BUILD_DIR [JOBS]

Prints each file that does not compile alone with the compiler's words, and exits 1 if there is one.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import time

# What a compile command's launcher may be: a syntax check leaves no object for a cache to keep.
LAUNCHERS = {"ccache", "sccache", "env"}


def batch_members(unity_source):
    """The files a unity batch's generated source includes, in order."""
    with open(unity_source) as f:
        return [line.split('"')[1] for line in f if line.startswith('#include "')]


def alone(arguments, unity_source, member):
    """The batch's compile command for one member on its own, syntax only."""
    while arguments and (os.path.basename(arguments[0]) in LAUNCHERS or "=" in arguments[0]):
        arguments = arguments[1:]
    out = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument == "-o":
            skip = True
            continue
        out.append(member if argument == unity_source else argument)
    return out + ["-fsyntax-only"]


def checks(build_dir):
    """(member, command) of every file to check: each member but the first of every batch that was compiled."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        source = entry["file"]
        if os.path.basename(os.path.dirname(source)) != "Unity":
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = entry.get("output") or arguments[arguments.index("-o") + 1]
        # A batch of a target this build did not compile has no object, and perhaps no precompiled header.
        if not os.path.exists(os.path.join(entry["directory"], output)):
            continue
        for member in batch_members(source)[1:]:
            found.append((member, entry["directory"], alone(arguments, source, member)))
    return found


def main():
    build_dir = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else len(os.sched_getaffinity(0))
    todo = checks(build_dir)
    if not todo:
        print("check-standalone: %s holds no compiled unity batch" % build_dir, file=sys.stderr)
        return 1
    began = time.monotonic()

    def run(check):
        member, directory, command = check
        done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return member, done.returncode, done.stdout + done.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for member, code, said in pool.map(run, todo):
            if code != 0:
                failed.append(member)
                print("=== %s does not compile on its own:\n%s" % (member, said.rstrip()))
    print("check-standalone: %d files checked in %.0f s, %d do not compile on their own"
          % (len(todo), time.monotonic() - began, len(failed)))
    for member in failed:
        print("    " + member)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
