"""The game in a real terminal on a starved processor: it and a processor hog share one core, so that a frame of
the shipped scene takes longer than the stuck time while the main thread sleeps waiting for the render threads,
which wait for the processor. A repeated Ctrl+C or SIGINT at such a frame is the same request as the first: the
game finishes the frame and ends with its saves. The terminal is told at once, from the signal, that the request
came and that the game ends when the frame in progress ends. A shutdown that is really stuck still ends
(QuitSignals unit tests)."""
import json
import os
import shlex
import shutil
import signal
import time
import unittest

from harness import PATIENCE, GameRun, closing_line, index_in_order
from test_quit_in_a_terminal import SHUTDOWN, Terminal, ended, received, wait_until

# The guard's stuck time (ten seconds) and a margin: starved this long after the last signal, a game taken for
# stuck would have been ended without its saves.
STARVED_AFTER_THE_SIGNALS = 20
# What the signal's handler writes to the terminal at once, and at the first repeat.
NOTICE = "SIGINT received: the game ends when the frame in progress ends, and writes its saves first"
REPEAT_NOTICE = "SIGINT received again: the same request; the game still ends with its saves"
HOGS = 32
# Says when each frame of the shipped scene begins.
FRAME_PROBE = """
local ProbedUpdate = Greeter.onUpdate
function Greeter:onUpdate()
    Logging.Log("Probe: frame " .. (self.frames + 1) .. " begins")
    ProbedUpdate(self)
end
"""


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

        def ctrl_c_twice(terminal, pid):
            terminal.ctrl_c()
            time.sleep(0.05)
            terminal.ctrl_c()

        def sigint_five_times(terminal, pid):
            for n in range(5):
                if n:
                    time.sleep(1)
                os.kill(pid, signal.SIGINT)

        for what, signals in (("Ctrl+C twice 50 ms apart", ctrl_c_twice), ("SIGINT five times 1 s apart",
                                                                              sigint_five_times)):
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

                # Past the first frames, which set up what the later ones reuse; the hog starts as a frame begins,
                # which then takes its time.
                self.assertTrue(wait_until(lambda: frames() >= 3), log())
                began = frames()
                self.assertTrue(wait_until(lambda: frames() > began), log())
                try:
                    with open(game.work_path("hog.fifo"), "w") as fifo:
                        fifo.write("go\n")
                    signals(terminal, pid)
                    # Said at once, while the frame the signals landed in goes on: the frame's end logs the request.
                    self.assertTrue(wait_until(lambda: NOTICE in terminal.screen()), terminal.screen())
                    self.assertNotIn(received("SIGINT"), log())
                    # Starved on; a program taken for stuck ends within this.
                    wait_until(lambda: ended(pid), STARVED_AFTER_THE_SIGNALS)
                finally:
                    stop_the_hog()
                self.assertTrue(wait_until(lambda: ended(pid)), log())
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
