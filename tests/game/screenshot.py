"""Window screenshots and their comparison with reference images (PNG, 8-bit RGBA, written here).

Set MARROWFEN_RECORD_REFERENCES=1 to write the current screenshot as the new reference instead of
comparing (then look at it before committing it).
"""
import ctypes
import functools
import os
import re
import select
import struct
import time
import zlib

from Xlib import X, Xatom, display as xdisplay
from Xlib.ext import damage

from harness import PATIENCE, Patience, x_connection

REFERENCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference")


# The channels a Colour compares.
R, G, B = 0, 1, 2
# A run of pixels of a colour in a mask.
_RUN = re.compile(b"\x01+")
# The rows of a picture read at once for a colour: a scan of a few rows reads only the bands that hold them.
_BAND = 64
_LANES = {}


def _lanes(count, value, width=4):
    """The value in each of `count` lanes of `width` bytes of one integer."""
    found = _LANES.get((count, value, width))
    if found is None:
        found = _LANES[(count, value, width)] = int.from_bytes(value.to_bytes(width, "little") * count, "little")
    return found


class Colour:
    """A test of a pixel's colour, made of conditions (plus, minus, least): the channel `plus` less the channel
    `minus` (R, G or B; None for 0) is at least `least`. It is read for a band of rows at once (Image.band), in a
    few operations on whole byte strings and integers: a test in Python for each pixel costs seconds of processor
    time per picture, which the program being tested needs on a busy machine. Called with (r, g, b), it tests
    one pixel."""

    def __init__(self, *conditions):
        # The lanes below hold plus - minus - least + 512 within ten bits.
        assert all(-256 <= least <= 257 for _, _, least in conditions), conditions
        self.conditions = conditions
        # The conditions on one channel are read through a table for each channel, those on two in lanes.
        self.tables, self.pairs = {}, [c for c in conditions if None not in c[:2]]
        for channel in (R, G, B):
            mine = [c for c in conditions if None in c[:2] and channel in c[:2]]
            if mine:
                self.tables[channel] = bytes(
                    all((v if plus == channel else -v) >= least for plus, minus, least in mine) for v in range(256))

    @staticmethod
    @functools.lru_cache(maxsize=None)
    def between(red=(0, 255), green=(0, 255), blue=(0, 255)):
        """Each channel within its inclusive range (one Colour for each: a picture keeps what it has read of it)."""
        conditions = []
        for channel, (low, high) in zip((R, G, B), (red, green, blue)):
            conditions += [(channel, None, low)] if low > 0 else []
            conditions += [(None, channel, -high)] if high < 255 else []
        return Colour(*conditions)

    @staticmethod
    @functools.lru_cache(maxsize=None)
    def near(colour, tolerance):
        """Each channel at most `tolerance` from the colour's."""
        return Colour.between(*[(value - tolerance, value + tolerance) for value in colour])

    def __call__(self, r, g, b):
        values = (r, g, b)
        return all((values[plus] if plus is not None else 0) - (values[minus] if minus is not None else 0) >= least
                   for plus, minus, least in self.conditions)

    def mask(self, rgba):
        """A byte for each pixel of the RGBA bytes: 1 where the pixel has the colour, else 0."""
        count = len(rgba) // 4
        result = _lanes(count, 1, 1)
        for channel, table in self.tables.items():
            result &= int.from_bytes(rgba[channel::4].translate(table), "little")
        if self.pairs:
            # Each pixel a 32-bit lane: plus - minus - least + 512 lies between 2 and 1022, so no lane borrows from
            # the next, and its bit 9 says whether the difference reaches `least`.
            whole, channels, lanes = int.from_bytes(rgba, "little"), {}, _lanes(count, 0xFFFFFFFF)
            for plus, minus, least in self.pairs:
                for channel in (plus, minus):
                    if channel not in channels:
                        channels[channel] = (whole >> (8 * channel)) & _lanes(count, 0xFF)
                lanes &= _lanes(count, 512 - least) + channels[plus] - channels[minus]
            result &= int.from_bytes(((lanes >> 9) & _lanes(count, 1)).to_bytes(4 * count, "little")[0::4], "little")
        return result.to_bytes(count, "little")


class Image:
    def __init__(self, width, height, rgba):
        self.width, self.height, self.rgba = width, height, rgba  # rgba: bytes, rows top first
        self._bands = {}

    def band(self, colour, y):
        """The mask of the colour (Colour.mask) over the band of rows that holds row y, and the band's first row."""
        first = y - y % _BAND
        found = self._bands.get((colour, first))
        if found is None:
            rows = self.rgba[first * self.width * 4:min(self.height, first + _BAND) * self.width * 4]
            found = self._bands[(colour, first)] = (colour.mask(rows), first)
        return found


def row_runs(image, colour, y, left=0, right=None):
    """(start, end) of each run of pixels of the colour along row y from left to right, counted from left."""
    right = image.width if right is None else right
    mask, first = image.band(colour, y)
    base = (y - first) * image.width + left
    return [(m.start() - base, m.end() - base) for m in _RUN.finditer(mask, base, base - left + right)]


def column_runs(image, colour, x, top, bottom):
    """(start, end) of each run of pixels of the colour down column x from top to bottom, counted from top."""
    column = b"".join(column_part(image, colour, x, y, min(bottom, y - y % _BAND + _BAND))
                      for y in [top] + list(range(top - top % _BAND + _BAND, bottom, _BAND)) if y < bottom)
    return [(m.start(), m.end()) for m in _RUN.finditer(column)]


def column_part(image, colour, x, top, bottom):
    """The mask of column x from row top to row bottom, which lie in one band."""
    mask, first = image.band(colour, top)
    return mask[(top - first) * image.width + x:(bottom - first - 1) * image.width + x + 1:image.width]


def points(image, colour, box, step=1):
    """The pixels of the colour in box (left, top, right, bottom), every step-th pixel of every step-th row from
    the box's corner: (x, y) row by row."""
    left, top, right, bottom = (max(0, box[0]), max(0, box[1]), min(image.width, box[2]), min(image.height, box[3]))
    found = []
    for y in range(top, bottom, step):
        mask, first = image.band(colour, y)
        base = (y - first) * image.width
        row = mask[base + left:base + right:step]
        start = row.find(1)
        while start >= 0:
            found.append((left + start * step, y))
            start = row.find(1, start + 1)
    return found


def row_holds(image, colour, y, left, right):
    """Whether row y has a pixel of the colour from left to right."""
    mask, first = image.band(colour, y)
    base = (y - first) * image.width
    return mask.find(1, base + left, base + right) >= 0


class _XImage(ctypes.Structure):
    """The head of the X library's XImage, as far as a capture reads it."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _x_library():
    """The X library's XGetImage, through ctypes: python-xlib reads the 8 MB of a 1920 x 1080 picture in Python, a
    tenth of a second of the test's processor time for each capture (which the program needs on a busy machine);
    the library reads it in a third of that. None where the library is not there: then python-xlib reads it."""
    try:
        library = ctypes.CDLL("libX11.so.6")
    except OSError:
        return None
    library.XOpenDisplay.restype, library.XOpenDisplay.argtypes = ctypes.c_void_p, [ctypes.c_char_p]
    library.XCloseDisplay.argtypes = [ctypes.c_void_p]
    library.XGetImage.restype = ctypes.POINTER(_XImage)
    library.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    library.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    # The library's own handler of an error (a window not mapped yet: BadMatch) ends the process; this one lets
    # XGetImage give nothing, and python-xlib then reads the window again and raises the error as before.
    handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
    library.XSetErrorHandler.argtypes = [type(handler)]
    library.XSetErrorHandler(handler)
    library.kept_error_handler = handler
    return library


_X_LIBRARY = _x_library()


def _native_pixels(window_id, width, height):
    """The window's 32-bit pixels as the X library reads them, through a connection of its own opened for the
    capture (half a millisecond), which cannot outlive its server; None where it cannot read them."""
    if _X_LIBRARY is None:
        return None
    display = _X_LIBRARY.XOpenDisplay(os.environ.get("DISPLAY", "").encode())
    if not display:
        return None
    try:
        image = _X_LIBRARY.XGetImage(display, window_id, 0, 0, width, height, 0xFFFFFFFF, X.ZPixmap)
        if not image:
            return None
        try:
            found = image.contents
            if found.bits_per_pixel != 32 or found.bytes_per_line != 4 * width:
                return None
            return ctypes.string_at(found.data, found.bytes_per_line * found.height)
        finally:
            _X_LIBRARY.XDestroyImage(image)
    finally:
        _X_LIBRARY.XCloseDisplay(display)


def capture_window(window_id):
    window = x_connection().create_resource_object("window", window_id)
    geometry = window.get_geometry()
    raw = _native_pixels(window_id, geometry.width, geometry.height)
    if raw is None:
        raw = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
    # 32-bit BGRX pixels.
    rgba = bytearray(len(raw))
    rgba[0::4], rgba[1::4], rgba[2::4] = raw[2::4], raw[1::4], raw[0::4]
    rgba[3::4] = b"\xff" * (len(raw) // 4)
    return Image(geometry.width, geometry.height, bytes(rgba))


class Frames:
    """The frames drawn into a window, as the X server's DAMAGE extension reports them: a test that waits for
    what a window shows looks again when a new frame is there, at once and only then. Looking costs the
    test's processor time (a capture and its reading in Python), which the program needs on a busy
    machine; a frame takes a second or more there."""

    # Looked at again after this long all the same: for what happens outside the window (a program it
    # started, a file), and should a drawing go unreported.
    AT_MOST = 0.5

    def __init__(self, window_id):
        self.disp = xdisplay.Display()
        self.disp.damage_query_version()
        window = self.disp.create_resource_object("window", window_id)
        self.damage = window.damage_create(damage.DamageReportNonEmpty)
        # The process that draws the window, as its window system says: the waits watch its processor time.
        pid = window.get_full_property(self.disp.intern_atom("_NET_WM_PID"), Xatom.CARDINAL)
        self.pid = pid.value[0] if pid is not None and len(pid.value) else None
        self.disp.sync()

    def next(self):
        """Waits until the window is drawn into after the last call (True) or AT_MOST seconds pass (False).
        What is drawn from its return on is reported to the next call."""
        until = time.time() + self.AT_MOST
        while True:
            drawn = False
            while self.disp.pending_events():
                drawn = self.disp.next_event().type == self.disp.extension_event.DamageNotify or drawn
            if drawn:
                # The damage seen so far is taken away: the next drawing is reported anew.
                self.disp.damage_subtract(self.damage)
                self.disp.sync()
                return True
            remaining = until - time.time()
            if remaining <= 0:
                return False
            select.select([self.disp], [], [], remaining)

    def close(self):
        self.disp.close()


def capture_until(window_id, condition, timeout=PATIENCE):
    """The first capture that meets the condition; None when none does within the patience (`timeout` seconds
    of the processor time of the window's program, see PATIENCE). For what the picture itself shows (drawn or
    not, where, which colour), once the program has reported what leads to it. Captured again each time a new
    frame is drawn."""
    frames = Frames(window_id)
    limit = Patience(frames.pid, timeout)
    try:
        while True:
            image = capture_window(window_id)
            if condition(image):
                return image
            if limit.over():
                return None
            frames.next()
    finally:
        frames.close()


def pixel(image, x, y):
    i = (y * image.width + x) * 4
    return image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]


def share(image, box, test, step=4):
    """The share of the sampled pixels in the box (left, top, right, bottom) for which test(r, g, b) holds (a
    Colour is read for the whole box at once)."""
    left, top, right, bottom = box
    count = len(range(top, bottom, step)) * len(range(left, right, step))
    if isinstance(test, Colour):
        return len(points(image, test, box, step)) / float(count)
    hits = sum(bool(test(*pixel(image, x, y))) for y in range(top, bottom, step) for x in range(left, right, step))
    return hits / float(count)


def darkened_share(image, reference, box, step=4):
    """The share of the sampled pixels in the box that are at most half as bright as in the reference,
    among those bright enough there to tell: how much of the box a dark, half-transparent pane covers.
    Things that move in the scene change only a small share."""
    left, top, right, bottom = box
    dark, count = 0, 0
    for y in range(top, bottom, step):
        for x in range(left, right, step):
            before = max(pixel(reference, x, y))
            if before < 48:
                continue
            dark += max(pixel(image, x, y)) * 2 <= before
            count += 1
    return dark / float(count) if count else 0.0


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


def blank(image):
    """True when every sampled pixel has the colour of the first."""
    first = image.rgba[:4]
    stride = 4 * 97
    return all(image.rgba[i:i + 4] == first for i in range(0, len(image.rgba), stride))


def write_png(path, image):
    stride = image.width * 4
    raw = b"".join(b"\x00" + image.rgba[y * stride:(y + 1) * stride] for y in range(image.height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def read_png(path):
    """Reads the PNGs that write_png makes (RGBA8, no filtering)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, "only 8-bit RGBA references are read"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        assert line[0] == 0, "filtered rows are not read"
        rows.append(line[1:])
    return Image(width, height, b"".join(rows))


def compare(actual, expected, step=2):
    """(mean absolute channel difference, share of sampled pixels off by more than 32 in a channel)."""
    assert (actual.width, actual.height) == (expected.width, expected.height), "sizes differ"
    total, far, count = 0, 0, 0
    a, e = actual.rgba, expected.rgba
    for y in range(0, actual.height, step):
        base = y * actual.width * 4
        for x in range(0, actual.width, step):
            i = base + x * 4
            d = max(abs(a[i] - e[i]), abs(a[i + 1] - e[i + 1]), abs(a[i + 2] - e[i + 2]))
            total += abs(a[i] - e[i]) + abs(a[i + 1] - e[i + 1]) + abs(a[i + 2] - e[i + 2])
            far += d > 32
            count += 1
    return total / (3.0 * count), far / float(count)


def check_against_reference(test, image, name, mean_tolerance=3.0, far_tolerance=0.01):
    path = os.path.join(REFERENCE_DIR, name)
    if os.environ.get("MARROWFEN_RECORD_REFERENCES"):
        write_png(path, image)
        return
    test.assertTrue(os.path.exists(path), "no reference %s: record it with MARROWFEN_RECORD_REFERENCES=1" % path)
    mean, far = compare(image, read_png(path))
    if mean > mean_tolerance or far > far_tolerance:
        failed = os.path.join(os.environ.get("TMPDIR", "/tmp"), "actual-" + name)
        write_png(failed, image)
        test.fail("%s differs: mean %.2f, %.2f%% of pixels far off (the frame is in %s)" % (name, mean, far * 100, failed))
