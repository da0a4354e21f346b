import os
import subprocess
import time
import unittest

from Xlib import X, display as xdisplay
from Xlib.ext import xtest

from harness import GameRun, PrivateDisplay
from screenshot import capture_window

ENTRY_APPLIED = "[Message]: Applied Scene mainscene.json"


def ui_to_pixel(u, v, width=1920, height=1080):
    """A point in user-interface coordinates ((-1, -1) top left) in window pixels."""
    return int((u + 1) * 0.5 * width), int((v + 1) * 0.5 * height)


def region(image, x0, y0, x1, y1):
    rows = []
    for y in range(y0, y1):
        start = (y * image.width + x0) * 4
        rows.append(image.rgba[start:start + (x1 - x0) * 4])
    return b"".join(rows)


class Pointer:
    """The X pointer, driven as a player's mouse through the XTEST extension."""

    def __init__(self, window_id):
        self.disp = xdisplay.Display()
        window = self.disp.create_resource_object("window", window_id)
        origin = window.translate_coords(self.disp.screen().root, 0, 0)
        self.origin = (-origin.x, -origin.y)

    def move(self, x, y):
        xtest.fake_input(self.disp, X.MotionNotify, x=self.origin[0] + x, y=self.origin[1] + y)
        self.disp.sync()

    def button(self, down):
        xtest.fake_input(self.disp, X.ButtonPress if down else X.ButtonRelease, 1)
        self.disp.sync()

    def close(self):
        self.disp.close()


class ShippedInterfaceReacts(unittest.TestCase):
    """The main scene's button counts a click into its label and its slider's value follows a drag."""

    def settle(self, window, box, unlike, what, timeout=120):
        """Waits until two captures of the box a second apart agree and differ from `unlike`, so
        the game has drawn a frame after the last input (frames take seconds on software OpenGL,
        and inputs that fall into one frame would be seen together); returns that capture."""
        deadline = time.time() + timeout
        previous = None
        while time.time() < deadline:
            time.sleep(1)
            now = region(capture_window(window), *box)
            if now == previous and now != unlike:
                return now
            previous = now
        self.fail(what)

    def test_click_and_drag(self):
        with PrivateDisplay(), GameRun() as game:
            window = game.start_and_find_window(self, ENTRY_APPLIED)
            pointer = Pointer(window)
            try:
                # Buttons and sliders tint themselves while hovered and pressed: each step waits
                # for its look before the next input.
                pointer.move(*ui_to_pixel(0.5, 0.5))
                button_box = (130, 190, 450, 245)  # the button at (-0.7, -0.6), half size (0.14, 0.05)
                idle = self.settle(window, button_box, None, "the scene was not drawn")
                pointer.move(*ui_to_pixel(-0.7, -0.6))
                hovered = self.settle(window, button_box, idle, "the button did not show its hover tint")
                pointer.button(True)
                self.settle(window, button_box, hovered, "the button did not show its pressed tint")
                pointer.button(False)
                # Hovered again, now with the count in its label.
                clicked = self.settle(window, button_box, hovered, "the button's label did not change")
                self.assertNotEqual(clicked, idle)

                # The slider's handle at value 5 of 0..10 sits at x = -0.7 on a track to x = -0.5.
                handle_box = (268, 328, 308, 374)
                end_box = (462, 328, 498, 374)
                track_end = region(capture_window(window), *end_box)
                idle = region(capture_window(window), *handle_box)
                pointer.move(*ui_to_pixel(-0.7, -0.35))
                hovered = self.settle(window, handle_box, idle, "the handle did not show its hover tint")
                pointer.button(True)
                self.settle(window, handle_box, hovered, "the handle did not show its pressed tint")
                pointer.move(*ui_to_pixel(-0.3, -0.2))  # past the track's end, off the handle
                self.settle(window, end_box, track_end, "the handle did not follow the drag to the track's end")
                pointer.button(False)
                pointer.move(*ui_to_pixel(0.5, 0.5))
                self.settle(window, end_box, track_end, "the handle did not stay at the track's end")
            finally:
                pointer.close()
            self.assertTrue(game.close_window())
            game.wait(timeout=120)
            out = game.stdout_lines()
            self.assertFalse([line for line in out if line.startswith("[Error]")], "\n".join(out))


if __name__ == "__main__":
    unittest.main()
