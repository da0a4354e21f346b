"""A long soak of the player with real X input, run by hand (not a ctest: it plays for minutes):

    cd build && MARROWFEN_EXE=$PWD/Marrowfen MARROWFEN_SOURCE_DIR=$PWD/.. xvfb-run -a /usr/bin/python3 \\
        ../tests/game/soak_player.py [seconds per scene] [seed]

MARROWFEN_EXE names the game to run and MARROWFEN_SOURCE_DIR the folder whose Content/ each run copies.
To soak an installed game, point both at its install folder (build/install/ after `make install`, or
any folder the game was installed to), from the source folder:

    MARROWFEN_EXE=/path/to/install/Marrowfen MARROWFEN_SOURCE_DIR=/path/to/install xvfb-run -a /usr/bin/python3 \\
        tests/game/soak_player.py [seconds per scene] [seed]

Use /usr/bin/python3, the system's, which has the X library (python3-xlib) the harness needs.

In each scene (MainScene, then the Cellar through F2) a scripted player holds Left, Right or nothing for
0.2 to 3 seconds at a time and taps Space now and then. It reports every hold that moved the player less
than a unit while the hold before it, the other way, did not move it either (held in place both ways),
and every report of the player outside the walls. Exit status 1 when there was any.
"""
import random
import sys
import time

from harness import GameRun, PrivateDisplay, XInput
from test_player import GREETING, PROBE, reports

ROOMS = [("MainScene", "mainscene", 720.0), ("the Cellar", "cellar", 1000.0)]


def soak(seconds, seed):
    rng = random.Random(seed)
    problems = []
    with PrivateDisplay(), GameRun(flickering_torches=True) as game:
        # The doorway would end the hall's soak early: out of reach here.
        game.append_to_script("Greeter.lua", PROBE)
        game.append_to_script("SceneDoor.lua", "function SceneDoor:onCollision(info) end")
        game.start()
        if not game.wait_for_line("[Message]: Greeter: onUpdate frame 1") or game.find_window() is None:
            return ["the game did not start:\n" + "\n".join(game.stdout_lines()[-20:])]
        window = game.find_window()
        keys = XInput(window)
        for index, (greeting, scene, inner) in enumerate(ROOMS):
            if index > 0:
                keys.tap("F2")
                game.wait_for_line(GREETING % (greeting, scene, 1))
            start = game.mark()
            game.wait_for(lambda: len(reports(game, start)) >= 3)
            holds, ends = [], time.time() + seconds
            while time.time() < ends and game.process.poll() is None:
                key = rng.choice(["Left", "Right", None])
                before = reports(game)[-1]
                mark = game.mark()
                if key:
                    keys.key_down(key)
                until = time.time() + rng.uniform(0.2, 3.0)
                while time.time() < until:
                    if rng.random() < 0.3:
                        keys.tap("space")
                    time.sleep(0.1)
                # The hold counts once the program has drawn a frame after it started.
                game.wait_for(lambda: len(reports(game, mark)) >= 2, timeout=60)
                if key:
                    keys.key_up(key)
                seen = reports(game, mark)
                moved = max(abs(x - before[0]) + abs(y - before[1]) for x, y, _, _ in seen) if seen else 0.0
                if key:
                    holds.append((key, moved, before))
                    if moved < 1.0 and len(holds) > 1 and holds[-2][0] != key and holds[-2][1] < 1.0:
                        problems.append("%s: held in place at %.2f, %.2f" % (scene, before[0], before[1]))
                problems += ["%s: outside the walls at %.2f, %.2f" % (scene, x, y)
                             for x, y, _, _ in seen if abs(x) > inner]
            print("%s: %d holds, %d of them moved the player" % (scene, len(holds), sum(1 for h in holds if h[1] >= 1.0)))
        game.close_window()
        game.wait()
    return problems


if __name__ == "__main__":
    found = soak(float(sys.argv[1]) if len(sys.argv) > 1 else 180.0, int(sys.argv[2]) if len(sys.argv) > 2 else 49)
    print("\n".join(found) or "never held in place, never outside the walls")
    sys.exit(1 if found else 0)
