"""The game tests' harness, on stand-in programs: a wait gives up on a program that has nothing to run near the
fixed limit the waits once had, never on one that is waiting for a processor, however long; and every program a
test starts has the quit signals at their defaults, whatever the test runner was started with; and the X servers the
tests use keep a connection being made when their last client leaves.

python3 HarnessTests.py SOURCE_DIR
"""
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(sys.argv[1], "tests", "game"))
import harness  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.support import connect as xconnect  # noqa: E402

SPIN = [sys.executable, "-c", "while True: pass"]


def on_one_core():
    """A preexec_fn: the started program on the first core this test may use."""
    core = min(os.sched_getaffinity(0))
    return lambda: os.sched_setaffinity(0, {core})


class HarnessTestsLocal:
    @staticmethod
    def seconds_until_over(limit, at_most):
        """The seconds on the clock from the limit's making until it is over, or None when it is not within
        at_most."""
        while time.monotonic() - limit.began < at_most:
            if limit.over():
                return time.monotonic() - limit.began
            time.sleep(0.05)
        return None


class AWaitGivesUpOnlyOnAProgramWithNothingToRun(unittest.TestCase):
    BLOCKED = 2.0

    def started(self, command, **options):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        return process

    def test_each_kind_of_program(self):
        # (what the program does, its command and start, whether a wait gives up on it within the limit and two
        # looks more, whether it runs beside a hog on its core)
        cases = [
            ("blocked in a read", (["sleep", "600"], {}), True, False),
            ("blocked, waiting for its child", (["sh", "-c", "sleep 600 & wait"], {}), True, False),
            ("held stopped by the test", (["sleep", "600"], {}), False, False),
            ("working", (SPIN, {}), False, False),
            # Beside the hog on its core, put under the idle policy once it spins (its start reads files, and may
            # wait for them): runnable, and hardly ever running.
            ("waiting for a processor", (SPIN, {"preexec_fn": on_one_core()}), False, True),
        ]
        for what, (command, options), gives_up, beside_a_hog in cases:
            with self.subTest(what):
                hog = self.started(SPIN, preexec_fn=on_one_core()) if beside_a_hog else None
                process = self.started(command, **options)
                if what == "held stopped by the test":
                    os.kill(process.pid, signal.SIGSTOP)
                if what == "waiting for a processor":
                    spinning = harness.Patience(clock=60)
                    while (harness.processor_seconds(process.pid) or 0) < 0.05 and not spinning.over():
                        time.sleep(0.01)
                    os.sched_setscheduler(process.pid, os.SCHED_IDLE, os.sched_param(0))
                limit = harness.Patience(process.pid, seconds=600, blocked=self.BLOCKED)
                after = HarnessTestsLocal.seconds_until_over(limit, self.BLOCKED + 2 * limit.LOOK_EVERY)
                if gives_up:
                    self.assertIsNotNone(after, "the wait did not give up: %s" % limit)
                    self.assertGreaterEqual(after, self.BLOCKED)
                else:
                    self.assertIsNone(after, "the wait gave up: %s" % limit)
                process.kill()
                if hog is not None:
                    self.assertIsNone(hog.poll())
                    hog.kill()

    def test_a_working_program_runs_out_of_its_processor_time(self):
        process = self.started(SPIN)
        # The clock's cap far off: on a busy machine the second of processor time takes many on the clock.
        limit = harness.Patience(process.pid, seconds=1.0, clock=600, blocked=600)
        self.assertIsNotNone(HarnessTestsLocal.seconds_until_over(limit, 600))
        self.assertGreaterEqual(limit.used, 1.0)


class ALookAtTheThreadsFindsNothingToRun(unittest.TestCase):
    def test_on_recorded_readings(self):
        """Readings of the game's threads a second apart (GameThreads.json, read from /proc by the harness's own
        schedule() beside `stress-ng --cpu 16` on the same two cores): blocked in a script's io.read, its helper
        threads still wake hundreds of times a second and wait for a processor at each wake, together for up to
        two fifths of the time, and nearly every look finds it with nothing to run (one caught runnable at two looks
        in a row only delays the wait's end); working through a slow frame, no look does."""
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "GameThreads.json")) as f:
            recorded = json.load(f)
        for what, recording in recorded.items():
            readings = [(reading["t"], {tuple(key.split("/")): tuple(value)
                                        for key, value in reading["threads"].items()})
                        for reading in recording["readings"]]
            found = [harness.nothing_to_run(before, after, now - then)
                     for (then, before), (now, after) in zip(readings, readings[1:])]
            with self.subTest(what, found=found):
                if recording["nothing_to_run"]:
                    self.assertGreaterEqual(found.count(True), 0.8 * len(found))
                else:
                    self.assertNotIn(True, found)

    def test_what_keeps_a_program_from_having_nothing_to_run(self):
        # (what the threads did in the second since the last look, as (state, ran, waited) at the last look and at
        # this one, in ms; whether the look finds nothing to run)
        cases = [
            ("asleep", {"main": ("S", 0, 0, "S", 0, 0), "mixer": ("S", 1, 2, "S", 4, 40)}, True),
            ("running", {"main": ("S", 0, 0, "R", 200, 10), "mixer": ("S", 1, 2, "S", 4, 40)}, False),
            ("a new thread that runs", {"worker": (None, None, None, "S", 150, 0)}, False),
            ("waiting for a processor since before the last look", {"main": ("R", 500, 900, "R", 500, 900)}, False),
            ("a helper woken at the look, which ran since the last", {"main": ("S", 0, 0, "S", 0, 0),
                                                                       "mixer": ("S", 1, 2, "R", 4, 40)}, True),
            ("waiting for a processor the most of the time", {"main": ("S", 500, 900, "S", 510, 1700)}, False),
            ("starved to a slice a second, its wait counted late", {"main": ("R", 500, 900, "R", 503, 1300)}, False),
            ("work passed between threads, each waiting for a processor", {
                "main": ("S", 0, 0, "S", 5, 300), "llvmpipe-0": ("S", 0, 0, "S", 5, 250),
                "llvmpipe-1": ("S", 0, 0, "R", 5, 250)},
             False),
            ("stopped by someone else", {"main": ("S", 0, 0, "T", 0, 0)}, False),
        ]
        ms = 1000000
        for what, threads, expected in cases:
            with self.subTest(what):
                before = {name: (state, ran * ms, waited * ms) for name, (state, ran, waited, _, _, _)
                          in threads.items() if state is not None}
                after = {name: (state, ran * ms, waited * ms) for name, (_, _, _, state, ran, waited)
                         in threads.items()}
                self.assertEqual(harness.nothing_to_run(before, after, 1.0), expected)


class ProgramsStartWithTheQuitSignalsAtTheirDefaults(unittest.TestCase):
    def test_whatever_the_runner_ignores_or_blocks(self):
        numbers = harness.QUIT_SIGNALS
        before = {number: signal.signal(number, signal.SIG_IGN) for number in numbers}
        blocked = signal.pthread_sigmask(signal.SIG_BLOCK, numbers)
        try:
            with tempfile.TemporaryDirectory() as content, \
                    harness.GameRun(content=content, with_display=False, exe="/bin/sleep") as run:
                run.start(["600"])
                with open("/proc/%d/status" % run.process.pid) as f:
                    status = dict(line.rstrip("\n").split(":\t", 1) for line in f)
                run.process.kill()
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, blocked)
            for number, handler in before.items():
                signal.signal(number, handler)
        for field in ("SigIgn", "SigBlk"):
            mask = int(status[field], 16)
            self.assertEqual([number.name for number in numbers if mask & (1 << (number - 1))], [], field)


class AConnectionBeingMadeOutlastsTheServersLastClient(unittest.TestCase):
    """An X server that resets when its last client leaves closes every connection still in its set-up then: a game
    test whose first connection to the shared server was being made as another test's last one closed failed on
    "Connection reset by peer". The servers the tests use (xvfb-run's, started by `make test` and by CI, and each
    PrivateDisplay) are started with -noreset."""

    @staticmethod
    def server_sockets(pid):
        found = set()
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                found.add(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
            except OSError:
                continue
        return found

    def assert_kept(self, name):
        """Opens a connection and, with it, the socket of a second one; closes the first once the server has taken
        the second in (a round trip after its connect), waits until the server has closed the first's end, and then
        sets the second up."""
        dname, protocol, host, number, _ = xconnect.get_display(name)
        if host and host != "unix":
            self.skipTest("%s is reached over the network" % name)
        last = xdisplay.Display(name)
        # The file first, as python-xlib (and so the tests) reach the server; else its abstract name.
        path = "/tmp/.X11-unix/X%d" % number
        making = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(making.close)
        making.connect(path if os.path.exists(path) else "\0" + path)
        server = struct.unpack("3i", making.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0]
        last.sync()
        try:
            before = self.server_sockets(server)
        except OSError as error:
            last.close()
            self.skipTest("the server's open files cannot be read: %s" % error)
        last.close()
        limit = harness.Patience(clock=60)
        while before <= self.server_sockets(server) and not limit.over():
            time.sleep(0.01)
        auth_name, auth_data = xconnect.get_auth(making, dname, protocol, host, number)
        auth_name = auth_name.encode() if isinstance(auth_name, str) else auth_name
        pad = lambda data: data + b"\0" * (-len(data) % 4)  # noqa: E731
        try:
            making.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, len(auth_name), len(auth_data))
                           + pad(auth_name) + pad(auth_data))
            answer = making.recv(8)
        except OSError as error:
            answer = repr(error)
        self.assertTrue(answer[:1] == b"\1", "the X server of %s closed a connection in its set-up when its last client "
                        "left (%r): it resets then; start it with -noreset" % (name, answer))

    def test_on_the_shared_server_and_on_a_private_one(self):
        with self.subTest("the shared server"):
            if not os.environ.get("DISPLAY"):
                self.skipTest("no display")
            self.assert_kept(os.environ["DISPLAY"])
        with self.subTest("a private server"), harness.PrivateDisplay() as display:
            self.assert_kept(display.name)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
