"""The debug overlay and the console in the running game, driven by real X input (12 ms key taps)."""
import os
import time
import unittest

from harness import SOURCE_DIR, GameRun, PrivateDisplay, SharedRun, Stalled, XInput, index_in_order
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


def overlay_grey(r, g, b):
    """The dark neutral grey of an ImGui window's background; the scene's dark parts are blue."""
    return abs(r - g) < 8 and abs(g - b) < 8 and 6 <= r <= 45


def console_shown(image, hidden):
    """The log pane darkens the top half, the banner with it, and leaves the bottom alone (where the guard
    and the embers move a few pixels)."""
    return (darkened_share(image, hidden, BANNER, step=2) > 0.8 and
            darkened_share(image, hidden, (0, HEIGHT * 3 // 4, WIDTH, HEIGHT)) < 0.2)


def debug_window_shown(image):
    return share(image, DEBUG_WINDOW, overlay_grey, step=2) > 0.4


def banner_clear(image, hidden):
    return darkened_share(image, hidden, BANNER, step=2) < 0.2


def start_scene(test, game):
    """Starts the game with the frame probe and returns its window and a capture of the main scene
    without any overlay, taken once the scene's first frames have been presented."""
    game.append_to_script("Greeter.lua", FRAME_PROBE)
    window = game.start_and_find_window(test, ENTRY_APPLIED)
    test.assertTrue(game.wait_for_line("probe: frame 3"), "\n".join(game.stdout_lines()[-30:]))
    return window, capture_window(window)


def overlay_cycle_and_held_keys(test):
    """One run for the grave accent's cycle and for held keys, in the main scene with the frame probe: the console,
    a line typed into it, the window "Debug" and nothing again; then a letter whose release comes late, and a
    grave accent held with X's auto-repeat on. What the run showed: its output, log and the checks' marks."""
    with PrivateDisplay(), GameRun() as game:
        window, hidden = start_scene(test, game)
        keys = XInput(window)

        keys.tap("grave")
        test.assertIsNotNone(capture_until(window, lambda image: console_shown(image, hidden)),
                             "the console was not shown")

        # A line typed into the console with 12 ms taps and Enter runs once: the input line has the
        # keyboard without a click.
        typed = game.mark()
        keys.type("log console works")
        keys.tap("Return")
        test.assertTrue(game.wait_for_line("[Message]: console works ", after=typed),
                        "\n".join(game.stdout_lines()[-30:]))

        keys.tap("grave")
        test.assertIsNotNone(capture_until(window, lambda image: debug_window_shown(image) and banner_clear(image, hidden)),
                             "the window Debug did not replace the console")
        keys.tap("grave")
        test.assertIsNotNone(capture_until(window, lambda image: not debug_window_shown(image) and banner_clear(image, hidden)),
                             "the overlay did not go")

        # The tests' display has X's auto-repeat off: a key whose release a starved input tool sends late
        # types once.
        def since(mark):
            return [line for line in game.stdout_lines()[mark:] if not line.startswith("probe: ")]

        def unknown(mark):
            return [line for line in since(mark) if "Unknown command" in line]

        def runs(line, logged):
            mark = game.mark()
            keys.type(line)
            keys.tap("Return")
            test.assertTrue(game.wait_for(lambda: logged in since(mark) or unknown(mark)), "\n".join(since(mark)))
            test.assertFalse(unknown(mark), "\n".join(since(mark)))

        keys.tap("grave")
        test.assertIsNotNone(capture_until(window, lambda image: console_shown(image, hidden)),
                             "the console was not shown")
        keys.key_down("l")
        time.sleep(0.8)  # the release comes late
        keys.key_up("l")
        runs("og late", "[Message]: late ")

        keys.tap("grave", "grave")
        test.assertIsNotNone(capture_until(window, lambda image: not debug_window_shown(image) and
                                           banner_clear(image, hidden)), "the overlay did not go")
        # With auto-repeat on, as on a player's display, one press of the grave accent held past the key's
        # repeat delay shows the console (not the window "Debug") and the line typed next runs.
        game.keyboard.auto_repeat(True)
        keys.key_down("grave")
        time.sleep(0.8)  # held past X's and ImGui's repeat delays
        keys.key_up("grave")
        game.keyboard.auto_repeat(False)
        mark = game.mark()
        test.assertTrue(game.wait_for(lambda: len(game.stdout_lines()) > mark + 3), "\n".join(since(mark)))
        # The console or the window "Debug", whichever the frames show (the console's pane is grey too).
        image = capture_until(window, lambda image: console_shown(image, hidden) or
                              (debug_window_shown(image) and banner_clear(image, hidden)))
        held = image is not None and console_shown(image, hidden)
        if held:
            runs("log held once", "[Message]: held once ")
        closed = game.close_window()
        game.wait()
        return {"out": game.stdout_lines(), "log": game.log_lines(), "typed": typed, "closed": closed,
                "held image": image, "held": held}


class DebugOverlay(unittest.TestCase):
    overlay_run = SharedRun(overlay_cycle_and_held_keys)

    def test_grave_accent_cycles_console_debug_window_and_nothing(self):
        found = self.overlay_run(self)
        self.assertTrue(found["closed"])
        log = found["log"]
        self.assertFalse([line for line in log if line.startswith("[Error]")], "\n".join(log))
        self.assertEqual(found["out"][found["typed"]:].count("[Message]: console works "), 1)
        # The shipped "config.cfg" ran before the entry scene.
        expected = ["[Message]: Set timescale to 1.000000", "[Message]: defined Difficulty = 1",
                    "[Message]: Run config.cfg", ENTRY_APPLIED]
        self.assertIsNotNone(index_in_order(log, expected), "\n".join(log))

    def test_lines_typed_in_a_row_at_the_slowest_frame_rate_arrive_whole_and_kill_quits(self):
        # The guide's way to quit: the grave accent, "kill", Enter; no click. Before it, lines typed one
        # after another without waiting, all in one frame (the game held still while they are typed): the
        # first letter after each Return, and the letters after a suggestion popup opened, used to be lost,
        # and the last word lower-cased.
        with open(os.path.join(SOURCE_DIR, "Content", "config.cfg")) as f:
            config = f.read().splitlines() + ["bindcmd KEY_F9 log nine"]
        lines = {
            "log One": ["[Message]: One "],
            "Log Two": ["[Message]: Two "],
            "set Pace Globals.Difficulty": ["[Message]: defined Pace = 1"],
            "play help": ["[Message]: This command plays audio. args: [name] [isLooping(0:false, 1:true)] "
                          "[volume] [pitch] [speed]"],
            "set help": ["[Message]: timescale: [float]", "[Message]: gravity: [float]"],
        }
        with PrivateDisplay(), GameRun(config_lines=config) as game:
            window, hidden = start_scene(self, game)
            keys = XInput(window)
            mark = game.mark()

            def since_mark():
                return [line for line in game.stdout_lines()[mark:] if not line.startswith("probe: ")]

            with Stalled(game.process.pid):
                keys.tap("grave")
                for line in lines:
                    keys.type(line)
                    keys.tap("Return")
            expected = [logged for line in lines for logged in lines[line]]

            def unknown():
                return [line for line in since_mark() if "Unknown command" in line]

            # Ends at the first line that ran as a command it was not typed as, a lost letter's mark.
            self.assertTrue(game.wait_for(lambda: index_in_order(since_mark(), expected) is not None or unknown()),
                            "\n".join(since_mark()))
            self.assertFalse(unknown(), "\n".join(since_mark()))
            self.assertIsNotNone(index_in_order(since_mark(), expected), "\n".join(since_mark()))

            # Hidden again, the console gives the keyboard back: a bound key works.
            with Stalled(game.process.pid):
                keys.tap("grave", "grave")
            self.assertIsNotNone(capture_until(window, lambda image: not debug_window_shown(image) and
                                               banner_clear(image, hidden)), "the overlay did not go")
            with Stalled(game.process.pid):
                keys.tap("F9")
            self.assertTrue(game.wait_for(lambda: "[Message]: nine " in since_mark()), "\n".join(since_mark()))

            # Shown again, it takes the keyboard again: what is typed as it opens goes into it.
            with Stalled(game.process.pid):
                keys.tap("grave")
                keys.type("kill")
                keys.tap("Return")
            self.assertEqual(game.wait(), 0, "\n".join(since_mark()))
            log = game.log_lines()
            self.assertFalse([line for line in log if line.startswith("[Error]")], "\n".join(log))

    def test_a_held_key_acts_once(self):
        """The tests' display has X's auto-repeat off: a key whose release a starved input tool sends late
        types once. With auto-repeat on, as on a player's display, one press of the grave accent held past
        the key's repeat delay shows the console (not the window "Debug") and the line typed next runs."""
        found = self.overlay_run(self)
        self.assertIsNotNone(found["held image"], "neither the console nor the window Debug was shown")
        self.assertTrue(found["held"], "the window Debug was shown, not the console")
        self.assertTrue(found["closed"])

    def test_config_runs_at_start_up_before_the_entry_scene(self):
        # "entry" names the scene that is already up (the loading scene): the main scene never loads.
        # A line for the entities of a scene says that none is there yet.
        lines = ["log first line", "not a command", "lua Player e.speed = 4", "set entry LoadingScene",
                 "bindcmd KEY_F9 log nine", "run missing.cfg", "log last line"]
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
                        "[Warning]: \"lua\" did nothing: no entity is tagged \"Player\" yet, since no scene is "
                        "loaded (config.cfg runs before the first scene)",
                        "[Message]: Set entry point to LoadingScene",
                        "[Warning]: Cannot run \"missing.cfg\": No such file or directory.",
                        "[Message]: last line ", "[Message]: Run config.cfg",
                        "[Message]: Applied Scene loadingscene.json",
                        "[Message]: Ran Console Command: log nine ", "[Message]: nine "]
            self.assertIsNotNone(index_in_order(log, expected), "\n".join(log))
            self.assertFalse([line for line in log if "Scene mainscene" in line or "Added mainscene" in line],
                             "\n".join(log))

    def test_sound_lines_say_what_was_bound_and_what_plays_through_the_real_audio_system(self):
        # The shipped config.cfg binds two sounds; lines after it bind over one, play it, bind a file that
        # is not there (which binds nothing) and play that, bind a file that is there to the handle left free,
        # and play a handle that names nothing. Each says what came of it.
        with open(os.path.join(SOURCE_DIR, "Content", "config.cfg")) as f:
            config = f.read().splitlines()
        lines = config + ["bindsound Button_Click ./Content/RawAssets/SFX/step.ogg", "play Button_Click 0 0.5",
                          "bindsound Lost ./Content/RawAssets/SFX/lost.ogg", "play Lost",
                          "bindsound Lost ./Content/RawAssets/SFX/step.ogg", "play Nothing"]
        with PrivateDisplay(), GameRun(config_lines=lines) as game:
            game.start_and_find_window(self, ENTRY_APPLIED)
            self.assertTrue(game.close_window())
            game.wait()
            log = game.log_lines()
            expected = ["[Message]: Bound sound \"Button_Click\" to ./Content/RawAssets/SFX/click.ogg",
                        "[Warning]: \"bindsound\" did nothing: \"Button_Click\" is already bound to "
                        "./Content/RawAssets/SFX/click.ogg",
                        "[Message]: Playing \"Button_Click\" once (volume 0.5, pitch 1, speed 1)",
                        "[Warning]: \"bindsound\" did nothing: ./Content/RawAssets/SFX/lost.ogg did not open, so "
                        "nothing is bound to \"Lost\"",
                        "[Warning]: \"play\" did nothing: no sound is bound to \"Lost\" (bindsound binds one)",
                        "[Message]: Bound sound \"Lost\" to ./Content/RawAssets/SFX/step.ogg",
                        "[Warning]: \"play\" did nothing: no sound is bound to \"Nothing\" (bindsound binds one)",
                        ENTRY_APPLIED]
            self.assertIsNotNone(index_in_order(log, expected), "\n".join(log))
            # The reason comes first, from the audio system.
            reason = log[log.index(expected[3]) - 1]
            self.assertTrue(reason.startswith("[Warning]: Audio: cannot open \"") and "lost.ogg\": " in reason, reason)


if __name__ == "__main__":
    unittest.main()
