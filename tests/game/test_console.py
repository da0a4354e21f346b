"""The debug overlay and the console in the running game, driven by synthetic X key and mouse events."""
import time
import unittest

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest

from harness import GameRun, index_in_order, PrivateDisplay
from screenshot import capture_window

ENTRY_APPLIED = "[Message]: Applied Scene mainscene.json"


def region_difference(a, b, left, top, right, bottom, step=4):
    """Mean absolute channel difference of two captures over a rectangle."""
    total, count = 0, 0
    for y in range(top, bottom, step):
        base = y * a.width * 4
        for x in range(left, right, step):
            i = base + x * 4
            total += abs(a.rgba[i] - b.rgba[i]) + abs(a.rgba[i + 1] - b.rgba[i + 1]) + abs(a.rgba[i + 2] - b.rgba[i + 2])
            count += 3
    return total / count


class Keyboard:
    """XTest input into the game's window."""

    def __init__(self, window_id):
        self.disp = xdisplay.Display()
        self.window = self.disp.create_resource_object("window", window_id)

    def close(self):
        self.disp.close()

    def focus(self):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.disp.sync()

    def tap(self, keysym_name, shift=False, hold=0.15):
        code = self.disp.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        shift_code = self.disp.keysym_to_keycode(XK.XK_Shift_L)
        if shift:
            xtest.fake_input(self.disp, X.KeyPress, shift_code)
        xtest.fake_input(self.disp, X.KeyPress, code)
        self.disp.sync()
        time.sleep(hold)
        xtest.fake_input(self.disp, X.KeyRelease, code)
        if shift:
            xtest.fake_input(self.disp, X.KeyRelease, shift_code)
        self.disp.sync()
        time.sleep(0.15)

    def type(self, text):
        for ch in text:
            self.tap("space" if ch == " " else ch)

    def click(self, x, y):
        # Software frames are slow and the interface samples the button once a frame: it is held
        # for a while so that a frame sees it down.
        xtest.fake_input(self.disp, X.MotionNotify, x=x, y=y)
        self.disp.sync()
        time.sleep(1.0)
        xtest.fake_input(self.disp, X.ButtonPress, 1)
        self.disp.sync()
        time.sleep(4.0)
        xtest.fake_input(self.disp, X.ButtonRelease, 1)
        self.disp.sync()
        time.sleep(1.0)


def still_capture(window, timeout=180, settled=1.0):
    """A capture once two taken a while apart nearly agree (software frames take up to seconds;
    flickering torches and embers keep a settled picture moving a little)."""
    previous, image = None, None
    deadline = time.time() + timeout
    while time.time() < deadline:
        time.sleep(2)
        previous, image = image, capture_window(window)
        if previous is not None and region_difference(previous, image, 0, 0, image.width, image.height, step=8) < settled:
            return image
    return image


def capture_when(window, condition, timeout=90):
    """The first capture that meets the condition, else the last one taken."""
    deadline = time.time() + timeout
    image = capture_window(window)
    while not condition(image) and time.time() < deadline:
        time.sleep(0.5)
        image = capture_window(window)
    return image


class DebugOverlay(unittest.TestCase):
    def test_grave_accent_cycles_console_debug_window_and_nothing(self):
        with PrivateDisplay(), GameRun() as game:
            window = game.start_and_find_window(self, ENTRY_APPLIED)
            keys = Keyboard(window)
            try:
                keys.focus()
                hidden = still_capture(window)
                w, h = hidden.width, hidden.height
                # Embers, falling crates and slow software frames keep the picture moving: what
                # the overlay leaves alone may change by as much as two frames without it do.
                time.sleep(2)
                moving = capture_window(window)

                def top(image):
                    return region_difference(image, hidden, 0, 0, w, h // 2 - 4)

                def bottom(image):
                    return region_difference(image, hidden, 0, h * 3 // 4, w, h)

                def debug_window(image):
                    return region_difference(image, hidden, 60, 60, 200, 100, step=2)

                # The console's log pane: the whole top half, darkened, with the log's text.
                keys.tap("grave")
                console = capture_when(window, lambda image: top(image) > 8.0)
                self.assertGreater(top(console), 8.0)
                self.assertLess(bottom(console), 2.0 + 2 * bottom(moving))

                # A typed line runs through the console. The interface samples the mouse and Enter
                # once a frame and software frames are slow, so a missed click or Enter is tried
                # again (the text may then have been typed twice).
                def typed_line_ran():
                    return any(line.startswith("[Message]: console works") or line.endswith("console works ")
                               for line in game.stdout_lines())

                for _ in range(3):
                    keys.click(200, h // 2 + 12)
                    keys.type("log console works")
                    keys.tap("Return", hold=4.0)
                    deadline = time.time() + 30
                    while not typed_line_ran() and time.time() < deadline:
                        time.sleep(0.5)
                    if typed_line_ran():
                        break
                self.assertTrue(typed_line_ran(), "\n".join(game.stdout_lines()[-30:]))

                # The window "Debug" appears at ImGui's default place; the console is gone.
                keys.tap("grave")
                debug = capture_when(window, lambda image: debug_window(image) > 8.0 and top(image) < 8.0)
                self.assertGreater(debug_window(debug), 8.0)
                self.assertLess(region_difference(debug, hidden, 0, h // 4, w, h // 2 - 4),
                                2.0 + 2 * region_difference(moving, hidden, 0, h // 4, w, h // 2 - 4))

                # And nothing again.
                keys.tap("grave")
                settled = 1.0 + 2 * region_difference(moving, hidden, 0, 0, w, h)
                again = capture_when(window, lambda image: region_difference(image, hidden, 0, 0, w, h) < settled)
                self.assertLess(region_difference(again, hidden, 0, 0, w, h), settled)
            finally:
                keys.close()

            self.assertTrue(game.close_window())
            game.wait(timeout=120)
            log = game.log_lines()
            self.assertFalse([line for line in log if line.startswith("[Error]")], "\n".join(log))
            # The shipped "config.cfg" ran before the entry scene.
            expected = ["[Message]: Set timescale to 1.000000", "[Message]: defined Difficulty = 1",
                        "[Message]: Run config.cfg", ENTRY_APPLIED]
            self.assertIsNotNone(index_in_order(log, expected), "\n".join(log))

    def test_config_runs_at_start_up_before_the_entry_scene(self):
        # "entry" names the scene that is already up (the loading scene): the main scene never loads.
        lines = ["log first line", "not a command", "set entry LoadingScene", "bindcmd KEY_F9 log nine",
                 "run missing.cfg", "log last line"]
        with GameRun(config_lines=lines) as game:
            game.start()
            self.assertTrue(game.wait_for_line("[Message]: Running Engine...", timeout=60))
            window = None
            deadline = time.time() + 60
            while window is None and time.time() < deadline:
                window = game._find_window()
                time.sleep(0.2)
            self.assertIsNotNone(window)
            self.assertTrue(game.wait_for_line("[Message]: Applied Scene loadingscene.json", timeout=120))
            keys = Keyboard(window)
            try:
                keys.focus()
                keys.tap("F9")
                self.assertTrue(game.wait_for_line("[Message]: nine ", timeout=60), "\n".join(game.stdout_lines()))
            finally:
                keys.close()
            self.assertTrue(game.close_window())
            game.wait(timeout=120)
            log = game.log_lines()
            expected = ["[Message]:  - - - - - END SYSTEMS TEST - - - - - ", "[Message]: first line ",
                        "[Message]: Set entry point to LoadingScene", "[Message]: Run config.cfg",
                        "[Message]: last line ", "[Message]: Run config.cfg",
                        "[Message]: Applied Scene loadingscene.json",
                        "[Message]: Ran Console Command: log nine ", "[Message]: nine "]
            self.assertIsNotNone(index_in_order(log, expected), "\n".join(log))
            self.assertFalse([line for line in log if "Scene mainscene" in line or "Added mainscene" in line],
                             "\n".join(log))


if __name__ == "__main__":
    unittest.main()
