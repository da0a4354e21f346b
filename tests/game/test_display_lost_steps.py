"""The display can go at any moment from the program's first request to it to its end: a logout, a display server
that crashed or was restarted. Each moment ends the game and the editor the same way: one log line that names the
display, the whole shutdown (the game's saves written), status 1; never Xlib's own exit ("X connection to :N
broken", no saves, no log), an abort over an interface font never built, or a crash in the software OpenGL driver
given a window it can no longer ask for. And once the program has seen the loss, no request reaches the display.

The moments are made three ways. The program cuts its own connection at each named step of its start and of its
ending (MARROWFEN_LOSE_DISPLAY_AT), as a dying server cuts it, so that the call after the step meets the loss. A
display server of the test's (a relay to a real one) ends after its k-th reply, for every k through the window
library's start and the window's creation, where the program cannot name a step: inside the library's calls. And a
real X server is killed as the window is made."""
import os
import select
import socket
import struct
import threading
import unittest

from harness import EDITOR_EXE, EXE, GameRun, PrivateDisplay

GONE = "[Warning]: The display %s is gone (its X server ended, or the connection to it broke): %s"
MEANINGS = {
    "game": "the program ends as when its window is closed",
    "editor": ("the editor ends without asking; no file is saved over, and each document with unsaved changes is "
               "written to a recovery copy"),
}
LOGS = {"game": "Log.txt", "editor": "EditorLog.txt"}
PROGRAMS = (("game", EXE), ("editor", EDITOR_EXE))
CUT = 'MARROWFEN_LOSE_DISPLAY_AT: the connection to the display is cut at "%s"'
NO_REQUEST_AFTER = "MARROWFEN_LOSE_DISPLAY_AT: 0 requests made on the display after its loss was seen"
WINDOW_CREATED = "[Message]: Window Created"
BOTH, GAME = ("game", "editor"), ("game",)
# Each step at which the program may meet the display's loss, in the order they come, and which programs pass it.
# The window library's calls of the start; the interface's back ends; the game's loading frame (the window's size
# read, the frame shown), the script refresh and the entry scene; the first frame (the window's size, the
# interface's frame, the events, the frame shown, the pointer's look; the editor's first window size and swap are
# there too).
START = [
    ("window creation", BOTH), ("window position", BOTH), ("context binding", BOTH), ("video mode", BOTH),
    ("pointer position", BOTH), ("cursor", BOTH), ("swap interval", BOTH), ("interface back ends", BOTH),
    ("loading frame", GAME), ("drawable size", BOTH), ("frame swap", BOTH), ("script refresh", GAME),
    ("entry scene", GAME), ("first frame", BOTH), ("interface frame", BOTH), ("events", BOTH), ("cursor mode", BOTH),
]
# The steps of the ending, after the window was closed: the shutdown's start, the interface's end, the window's.
ENDING = [("shutdown", BOTH), ("interface end", BOTH), ("window end", BOTH)]


class EndingDisplay:
    """A display server that ends after its k-th reply: a relay between the program and a real X server that
    closes the program's connection, both ends, once it has passed on the k-th reply (events, which come when
    they will, are not counted), as a server that dies then closes it. The test's own connections are only
    relayed."""

    def __init__(self, upstream, cut_after):
        self.upstream = "/tmp/.X11-unix/X" + upstream.lstrip(":")
        self.cut_after = cut_after
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(400, 4000):
            path = "/tmp/.X11-unix/X%d" % number
            if os.path.exists(path) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            try:
                self.listener.bind(path)
            except OSError:
                continue
            self.path, self.name = path, ":%d" % number
            break
        self.listener.listen(8)
        threading.Thread(target=self._accept, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.listener.close()
        os.unlink(self.path)

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            pid = struct.unpack("3i", client.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0]
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.upstream)
            limit = None if pid == os.getpid() else self.cut_after
            threading.Thread(target=self._relay, args=(client, server, limit), daemon=True).start()

    @staticmethod
    def _relay(client, server, limit):
        pending, setup, replies = b"", False, 0
        try:
            while True:
                ready, _, _ = select.select([client, server], [], [])
                if client in ready:
                    data = client.recv(65536)
                    if not data:
                        return
                    server.sendall(data)
                if server in ready:
                    data = server.recv(65536)
                    if not data:
                        return
                    pending += data
                    while True:
                        # The set-up's answer, then 32-byte messages; a reply or a generic event is longer by its
                        # length field's words.
                        if not setup:
                            if len(pending) < 8:
                                break
                            size = 8 + 4 * struct.unpack("<H", pending[6:8])[0]
                        else:
                            if len(pending) < 32:
                                break
                            longer = pending[0] & 0x7f in (1, 35)
                            size = 32 + (4 * struct.unpack("<I", pending[4:8])[0] if longer else 0)
                        if len(pending) < size:
                            break
                        message, pending = pending[:size], pending[size:]
                        client.sendall(message)
                        if setup and message[0] == 1:
                            replies += 1
                            if limit is not None and replies >= limit:
                                return
                        setup = True
        except OSError:
            return
        finally:
            for end in (client, server):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                end.close()


def forget_saves(run):
    for base in (run.roaming, run.local):
        try:
            os.remove(os.path.join(base, "Ashenmoor", "save.json"))
        except FileNotFoundError:
            pass


class ADisplayLostAtAnyMomentEndsTheProgramsAlike(unittest.TestCase):
    def keep_scene(self, run):
        with open(run.work_path("Content", "Scenes", "MainScene.json"), "rb") as f:
            self.scene = f.read()

    def assert_ended_for_the_lost_display(self, run, program, status, display, what):
        out = run.stdout_lines()
        told = "\n".join([what] + out[-40:])
        self.assertEqual(status, 1, told)
        path = os.path.join(run.roaming, "Ashenmoor", LOGS[program])
        self.assertTrue(os.path.isfile(path), "no log: " + told)
        with open(path, encoding="utf-8", errors="replace") as f:
            log = f.read().splitlines()
        self.assertEqual(log.count(GONE % (display, MEANINGS[program])), 1, told)
        self.assertEqual([line for line in out if "X connection" in line or "XIO" in line], [], told)
        if program == "game":
            for base in (run.roaming, run.local):
                self.assertTrue(os.path.isfile(os.path.join(base, "Ashenmoor", "save.json")), told)
        else:
            # Nothing was edited: no document is written over, and none needs a recovery copy.
            with open(run.work_path("Content", "Scenes", "MainScene.json"), "rb") as f:
                self.assertEqual(f.read(), self.scene, told)
            recovery = os.path.join(run.roaming, "Ashenmoor", "Recovery")
            self.assertEqual(os.listdir(recovery) if os.path.isdir(recovery) else [], [], told)
        return out

    def test_at_each_step_of_the_start_and_of_the_ending(self):
        for program, exe in PROGRAMS:
            with PrivateDisplay() as display, GameRun(exe=exe) as run:
                self.keep_scene(run)
                for step, programs in START + ENDING:
                    if program not in programs:
                        continue
                    with self.subTest(program=program, step=step):
                        forget_saves(run)
                        run.env["MARROWFEN_LOSE_DISPLAY_AT"] = step
                        run.start()
                        if (step, programs) in ENDING:
                            self.assertTrue(run.close_window(), "the window never came")
                        status = run.wait()
                        what = "%s, cut at %s" % (program, step)
                        out = self.assert_ended_for_the_lost_display(run, program, status, display.name, what)
                        self.assertIn(CUT % step, out, what)
                        self.assertIn(NO_REQUEST_AFTER, out, what)

    def test_at_each_answer_of_the_server_until_the_window_is_made(self):
        """Every reply through the window library's start and the window's creation, until the first run whose
        server ended after the window was made."""
        for program, exe in PROGRAMS:
            with PrivateDisplay() as display, GameRun(exe=exe) as run:
                self.keep_scene(run)
                made = False
                for replies in range(1, 400):
                    with self.subTest(program=program, replies=replies), EndingDisplay(display.name, replies) as ending:
                        forget_saves(run)
                        run.env["DISPLAY"] = ending.name
                        run.start()
                        status = run.wait()
                        made = WINDOW_CREATED in run.stdout_lines()
                        what = "%s, its server ended after %d replies" % (program, replies)
                        self.assert_ended_for_the_lost_display(run, program, status, ending.name, what)
                    if made:
                        break
                self.assertTrue(made, "%s: the window was never made" % program)

    def test_when_the_server_is_killed_as_the_window_is_made(self):
        for program, exe in PROGRAMS:
            with self.subTest(program=program), PrivateDisplay() as display, GameRun(exe=exe) as run:
                self.keep_scene(run)
                run.start()
                self.assertTrue(run.wait_for_line(WINDOW_CREATED), "\n".join(run.stdout_lines()[-30:]))
                run.keyboard.close()
                run.keyboard = None
                display.lose()
                self.assert_ended_for_the_lost_display(run, program, run.wait(), display.name, program)


if __name__ == "__main__":
    unittest.main()
