import json
import math
import os
import struct
import unittest

from harness import GameRun, PrivateDisplay, SharedRun, XInput

SCENE_APPLIED = "[Message]: Applied Scene mainscene.json"
CELLAR_APPLIED = "[Message]: Applied Scene cellar.json"
FULL_SCALE = 32767 / 32768.0
# The seconds of the recording a sound the game started can come after the game saw what started it: the
# device's queue, 0.19 s deep, deepens on a machine that starves the sound feed to as much as 0.74 s
# (OpenALOutput's DeviceQueue), a quarter of a second to spare.
SOUND_LAG = 1.0

# Appended to the slider's script in the run's Content copy: its value after each update.
SLIDER_PROBE = """
local readoutUpdate = SliderReadout.onUpdate
function SliderReadout:onUpdate()
    readoutUpdate(self)
    print(string.format("probe: slider %.2f", GetSlider(self.entity).value))
    io.stdout:flush()
end
"""
NO_DEVICE = "[Warning]: Audio: no sound device could be opened; the game runs without sound"


def wave_seconds(path):
    """Seconds of sound in the wave file OpenAL Soft is writing so far (0 before its header)."""
    if not os.path.exists(path):
        return 0.0
    with open(path, "rb") as f:
        header = f.read(256)
    fmt, data = header.find(b"fmt "), header.find(b"data")
    if fmt < 0 or data < 0:
        return 0.0
    channels, rate = struct.unpack("<HI", header[fmt + 10:fmt + 16])
    bits = struct.unpack("<H", header[fmt + 22:fmt + 24])[0]
    return (os.path.getsize(path) - data - 8) / float(rate * channels * bits // 8)


def read_wave(path):
    """Sample rate, channel count and the samples (floats in [-1, 1]) of a PCM or float WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:  # extensible: the sub-format's first two bytes are the tag
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            tag, channels, rate, bits = fmt
            if tag == 3 and bits == 32:
                samples = list(struct.unpack("<%df" % (len(body) // 4), body[:len(body) // 4 * 4]))
            elif tag == 1 and bits == 16:
                samples = [v / 32768.0 for v in struct.unpack("<%dh" % (len(body) // 2), body[:len(body) // 2 * 2])]
            else:
                raise AssertionError("unexpected WAV format %r" % (fmt,))
        pos += 8 + size + (size & 1)
    return fmt[2], fmt[1], samples


def record_into(game, folder=None):
    """Points OpenAL Soft's output of this run at a stereo 16-bit wave file in `folder` (the run's own
    folder when none is given); returns its path."""
    wave = os.path.join(folder or game.root, "out.wav")
    conf = os.path.join(game.root, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\nchannels = stereo\nsample-type = int16\n[wave]\nfile = %s\n" % wave)
    game.env.update(ALSOFT_DRIVERS="wave", ALSOFT_CONF=conf)
    return wave


def ui_to_pixel(u, v, width=1920, height=1080):
    """A point in user-interface coordinates ((-1, -1) top left) in window pixels."""
    return int((u + 1) * 0.5 * width), int((v + 1) * 0.5 * height)


def slider_reports(game, after=0):
    return [float(line.split()[-1]) for line in game.stdout_lines()[after:] if line.startswith("probe: slider ")]


def sound_starts(samples, channels, rate, threshold=0.01, window=0.02, quiet=0.15):
    """The times (seconds) at which a sound starts: 20 ms windows whose RMS over both sides rises above the
    threshold after at least `quiet` seconds below it (a sound's own dips and its reverb tail are one sound)."""
    size = int(rate * window) * channels
    starts, below = [], quiet
    for begin in range(0, len(samples) - size + 1, size):
        chunk = samples[begin:begin + size]
        loud = math.sqrt(sum(v * v for v in chunk) / size) > threshold
        if loud and below >= quiet:
            starts.append(begin / float(channels * rate))
        below = 0.0 if loud else below + window
    return starts


# At most one in this many of the cellar's 20 ms windows may be silent in the play-through (a fifth: a busy
# machine stays well below it, an output silent for five of twelve half seconds does not).
CELLAR_GAPS_ALLOWED = 5

# A window this far below the scene's median level is a gap: the scenes' own quietest 20 ms are within
# a third of it, while a feed that ran dry leaves digital silence or, in the hall, a reverb tail near a tenth.
GAP_BELOW_MEDIAN = 8.0


def silent_windows(samples, channels, rate, first, last, window=0.02):
    """The times (seconds) of the 20 ms windows between `first` and `last` whose RMS over both sides is
    GAP_BELOW_MEDIAN times below the median of those windows: where the scene's sounds play on, the output
    ran dry."""
    size = int(rate * window) * channels
    starts = range(int(first * rate) * channels, min(int(last * rate) * channels, len(samples)) - size + 1, size)
    levels = [math.sqrt(sum(v * v for v in samples[begin:begin + size]) / size) for begin in starts]
    if not levels:
        return []
    floor = sorted(levels)[len(levels) // 2] / GAP_BELOW_MEDIAN
    return [round(begin / float(channels * rate), 2) for begin, level in zip(starts, levels) if level < floor]


def loudness(samples, side, channels, rate, piece=0.5):
    """The median RMS of one side over pieces of half a second: what is heard most of the time."""
    size = int(rate * piece) * channels
    values = [math.sqrt(sum(v * v for v in samples[begin + side:begin + size:channels]) / (size // channels))
              for begin in range(0, len(samples) - size + 1, size)]
    return sorted(values)[len(values) // 2] if values else 0.0


def heard_and_played_through(test):
    """One recorded run (OpenAL Soft's wave-file output records what a sound card would play) for the main scene
    heard and the play-through: the hall's first seconds untouched, then music, torches, footsteps, a jump, the
    button and a slider drag in the hall, then the cellar's own ambience and torches. What it found: the exit
    status, output, recording, its times and the local save document."""
    with PrivateDisplay(), GameRun() as game:
        wave = record_into(game)
        game.append_to_script("SliderReadout.lua", SLIDER_PROBE)
        window = game.start_and_find_window(test, SCENE_APPLIED)
        # The output runs in real time: what it wrote while the scene plays.
        applied = wave_seconds(wave)
        test.assertTrue(game.wait_for(lambda: wave_seconds(wave) > applied + 2.5),
                        "the sound output stopped at %.1f s" % wave_seconds(wave))
        hall = wave_seconds(wave)
        test.assertTrue(game.wait_for(lambda: len(slider_reports(game)) >= 2), "no slider report")
        pointer = XInput(window)

        def in_cellar():
            return CELLAR_APPLIED in game.stdout_lines()

        def after_frames(count=2):
            """Waits for `count` updates after this point: the input before it has been seen. The hall's
            slider reports them; in the cellar, reached on foot, there is no slider and nothing to wait for."""
            mark = game.mark()
            test.assertTrue(game.wait_for(lambda: len(slider_reports(game, mark)) >= count or in_cellar()))

        for _ in range(2):  # hover, click, leave: the button's two sounds each time
            pointer.move(*ui_to_pixel(-0.7, -0.6))
            after_frames()
            pointer.press()
            after_frames()
            pointer.release()
            pointer.move(*ui_to_pixel(0.5, 0.5))
            after_frames()
        pointer.move(*ui_to_pixel(-0.7, -0.35))  # the slider's handle at value 5
        after_frames()
        pointer.press()
        for step in range(1, 11):
            pointer.move(*ui_to_pixel(-0.7 + 0.02 * step, -0.35))
            after_frames(1)
        pointer.release()
        pointer.move(*ui_to_pixel(0.5, 0.5))
        pointer.key_down("Right")  # footsteps, and a jump on the way
        after_frames(4)
        pointer.tap("space")
        after_frames(4)
        pointer.key_up("Right")
        # At slow frames the walk can reach the gate the guard's alarm raised, and the door behind it: the
        # cellar is then reached on foot. Once the player stands, F2 (which switches scenes either way)
        # takes it there otherwise.
        after_frames()
        if not in_cellar():
            pointer.tap("F2")
        test.assertTrue(game.wait_for_line(CELLAR_APPLIED), "\n".join(game.stdout_lines()[-20:]))
        entered = wave_seconds(wave)
        # Six seconds of the cellar: heard most of the time, and silent in few of its 20 ms windows. A busy
        # machine can starve the sound feed now and then (its queue deepens after running dry once), so a
        # few gaps are allowed; an output that drops out for a third of the time is not.
        test.assertTrue(game.wait_for(lambda: wave_seconds(wave) > entered + 6),
                        "the sound output stopped at %.1f s" % wave_seconds(wave))
        left = wave_seconds(wave)
        closed = game.close_window()
        code = game.wait()
        return {"closed": closed, "code": code, "out": game.stdout_lines(), "recording": read_wave(wave),
                "hall": hall, "entered": entered, "left": left, "save": game.read_user_file("local", "save.json")}


class Audio(unittest.TestCase):
    recorded_run = SharedRun(heard_and_played_through)

    def test_the_main_scene_is_heard(self):
        """OpenAL Soft's wave-file output records what a sound card would play."""
        found = self.recorded_run(self)
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"]))
        self.assertNotIn(NO_DEVICE, found["out"])

        rate, channels, samples = found["recording"]
        self.assertEqual(channels, 2)
        # The last second of the hall's first seconds, before any input: the music and the torch, both sides.
        end = int(found["hall"] * rate) * channels
        tail = samples[end - 2 * rate:end]
        for side in (0, 1):
            values = tail[side::channels]
            rms = math.sqrt(sum(v * v for v in values) / len(values))
            self.assertGreater(rms, 0.02, "side %d is silent" % side)
            self.assertLess(max(abs(v) for v in values), 1.0)

        # The type volumes are kept in the local save document (beside the player's visit count).
        saved = json.loads(found["save"])
        self.assertEqual({key: saved.get(key) for key in ("musicVolume", "sfxVolume")},
                         {"musicVolume": 1.0, "sfxVolume": 1.0})

    def test_a_play_through_both_scenes_keeps_below_full_scale_and_the_cellar_is_heard(self):
        """Music, torches, footsteps, a jump, the button and a slider drag in the hall, then the cellar's own
        ambience and torches: the mix never reaches full scale."""
        found = self.recorded_run(self)
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"]))

        rate, channels, samples = found["recording"]
        entered, left = found["entered"], found["left"]
        loudest = max(abs(v) for v in samples)
        self.assertLess(loudest, FULL_SCALE, "the mix reached full scale")
        cellar = samples[int(entered * rate) * channels:int(left * rate) * channels]
        for side in (0, 1):
            self.assertGreater(loudness(cellar, side, channels, rate), 0.02, "the cellar is silent on side %d" % side)
        gaps = silent_windows(samples, channels, rate, entered, left)
        windows = int((left - entered) / 0.02)
        self.assertLessEqual(len(gaps), windows // CELLAR_GAPS_ALLOWED,
                             "%d of the cellar's %d windows of 20 ms are silent, at %s" % (len(gaps), windows, gaps))

    def test_dragging_the_slider_sounds_only_when_the_cursor_comes_to_it_and_when_the_drag_starts(self):
        """With the hall's music and torch muted, the recording holds the interface's sounds alone: one
        hover sound as the cursor comes to the handle, one click as the drag starts, nothing while a slow
        drag carries the handle from value to value (the cursor slipping on and off it), nothing at the
        release, and one hover sound when the cursor comes back to it."""
        with PrivateDisplay(), GameRun() as game:
            scene_path = game.work_path("Content", "Scenes", "MainScene.json")
            with open(scene_path) as f:
                scene = json.load(f)
            for entity in scene["Data"]["entities"]["Data"]:
                for component in entity["Data"]["components"]["Data"] or []:
                    if component["Type"] == "AudioSource":
                        component["Data"]["Play"]["Data"] = False
            with open(scene_path, "w") as f:
                json.dump(scene, f, indent=4)
            wave = record_into(game)
            game.append_to_script("SliderReadout.lua", SLIDER_PROBE)
            window = game.start_and_find_window(self, SCENE_APPLIED)
            self.assertTrue(game.wait_for(lambda: len(slider_reports(game)) >= 2), "no slider report")
            pointer = XInput(window)
            marks = {}

            def then(name, make, count=2):
                """Notes where the recording is, makes the input, then waits until the game has seen it (`count`
                updates) and its sound, if any, has played (SOUND_LAG more of the recording). The note comes
                before the input: a sound the input starts can only come later in the recording, where a note
                taken after it, by a test held off the processor for a moment, can come after the sound."""
                marks[name] = wave_seconds(wave)
                make()
                mark = game.mark()
                self.assertTrue(game.wait_for(lambda: len(slider_reports(game, mark)) >= count))
                heard = wave_seconds(wave)
                self.assertTrue(game.wait_for(lambda: wave_seconds(wave) > heard + SOUND_LAG))

            then("idle", lambda: pointer.move(*ui_to_pixel(0.5, 0.5)))
            then("enter", lambda: pointer.move(*ui_to_pixel(-0.7, -0.35)))  # onto the handle at value 5
            then("press", pointer.press)
            marks["drag"] = wave_seconds(wave)
            # Ten values to the right, a quarter value at a time: the handle snaps to each whole value.
            for step in range(1, 17):
                pointer.move(*ui_to_pixel(-0.7 + 0.01 * step, -0.35))
                mark = game.mark()
                self.assertTrue(game.wait_for(lambda: len(slider_reports(game, mark)) >= 1))
            then("release", pointer.release)
            self.assertEqual(slider_reports(game)[-1], 9.0)
            then("leave", lambda: pointer.move(*ui_to_pixel(0.5, 0.5)))
            then("back", lambda: pointer.move(*ui_to_pixel(-0.54, -0.35)))  # back onto the handle, now at value 9
            end = wave_seconds(wave)
            self.assertTrue(game.close_window())
            self.assertEqual(game.wait(), 0, "\n".join(game.stdout_lines()))

            rate, channels, samples = read_wave(wave)
            self.assertLess(max(abs(v) for v in samples), FULL_SCALE)
            starts = sound_starts(samples, channels, rate)
            between = lambda a, b: len([t for t in starts if a <= t < b])
            heard = {"before": between(0, marks["enter"]), "enter": between(marks["enter"], marks["press"]),
                     "press": between(marks["press"], marks["drag"]),
                     "drag, release, leave": between(marks["drag"], marks["back"]), "back": between(marks["back"], end)}
            self.assertEqual(heard, {"before": 0, "enter": 1, "press": 1, "drag, release, leave": 0, "back": 1},
                             "sounds started at %s; inputs at %s" % (starts, marks))

    def test_without_a_sound_device_the_game_runs_silently(self):
        with GameRun() as game:
            game.env.update(ALSOFT_DRIVERS="no-such-driver")
            game.start()
            self.assertTrue(game.wait_for_line(SCENE_APPLIED), "\n".join(game.stdout_lines()))
            self.assertTrue(game.close_window())
            self.assertEqual(game.wait(), 0, "\n".join(game.stdout_lines()))
            out = game.stdout_lines()
            self.assertEqual(out.count(NO_DEVICE), 1, "\n".join(out))
            self.assertIn(NO_DEVICE, game.log_lines())


if __name__ == "__main__":
    unittest.main()
