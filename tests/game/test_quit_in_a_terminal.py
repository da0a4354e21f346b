"""The game in a real terminal (a tmux pane running an interactive shell, typed into as a user types), ended
as a terminal ends it: Ctrl+C with its output piped into tee, Ctrl+C twice or `kill` twice at a slow frame,
the terminal closed, which sends SIGHUP twice (the kernel's and the shell's), and Ctrl+C or `kill` at a frame
blocked reading the terminal. Each way ends with both save documents written and the log whole, and the shell
sees the signal that ended it. The frames are slow on purpose (a script spends three seconds of processor time
in each), so that every signal of a pair comes before a frame reads the first."""
import itertools
import json
import os
import shlex
import shutil
import signal
import subprocess
import time
import unittest

from harness import PATIENCE, GameRun, Patience, closing_line, index_in_order, run_program
from test_scripts import content_fixture, script_entity

# Values only the shutdown writes to the save documents.
KEEPER_START = """---@class Keeper : Script
Keeper = {frame = 0}
function Keeper:onStart()
    Save.SetInt("gold", 7, false)
    Save.SetString("name", "Ada", true)
    Logging.Log("Keeper: progress made")
end
"""
# Each frame says that it begins, then takes its time.
KEEPER = KEEPER_START + """function Keeper:onUpdate()
    Keeper.frame = Keeper.frame + 1
    Logging.Log("Keeper: frame " .. Keeper.frame .. " begins")
    local began = os.clock()
    while os.clock() - began < 3 do end
end
"""
# Reads the terminal in its third frame: a library call that blocks, which the time limit cannot stop.
READER = KEEPER_START + """function Keeper:onUpdate()
    Keeper.frame = Keeper.frame + 1
    if Keeper.frame == 3 then
        Logging.Log("Keeper: reads the terminal")
        io.read()
    end
end
"""
SHUTDOWN = "[Message]:  - - - - - SHUTDOWN - - - - - "
# What the signal's handler writes to the terminal at once, and at the first repeat.
NOTICE = "SIGINT received: the game ends when the frame in progress ends, and writes its saves first"
REPEAT_NOTICE = "SIGINT received again: the same request; the game still ends with its saves"
TERMINALS = itertools.count()


def received(name):
    return "[Message]: %s received: the program ends as when its window is closed" % name


def wait_until(condition, pid=None, timeout=PATIENCE, clock=None):
    """Looks at the condition twenty times a second until it holds (True) or the patience runs out (then one last
    look): `timeout` seconds of the processor time of process `pid` and the programs it started, see PATIENCE;
    with no pid, the clock alone (`clock` seconds, or the cap)."""
    limit = Patience(pid, timeout, clock)
    while not limit.over():
        if condition():
            return True
        time.sleep(0.05)
    return bool(condition())


def ended(pid):
    """Whether the process is gone (or a zombie nobody has collected yet: it is not this test's child)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):
        return True


class Terminal:
    """An interactive bash in a tmux pane of a server of its own, started in the game's working folder with
    its environment."""

    def __init__(self, test, game):
        self.tmux = ["tmux", "-L", "marrowfen-terminal-%d-%d" % (os.getpid(), next(TERMINALS)), "-f", "/dev/null"]
        test.addCleanup(subprocess.run, self.tmux + ["kill-server"], stderr=subprocess.DEVNULL, timeout=60)
        env = dict(game.env, HISTFILE="/dev/null", PS1="$ ")
        # The server starts the shell, and the shell the game, with the signals it was started with.
        run_program(self.tmux + ["new-session", "-d", "-s", "term", "-x", "160", "-y", "50", "-c", game.work,
                                 "exec bash --norc --noprofile -i"], env=env, check=True, timeout=60)
        self.shell = int(self._tmux("display-message", "-p", "-t", "term", "#{pane_pid}"))

    def _tmux(self, *arguments):
        return subprocess.run(self.tmux + list(arguments), capture_output=True, text=True, check=True,
                              timeout=60).stdout.strip()

    def type_line(self, line):
        self._tmux("send-keys", "-t", "term", "-l", line)
        self._tmux("send-keys", "-t", "term", "Enter")

    def ctrl_c(self):
        self._tmux("send-keys", "-t", "term", "C-c")

    def close(self):
        self._tmux("kill-session", "-t", "term")

    def screen(self):
        """What the pane shows, its history included, wrapped lines joined."""
        return self._tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "term")

    def settled_screen(self):
        """What the pane shows once the shell has answered a line typed now: all that was written to the terminal
        before is on it."""
        answer = "answered %d" % next(TERMINALS)
        self.type_line("echo '%s'" % answer.replace(" ", "' '"))
        wait_until(lambda: answer in self.screen(), self.shell)
        return self.screen()

    def started(self, exe):
        """The pid of the shell's child running the executable, once there is one; None after the wait."""
        found = []

        def look():
            try:
                with open("/proc/%d/task/%d/children" % (self.shell, self.shell)) as f:
                    children = [int(pid) for pid in f.read().split()]
            except FileNotFoundError:
                return False
            for pid in children:
                try:
                    if os.path.realpath("/proc/%d/exe" % pid) == os.path.realpath(exe):
                        found.append(pid)
                        return True
                except OSError:
                    continue
            return False

        return found[0] if wait_until(look, self.shell) else None


class TheGameInATerminalEndsWithItsSaves(unittest.TestCase):
    def start_in_a_terminal(self, pipe_into_tee=False, script=KEEPER):
        root, content = content_fixture([("Keeper", script)], [script_entity("Keeper", "keeper.json", None)])
        self.addCleanup(shutil.rmtree, root, True)
        game = GameRun(content=content)
        self.addCleanup(game.__exit__)
        terminal = Terminal(self, game)
        command = shlex.quote(game.exe) + (" 2>&1 | tee run.txt" if pipe_into_tee else "")
        terminal.type_line(command)
        pid = terminal.started(game.exe)
        self.assertIsNotNone(pid, "the game did not start in the terminal")
        self.addCleanup(lambda: ended(pid) or os.kill(pid, signal.SIGKILL))
        return game, terminal, pid

    def log(self, game):
        try:
            return game.log_lines()
        except FileNotFoundError:
            return []

    def wait_for_a_slow_frame(self, game, pid):
        """Waits for a frame after the one that made progress to begin: it takes three seconds from now."""
        self.assertTrue(wait_until(lambda: "[Message]: Keeper: progress made" in self.log(game), pid), self.log(game))
        mark = len(self.log(game))
        self.assertTrue(wait_until(lambda: any(line.startswith("[Message]: Keeper: frame ")
                                               for line in self.log(game)[mark:]), pid), self.log(game))

    def assert_ended_with_saves(self, game, name):
        log = self.log(game)
        self.assertIsNotNone(index_in_order(log, [received(name), SHUTDOWN]), "\n".join(log))
        self.assertTrue(closing_line(log).startswith("[Message]: TimeSinceStartup: "), closing_line(log))
        self.assertEqual(json.loads(game.read_user_file("local", "save.json"))["gold"], 7)
        self.assertEqual(json.loads(game.read_user_file("roaming", "save.json")), {"name": "Ada"})

    def status_in_the_shell(self, game, terminal, expression):
        """What the shell says of the job that just ended (`$?`, `${PIPESTATUS[*]}`), typed at its prompt."""
        path = game.work_path("status.txt")
        terminal.type_line('echo "%s" > status.txt.part && mv status.txt.part status.txt' % expression)
        self.assertTrue(wait_until(lambda: os.path.exists(path), terminal.shell), "the shell did not answer")
        with open(path) as f:
            return f.read().strip()

    def test_ctrl_c_with_the_output_piped_into_tee_ends_the_game_with_its_saves(self):
        """Ctrl+C ends tee too, and the game's next line goes to a pipe nobody reads: the write fails, the game
        goes on to its shutdown and ends by SIGINT. The handler's line, which the pipe would lose, reaches the
        terminal all the same, once."""
        game, terminal, pid = self.start_in_a_terminal(pipe_into_tee=True)
        self.wait_for_a_slow_frame(game, pid)
        terminal.ctrl_c()
        self.assertTrue(wait_until(lambda: ended(pid), pid), self.log(game))
        self.assertEqual(self.status_in_the_shell(game, terminal, "${PIPESTATUS[*]}"), "130 130")
        screen = terminal.settled_screen()
        self.assertEqual(screen.count(NOTICE), 1, screen)
        self.assert_ended_with_saves(game, "SIGINT")
        with open(game.work_path("run.txt"), encoding="utf-8", errors="replace") as f:
            self.assertIn("[Message]: Keeper: progress made", f.read().splitlines())

    def test_ctrl_c_kill_or_a_closed_terminal_end_the_game_with_its_saves_however_often_they_signal(self):
        """A repeat that comes before the shutdown has written the saves is the same request."""
        def ctrl_c(terminal, pid):
            terminal.ctrl_c()

        def ctrl_c_twice(gap):
            return lambda terminal, pid: (terminal.ctrl_c(), time.sleep(gap), terminal.ctrl_c())

        def kill_twice(sig, gap):
            return lambda terminal, pid: (os.kill(pid, sig), time.sleep(gap), os.kill(pid, sig))

        # What ends it, the signal it was, and the status its shell then gives (none once the terminal is gone).
        cases = [
            ("Ctrl+C", ctrl_c, "SIGINT", "130"),
            ("Ctrl+C twice 50 ms apart", ctrl_c_twice(0.05), "SIGINT", "130"),
            ("Ctrl+C twice 1 s apart", ctrl_c_twice(1.0), "SIGINT", "130"),
            ("SIGTERM twice 1 ms apart", kill_twice(signal.SIGTERM, 0.001), "SIGTERM", "143"),
            ("the terminal closed", lambda terminal, pid: terminal.close(), "SIGHUP", None),
        ]
        for what, end, name, status in cases:
            with self.subTest(what):
                game, terminal, pid = self.start_in_a_terminal()
                self.wait_for_a_slow_frame(game, pid)
                end(terminal, pid)
                self.assertTrue(wait_until(lambda: ended(pid), pid), self.log(game))
                if status is not None:
                    self.assertEqual(self.status_in_the_shell(game, terminal, "$?"), status)
                self.assert_ended_with_saves(game, name)

    def test_a_frame_blocked_in_a_library_call_ends_by_the_signal_with_its_saves(self):
        """A script blocked reading the terminal never lets the frame end: once the time limit's watch has said so,
        it takes the request, writes the saves and ends the game, and the shell sees the signal that ended it, as at
        any other ending, so that a loop over runs stops at Ctrl+C."""
        for what, end, status in (("Ctrl+C", lambda terminal, pid: terminal.ctrl_c(), "130"),
                                  ("kill", lambda terminal, pid: os.kill(pid, signal.SIGTERM), "143")):
            with self.subTest(what):
                game, terminal, pid = self.start_in_a_terminal(script=READER)
                self.assertTrue(wait_until(lambda: "[Message]: Keeper: reads the terminal" in self.log(game), pid),
                                self.log(game))
                end(terminal, pid)
                self.assertTrue(wait_until(lambda: ended(pid), pid), self.log(game))
                self.assertEqual(self.status_in_the_shell(game, terminal, "$?"), status, self.log(game))
                log = self.log(game)
                self.assertTrue(any(line.startswith("[Error]: Keeper.onUpdate has run for ") and
                                    "blocked in a library call" in line for line in log), log)
                self.assertIn("[Error]: The game was closed while Keeper.onUpdate could not be stopped; the save "
                              "documents are written and the process ends now", log)
                self.assertEqual(json.loads(game.read_user_file("local", "save.json"))["gold"], 7)
                self.assertEqual(json.loads(game.read_user_file("roaming", "save.json")), {"name": "Ada"})


if __name__ == "__main__":
    unittest.main()
