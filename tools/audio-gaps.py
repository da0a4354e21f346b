#!/usr/bin/env python3
"""Records the game's hall through OpenAL Soft's wave-file driver beside stress-ng and lists every gap:
20 ms in which the output is all but silent while the hall's music plays (its own quietest 20 ms are
several times louder). A measurement, not a test: a machine busier than asked can always starve the sound.

    xvfb-run -a -s "-screen 0 1920x1080x24" python3 tools/audio-gaps.py build/Marrowfen [seconds] [workers per core]

Defaults: 20 seconds beside twice as many stress-ng workers as cores; 0 workers: beside whatever already
runs. Exit status 1 when there is a gap.
"""
import contextlib
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "game"))
from harness import CpuLoad, GameRun  # noqa: E402
from test_audio import SCENE_APPLIED, read_wave, record_into, wave_seconds  # noqa: E402

FLOOR = 0.001  # the output ran dry: the hall has no reverb tail, so a gap is all but digital silence


def gaps(samples, channels, rate, first, last, window=0.02):
    """The times (seconds) of the 20 ms windows between `first` and `last` whose RMS over both sides is
    below the floor."""
    size = int(rate * window) * channels
    found = []
    for begin in range(int(first * rate) * channels, min(int(last * rate) * channels, len(samples)) - size + 1, size):
        chunk = samples[begin:begin + size]
        if math.sqrt(sum(v * v for v in chunk) / size) < FLOOR:
            found.append(round(begin / float(channels * rate), 2))
    return found


def main():
    exe = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    per_core = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    with GameRun(exe=exe) as game:
        wave = record_into(game)
        game.start()
        if not game.wait_for_line(SCENE_APPLIED):
            sys.exit("the hall did not load:\n" + "\n".join(game.stdout_lines()[-20:]))
        with CpuLoad(per_core=per_core) if per_core > 0 else contextlib.nullcontext():
            loaded = wave_seconds(wave) + 0.5  # the load has started
            game.wait_for(lambda: wave_seconds(wave) > loaded + seconds)
            end = wave_seconds(wave)
            load = os.getloadavg()[0]
        game.close_window()
        game.wait()
        rate, channels, samples = read_wave(wave)
    found = gaps(samples, channels, rate, loaded, end)
    print("%.1f s recorded beside %d stress-ng workers (load %.1f): %d silent 20 ms windows%s" %
          (end - loaded, per_core * len(os.sched_getaffinity(0)), load, len(found),
           (", at " + " ".join("%.2f" % t for t in found[:40])) if found else ""))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
