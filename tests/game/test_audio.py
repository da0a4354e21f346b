import json
import math
import os
import struct
import unittest

from harness import GameRun

SCENE_APPLIED = "[Message]: Applied Scene mainscene.json"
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


class Audio(unittest.TestCase):
    def test_the_main_scene_is_heard(self):
        """OpenAL Soft's wave-file output records what a sound card would play."""
        with GameRun() as game:
            wave = os.path.join(game.root, "out.wav")
            conf = os.path.join(game.root, "alsoft.conf")
            with open(conf, "w") as f:
                f.write("[general]\nchannels = stereo\nsample-type = int16\n[wave]\nfile = %s\n" % wave)
            game.env.update(ALSOFT_DRIVERS="wave", ALSOFT_CONF=conf)
            game.start()
            self.assertTrue(game.wait_for_line(SCENE_APPLIED), "\n".join(game.stdout_lines()))
            # The output runs in real time: what it wrote while the scene plays.
            applied = wave_seconds(wave)
            self.assertTrue(game.wait_for(lambda: wave_seconds(wave) > applied + 2.5),
                            "the sound output stopped at %.1f s" % wave_seconds(wave))
            self.assertTrue(game.close_window())
            self.assertEqual(game.wait(), 0, "\n".join(game.stdout_lines()))
            self.assertNotIn(NO_DEVICE, game.stdout_lines())

            rate, channels, samples = read_wave(wave)
            self.assertEqual(channels, 2)
            # The last second before the window closed: the music and the torch, both sides.
            tail = samples[-(2 * rate):]
            for side in (0, 1):
                values = tail[side::channels]
                rms = math.sqrt(sum(v * v for v in values) / len(values))
                self.assertGreater(rms, 0.02, "side %d is silent" % side)
                self.assertLess(max(abs(v) for v in values), 1.0)

            # The type volumes are kept in the local save document (beside the player's visit count).
            saved = json.loads(game.read_user_file("local", "save.json"))
            self.assertEqual({key: saved.get(key) for key in ("musicVolume", "sfxVolume")},
                             {"musicVolume": 1.0, "sfxVolume": 1.0})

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
