import unittest

from harness import GameRun, PrivateDisplay, XInput
from screenshot import capture_until, capture_window, region_difference

ENTRY_APPLIED = "[Message]: Applied Scene mainscene.json"

# Appended to the slider's script in the run's Content copy: its value after each update.
SLIDER_PROBE = """
local readoutUpdate = SliderReadout.onUpdate
function SliderReadout:onUpdate()
    readoutUpdate(self)
    local slider = GetSlider(self.entity)
    if slider then
        print(string.format("probe: slider %.1f", slider.value))
        io.stdout:flush()
    end
end
"""


def slider_values(game, after=0):
    return [float(line.split()[-1]) for line in game.stdout_lines()[after:] if line.startswith("probe: slider ")]


def ui_to_pixel(u, v, width=1920, height=1080):
    """A point in user-interface coordinates ((-1, -1) top left) in window pixels."""
    return int((u + 1) * 0.5 * width), int((v + 1) * 0.5 * height)


class ShippedInterfaceReacts(unittest.TestCase):
    """The main scene's button counts a click into its label and its slider's value follows a drag."""

    def look(self, window, box, unlike, what):
        """Waits until the box looks clearly unlike it did in `unlike` (the capture before the last input)
        and returns that capture. An ember that drifts through the box changes a few pixels only."""
        image = capture_until(window, lambda image: region_difference(image, unlike, *box, step=2) > 3.0)
        if image is None:
            self.fail(what)
        return image

    def test_click_and_drag(self):
        with PrivateDisplay(), GameRun() as game:
            game.append_to_script("SliderReadout.lua", SLIDER_PROBE)
            window = game.start_and_find_window(self, ENTRY_APPLIED)
            pointer = XInput(window)
            # Buttons and sliders tint themselves while hovered and pressed: each step waits for its
            # look before the next input.
            pointer.move(*ui_to_pixel(0.5, 0.5))
            # Two updates reported: the scene's first frame has been presented.
            self.assertTrue(game.wait_for(lambda: len(slider_values(game)) >= 2), "no slider report")
            button_box = (130, 190, 450, 245)  # the button at (-0.7, -0.6), half size (0.14, 0.05)
            idle = capture_window(window)
            pointer.move(*ui_to_pixel(-0.7, -0.6))
            hovered = self.look(window, button_box, idle, "the button did not show its hover tint")
            pointer.press()
            self.look(window, button_box, hovered, "the button did not show its pressed tint")
            pointer.release()
            # Hovered again, now with the count in its label.
            clicked = self.look(window, button_box, hovered, "the button's label did not change")
            self.assertGreater(region_difference(clicked, idle, *button_box, step=2), 3.0)

            # The slider's handle at value 5 of 0..10 sits at x = -0.7 on a track to x = -0.5.
            handle_box = (268, 328, 308, 374)
            end_box = (462, 328, 498, 374)
            idle = capture_window(window)
            self.assertEqual(slider_values(game)[-1], 5.0)
            pointer.move(*ui_to_pixel(-0.7, -0.35))
            hovered = self.look(window, handle_box, idle, "the handle did not show its hover tint")
            pointer.press()
            self.look(window, handle_box, hovered, "the handle did not show its pressed tint")
            pointer.move(*ui_to_pixel(-0.3, -0.2))  # past the track's end, off the handle
            self.assertTrue(game.wait_for(lambda: slider_values(game)[-1] == 10.0),
                            "the slider's value did not follow the drag: %s" % slider_values(game)[-5:])
            self.look(window, end_box, idle, "the handle was not drawn at the track's end")
            pointer.release()
            pointer.move(*ui_to_pixel(0.5, 0.5))
            # Let go and left, the handle stays at the track's end.
            released = game.mark()
            self.assertTrue(game.wait_for(lambda: len(slider_values(game, released)) >= 3))
            self.assertEqual(set(slider_values(game, released)), {10.0})
            self.assertGreater(region_difference(capture_window(window), idle, *end_box, step=2), 3.0,
                               "the handle did not stay at the track's end")
            self.assertTrue(game.close_window())
            game.wait()
            out = game.stdout_lines()
            self.assertFalse([line for line in out if line.startswith("[Error]")], "\n".join(out))


if __name__ == "__main__":
    unittest.main()
