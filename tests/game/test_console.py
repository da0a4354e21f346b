"""The debug overlay and the console in the running game, driven by real X input (12 ms key taps)."""
import unittest

from harness import GameRun, PrivateDisplay, XInput, index_in_order
from screenshot import capture_until, capture_window, darkened_share, share

ENTRY_APPLIED = "[Message]: Applied Scene mainscene.json"
WIDTH, HEIGHT = 1920, 1080

# Appended to the player's script in a run's Content copy: each update is reported, so a test knows
# that the frames before it have been drawn.
FRAME_PROBE = """
local greeterUpdate = Greeter.onUpdate
function Greeter:onUpdate()
    greeterUpdate(self)
    print("probe: frame " .. self.frames)
    io.stdout:flush()
end
"""

# The title banner, a still part of the interface, right of where any debug window reaches.
BANNER = (800, 35, 1260, 75)
# Where the window "Debug" opens: at ImGui's default place (60, 60).
DEBUG_WINDOW = (65, 90, 250, 400)
# The console's input line, below its log pane (the top half).
INPUT_LINE = (200, HEIGHT // 2 + 17)


def overlay_grey(r, g, b):
    """The dark neutral grey of an ImGui window's background; the scene's dark parts are blue."""
    return abs(r - g) < 8 and abs(g - b) < 8 and 6 <= r <= 45


def start_scene(test, game):
    """Starts the game with the frame probe and returns its window and a capture of the main scene
    without any overlay, taken once the scene's first frames have been presented."""
    game.append_to_script("Greeter.lua", FRAME_PROBE)
    window = game.start_and_find_window(test, ENTRY_APPLIED)
    test.assertTrue(game.wait_for_line("probe: frame 3"), "\n".join(game.stdout_lines()[-30:]))
    return window, capture_window(window)


class DebugOverlay(unittest.TestCase):
    def test_grave_accent_cycles_console_debug_window_and_nothing(self):
        with PrivateDisplay(), GameRun() as game:
            window, hidden = start_scene(self, game)
            keys = XInput(window)

            def console_shown(image):
                # The log pane darkens the top half, the banner with it, and leaves the bottom alone
                # (where the guard and the embers move a few pixels).
                return (darkened_share(image, hidden, BANNER, step=2) > 0.8 and
                        darkened_share(image, hidden, (0, HEIGHT * 3 // 4, WIDTH, HEIGHT)) < 0.2)

            def debug_window_shown(image):
                return share(image, DEBUG_WINDOW, overlay_grey, step=2) > 0.4

            def banner_clear(image):
                return darkened_share(image, hidden, BANNER, step=2) < 0.2

            keys.tap("grave")
            self.assertIsNotNone(capture_until(window, console_shown), "the console was not shown")

            # A line typed into the console with 12 ms taps and Enter runs once.
            mark = game.mark()
            keys.click(*INPUT_LINE)
            keys.type("log console works")
            keys.tap("Return")
            self.assertTrue(game.wait_for_line("[Message]: console works ", after=mark),
                            "\n".join(game.stdout_lines()[-30:]))

            keys.tap("grave")
            self.assertIsNotNone(capture_until(window, lambda image: debug_window_shown(image) and banner_clear(image)),
                                 "the window Debug did not replace the console")
            keys.tap("grave")
            self.assertIsNotNone(capture_until(window, lambda image: not debug_window_shown(image) and banner_clear(image)),
                                 "the overlay did not go")

            self.assertTrue(game.close_window())
            game.wait()
            log = game.log_lines()
            self.assertFalse([line for line in log if line.startswith("[Error]")], "\n".join(log))
            self.assertEqual(game.stdout_lines()[mark:].count("[Message]: console works "), 1)
            # The shipped "config.cfg" ran before the entry scene.
            expected = ["[Message]: Set timescale to 1.000000", "[Message]: defined Difficulty = 1",
                        "[Message]: Run config.cfg", ENTRY_APPLIED]
            self.assertIsNotNone(index_in_order(log, expected), "\n".join(log))

    def test_config_runs_at_start_up_before_the_entry_scene(self):
        # "entry" names the scene that is already up (the loading scene): the main scene never loads.
        lines = ["log first line", "not a command", "set entry LoadingScene", "bindcmd KEY_F9 log nine",
                 "run missing.cfg", "log last line"]
        with PrivateDisplay(), GameRun(config_lines=lines) as game:
            game.start()
            self.assertTrue(game.wait_for_line("[Message]: Running Engine..."))
            window = game.find_window()
            self.assertIsNotNone(window)
            self.assertTrue(game.wait_for_line("[Message]: Applied Scene loadingscene.json"))
            XInput(window).tap("F9")
            self.assertTrue(game.wait_for_line("[Message]: nine "), "\n".join(game.stdout_lines()))
            self.assertTrue(game.close_window())
            game.wait()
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
