"""The game in a real terminal on a starved processor: it and a processor hog share one core, so that a frame of
the shipped scene takes longer than the stuck time while the main thread sleeps waiting for the render threads,
which wait for the processor. A repeated Ctrl+C or SIGINT at such a frame is the same request as the first: the
game finishes the frame and ends with its saves. A shutdown that is really stuck still ends (QuitSignals unit
tests).

The test makes that frame rather than hoping for one: the frame waits at its start, ready to run, until the hog
has taken the core; let go, it goes on, starved, until its main thread sleeps waiting for the render threads. Then
the signals come, each once the one before was taken (a signal sent while another waits is the same one), and the
frame must still be going (the game alive, nothing received, no new frame) when the guard's stuck time has passed
since the last of them. The terminal is told at once, from the signal, that the request came and that the game ends
when the frame in progress ends."""
import json
import os
import shlex
import shutil
import signal
import time
import unittest

from harness import PATIENCE, GameRun, closing_line, index_in_order
from test_quit_in_a_terminal import NOTICE, REPEAT_NOTICE, SHUTDOWN, Terminal, ended, received, wait_until

# The guard's stuck time (ten seconds): the starved frame must still be going this long after the last signal.
STUCK_TIME = 10
# And a margin: starved this long after the last signal, a game taken for stuck would have been ended without its
# saves.
STARVED_AFTER_THE_SIGNALS = 20
# A sliver of the core for each of the game's threads: a frame of the shipped scene needs more processor time from
# each render thread than that gives in twice the stuck time, and yet the guard looks at the game every few steps.
# Four hogs left the render threads enough, on some machines, to end the frame within the stuck time after five
# signals; with sixteen each thread gets about a thousandth of the core.
HOGS = 16
# Says when each frame of the shipped scene begins, and holds the frame that begins once the file "hold" is there,
# ready to run (a loop, not a sleep: it waits for a processor as a starved frame does), until "release" is there.
FRAME_PROBE = """
local ProbedUpdate = Greeter.onUpdate
local probeHeld = false
local function ProbeFileThere(name)
    local file = io.open(name)
    if file then
        file:close()
    end
    return file ~= nil
end
function Greeter:onUpdate()
    Logging.Log("Probe: frame " .. (self.frames + 1) .. " begins")
    if not probeHeld and ProbeFileThere("hold") then
        probeHeld = true
        Logging.Log("Probe: holding the frame")
        while not ProbeFileThere("release") do
        end
    end
    ProbedUpdate(self)
end
"""


def main_thread(pid, what):
    """A field of the game's main thread: its state ("R" ready or running, "S" asleep), or the processor time it
    has run, in seconds."""
    if what == "state":
        with open("/proc/%d/task/%d/stat" % (pid, pid)) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
        return int(f.read().split()[0]) / 1e9


def starved(pid):
    """Whether the game's main thread, ready to run all along in its hold, ran less than a twentieth of half a
    second."""
    before = main_thread(pid, "ran")
    time.sleep(0.5)
    return main_thread(pid, "ran") - before < 0.025


def asleep(pid):
    """Whether the game's main thread slept through half a second: in a frame, it waits for the render threads."""
    for sample in range(6):
        if sample:
            time.sleep(0.1)
        if main_thread(pid, "state") != "S":
            return False
    return True


def sigint_pending(pid):
    """Whether a SIGINT sent to the game still waits to be taken: another one sent meanwhile would be the same."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("ShdPnd:"):
                return int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)) != 0
    return False


def idlest_core():
    """The processor, of those this process may use, that was idle longest over half a second."""
    def idle_times():
        with open("/proc/stat") as f:
            return {int(fields[0][3:]): int(fields[4]) for fields in (line.split() for line in f)
                    if fields[0].startswith("cpu") and fields[0][3:].isdigit()}
    before = idle_times()
    time.sleep(0.5)
    after = idle_times()
    return max(os.sched_getaffinity(0), key=lambda core: after.get(core, 0) - before.get(core, 0))


@unittest.skipUnless(shutil.which("stress-ng") and shutil.which("tmux"), "needs stress-ng and tmux")
class TheGameOnAStarvedProcessorEndsWithItsSaves(unittest.TestCase):
    def test_repeated_ctrl_c_or_sigint_at_a_starved_frame_end_the_game_with_its_saves(self):
        # The idlest core of those this test may use: the game and the hog share it, and leave the others be.
        core = str(idlest_core())

        # Each signal once the one before was taken: the starved game may take a while, and a signal sent before
        # would be the same one, not a repeat.
        def ctrl_c_twice(terminal, pid):
            terminal.ctrl_c()
            time.sleep(0.05)
            self.assertTrue(wait_until(lambda: not sigint_pending(pid)), "the first Ctrl+C was never taken")
            terminal.ctrl_c()

        def sigint_five_times(terminal, pid):
            for n in range(5):
                if n:
                    time.sleep(1)
                    self.assertTrue(wait_until(lambda: not sigint_pending(pid)), "a SIGINT was never taken")
                os.kill(pid, signal.SIGINT)

        for what, signals in (("Ctrl+C twice, 50 ms apart at least", ctrl_c_twice),
                              ("SIGINT five times, 1 s apart at least", sigint_five_times)):
            with self.subTest(what):
                game = GameRun()
                self.addCleanup(game.__exit__)
                game.append_to_script("Greeter.lua", FRAME_PROBE)
                # llvmpipe gives a program as many render threads as processors it may use: pinned to one it
                # renders on the main thread. Two, which the main thread waits for, as on a larger machine.
                game.env["LP_NUM_THREADS"] = "2"
                terminal = Terminal(self, game)
                # The hog is the shell's background job, of the game's session: the scheduler shares a processor
                # fairly between sessions first, then between their threads by weight. The game's, at nice 19, get
                # a sliver of the core, and a frame takes longer than the stuck time. The hog waits for the word.
                os.mkfifo(game.work_path("hog.fifo"))
                terminal.type_line("(read go < hog.fifo; exec taskset -c %s stress-ng --cpu %d --timeout %d --quiet) & "
                                   "echo $! > hog.pid.part && mv hog.pid.part hog.pid; taskset -c %s nice -n 19 %s"
                                   % (core, HOGS, PATIENCE, core, shlex.quote(game.exe)))
                pid = terminal.started(game.exe)
                self.assertIsNotNone(pid, "the game did not start in the terminal")
                self.addCleanup(lambda: ended(pid) or os.kill(pid, signal.SIGKILL))
                with open(game.work_path("hog.pid")) as f:
                    hog = int(f.read())

                def stop_the_hog():
                    # The hog and its workers (or the shell still waiting to start it): the job's process group.
                    try:
                        os.killpg(hog, signal.SIGKILL)
                    except ProcessLookupError:
                        pass

                self.addCleanup(stop_the_hog)

                def log():
                    try:
                        return game.log_lines()
                    except FileNotFoundError:
                        return []

                def frames():
                    return sum(line.startswith("[Message]: Probe: frame ") for line in log())

                def frame_over():
                    return ended(pid) or frames() > held or received("SIGINT") in log()

                # Past the first frames, which set up what the later ones reuse, the next frame is held at its
                # start while the hog takes the core and the signals come.
                self.assertTrue(wait_until(lambda: frames() >= 3, pid), log())
                with open(game.work_path("hold"), "w"):
                    pass
                self.assertTrue(wait_until(lambda: "[Message]: Probe: holding the frame" in log(), pid), log())
                held = frames()
                try:
                    with open(game.work_path("hog.fifo"), "w") as fifo:
                        fifo.write("go\n")
                    self.assertTrue(wait_until(lambda: starved(pid)), "the hog never took the processor")
                    # Let go, the frame goes on, starved, until its main thread sleeps waiting for the render threads,
                    # which wait for the processor: there the signals come.
                    with open(game.work_path("release"), "w"):
                        pass
                    self.assertTrue(wait_until(lambda: frame_over() or asleep(pid)), log())
                    self.assertFalse(frame_over(), "the held frame was over before the signals\n" + "\n".join(log()))
                    signals(terminal, pid)
                    signalled = time.monotonic()
                    # Said at once, while the frame the signals landed in goes on: the frame's end logs the request.
                    self.assertTrue(wait_until(lambda: NOTICE in terminal.screen(), pid), terminal.screen())
                    self.assertNotIn(received("SIGINT"), log())
                    # The frame the signals came in is starved past the stuck time: the game still in it, alive,
                    # with nothing received.
                    wait_until(frame_over, clock=signalled + STUCK_TIME + 0.5 - time.monotonic())
                    self.assertFalse(ended(pid), "the game was ended as stuck, without its saves\n" + "\n".join(log()))
                    self.assertFalse(frame_over(), "the frame was over within the stuck time: it was not starved\n" +
                                     "\n".join(log()))
                    # Starved on; a program taken for stuck ends within this.
                    wait_until(lambda: ended(pid), clock=signalled + STARVED_AFTER_THE_SIGNALS - time.monotonic())
                finally:
                    stop_the_hog()
                self.assertTrue(wait_until(lambda: ended(pid), pid), log())
                lines = log()
                self.assertIsNotNone(index_in_order(lines, [received("SIGINT"), SHUTDOWN]), "\n".join(lines))
                # Once for the request, once for its first repeat, however many came.
                screen = terminal.screen()
                self.assertEqual((screen.count(NOTICE), screen.count(REPEAT_NOTICE)), (1, 1), screen)
                self.assertTrue(closing_line(lines).startswith("[Message]: TimeSinceStartup: "), closing_line(lines))
                # The player's script counts the visit in the local save document, which only the shutdown writes.
                self.assertEqual(json.loads(game.read_user_file("local", "save.json")).get("visits"), 1)


if __name__ == "__main__":
    unittest.main()
