#!/usr/bin/python3
"""Records one of the game's scenes through OpenAL Soft's wave-file driver, into a folder in memory, beside
stress-ng or whatever else runs, and lists every gap: 20 ms in which the output is all but silent while
the scene's sounds play (see `silent_windows`). A measurement, not a test: a machine busier than asked can
always starve the sound. Debian's /usr/bin/python3 has the X library the game tests' harness needs
(python3-xlib); another python3 may not.

    xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 tools/audio-gaps.py GAME [options]

GAME is the game's executable (then its Content is the source tree's, or MARROWFEN_SOURCE_DIR's) or an
install folder (`build/install`, made by `make install`: its `Marrowfen` runs on its own `Content`).

    --scene hall|cellar   the scene to record (default hall: MainScene; cellar: the Cellar)
    --seconds N           how long to record once the load has started (default 20)
    --workers N           stress-ng workers per core beside it (default 2; 0: beside what already runs)
    --into FOLDER         where the recording is written (default /dev/shm: a disk that a build keeps busy
                          cannot stall the wave file's writes)

It prints the count of silent windows, the load average and the game's own account of its sound feed
(the log's "Audio: the sound feed ..." lines, written at shutdown when the feed was ever held up).
Exit status 1 when there is a gap.
"""
import argparse
import contextlib
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "game"))
from harness import CpuLoad, GameRun  # noqa: E402
from test_audio import CELLAR_APPLIED, SCENE_APPLIED, read_wave, record_into, silent_windows, wave_seconds  # noqa: E402

SCENES = {"hall": ((), SCENE_APPLIED), "cellar": (("Cellar",), CELLAR_APPLIED)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("game", help="the game's executable or an install folder holding Marrowfen and Content")
    parser.add_argument("--scene", choices=sorted(SCENES), default="hall")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--workers", type=int, default=2, help="stress-ng workers per core; 0 for none")
    parser.add_argument("--into", default="/dev/shm", help="folder the wave file is written into")
    options = parser.parse_args()

    game_path = os.path.abspath(options.game)
    exe, content = game_path, None
    if os.path.isdir(game_path):
        exe, content = os.path.join(game_path, "Marrowfen"), os.path.join(game_path, "Content")
    arguments, applied = SCENES[options.scene]
    folder = tempfile.mkdtemp(prefix="marrowfen-gaps-", dir=options.into)
    try:
        with GameRun(exe=exe, content=content, flickering_torches=True) as game:
            wave = record_into(game, folder)
            game.start(arguments)
            if not game.wait_for_line(applied):
                sys.exit("the scene did not load:\n" + "\n".join(game.stdout_lines()[-20:]))
            with CpuLoad(per_core=options.workers) if options.workers > 0 else contextlib.nullcontext():
                loaded = wave_seconds(wave) + 0.5  # the load has started
                game.wait_for(lambda: wave_seconds(wave) > loaded + options.seconds)
                end = wave_seconds(wave)
                load = os.getloadavg()
            game.close_window()
            game.wait()
            feed = [line for line in game.stdout_lines() if "Audio: the sound feed" in line]
            rate, channels, samples = read_wave(wave)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    found = silent_windows(samples, channels, rate, loaded, end)
    beside = ("%d stress-ng workers" % (options.workers * len(os.sched_getaffinity(0))) if options.workers > 0
              else "what already runs")
    print("%s: %.1f s (%.2f to %.2f s of the recording) beside %s (load %.1f %.1f %.1f): %d silent 20 ms windows "
          "(%.1f %%)%s" % (options.scene, end - loaded, loaded, end, beside, load[0], load[1], load[2], len(found),
           100.0 * len(found) * 0.02 / max(end - loaded, 0.02),
           (", at " + " ".join("%.2f" % t for t in found[:40])) if found else ""))
    for line in feed:
        print("  " + line)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
