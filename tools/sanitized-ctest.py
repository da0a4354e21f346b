#!/usr/bin/env python3
"""Runs ctest once in the current (sanitized) build folder, with the arguments given, and runs again
only the tests that failed by LeakSanitizer's exit-time crash: its leak check can crash ("Tracer
caught signal 11") when a GL driver thread ends during it, after every test of the program passed.
Any other failure fails at once and is never run again, so that a rerun hides no fault: a test that
ran out of time, ended by a signal, or has a failed test in its output (with the crash or without).
A test run again must pass then.

    python3 tools/sanitized-ctest.py CTEST_ARGUMENTS...
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

CRASH = "Tracer caught signal"
FAILED_TEST = "[  FAILED  ]"
# ctest keeps this much of a failed test's output, its start and its end (where the crash and the
# test program's summary are).
OUTPUT_KEPT = ["--test-output-size-failed", "1000000", "--test-output-truncation", "middle"]


def run_ctest(arguments, junit):
    """ctest's exit status and, for each failed test, why ctest says it failed ("Failed",
    "Timeout", "SEGFAULT", ...); its output goes on to this program's as it comes."""
    process = subprocess.Popen(["ctest", *arguments, *OUTPUT_KEPT, "--output-junit", junit], stdout=subprocess.PIPE,
                               text=True, errors="replace")
    reasons = {}
    in_list = False
    for line in process.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
        if line.startswith("The following tests FAILED:"):
            in_list = True
            continue
        listed = re.match(r"^\s+\d+ - (.+) \(([^()]+)\)$", line.rstrip("\n")) if in_list else None
        if listed:
            reasons[listed.group(1)] = listed.group(2)
        else:
            in_list = False
    return process.wait(), reasons


def outputs(junit):
    """Each test's output, as ctest kept it."""
    try:
        cases = ElementTree.parse(junit).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError):
        return {}
    return {case.get("name"): case.findtext("system-out") or "" for case in cases}


def only_the_exit_time_crash(reason, output):
    return reason == "Failed" and CRASH in output and FAILED_TEST not in output


def main(arguments):
    with tempfile.TemporaryDirectory() as folder:
        junit = os.path.join(folder, "tests.xml")
        status, reasons = run_ctest(arguments, junit)
        if status == 0:
            return 0
        if not reasons:
            print("sanitized-ctest: ctest failed and named no failed test", flush=True)
            return status or 1
        output = outputs(junit)
        others = sorted(name for name, reason in reasons.items()
                        if not only_the_exit_time_crash(reason, output.get(name, "")))
        if others:
            print("sanitized-ctest: not run again, failed: %s" % ", ".join(
                "%s (%s)" % (name, reasons[name]) for name in others), flush=True)
            return status
        again = sorted(reasons)
        print("sanitized-ctest: LeakSanitizer's exit-time crash; run once more: %s" % ", ".join(again), flush=True)
        pattern = "^(%s)$" % "|".join(re.escape(name) for name in again)
        status, _ = run_ctest([*arguments, "-R", pattern], junit)
        return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
