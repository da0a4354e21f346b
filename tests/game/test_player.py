import json
import os
import re
import time
import unittest

from harness import GameRun, PrivateDisplay, SharedRun, Stalled, XInput, index_in_order
from screenshot import capture_window, share

# The greeting is the scene's saved value of the serialised field.
GREETING = "[Message]: Greeter: Hello from %s in %s (visit %d, speed 2.5)"

# Appended to the player's and the camera's scripts in the run's Content copy: after each update the
# player reports where it stands, the highest it rose during the fixed steps since the last report (a
# whole jump may pass within one slow frame) and whether it stands on something; the camera reports
# where it is.
PROBE = """
local probeHighest = nil
local fixedStep = Greeter.onFixedUpdate
function Greeter:onFixedUpdate()
    fixedStep(self)
    local y = self.entity:GetTransform().position.y
    probeHighest = math.max(probeHighest or y, y)
end
local greeterUpdate = Greeter.onUpdate
function Greeter:onUpdate()
    greeterUpdate(self)
    local p = self.entity:GetTransform().position
    print(string.format("probe: player %.2f %.2f top %.2f grounded %s", p.x, p.y, probeHighest or p.y,
        tostring(self.entity:GetPhysics().isGrounded)))
    io.stdout:flush()
    probeHighest = nil
end
"""
CAMERA_PROBE = """
local followUpdate = CameraFollow.onUpdate
function CameraFollow:onUpdate()
    followUpdate(self)
    print(string.format("probe: camera %.2f %.2f", self.entity:GetTransform().position.x,
        self.entity:GetTransform().position.y))
    io.stdout:flush()
end
"""
# Appended to the crates' script: after each update every crate reports its name and where it is.
CRATE_PROBE = """
local dustUpdate = CrateDust.onUpdate
function CrateDust:onUpdate()
    dustUpdate(self)
    local p = self.entity:GetTransform().position
    print(string.format("probe: crate %s %.2f %.2f", self.entity.name, p.x, p.y))
    io.stdout:flush()
end
"""
PLAYER_LINE = re.compile(r"^probe: player (-?[\d.]+) (-?[\d.]+) top (-?[\d.]+) grounded (true|false)$")
CAMERA_LINE = re.compile(r"^probe: camera (-?[\d.]+) (-?[\d.]+)$")
CRATE_LINE = re.compile(r"^probe: crate (Crate \d+) (-?[\d.]+) (-?[\d.]+)$")


def reports(game, after=0):
    """(x, y, highest y since the last report, grounded) of each player report from line `after` on."""
    found = []
    for line in game.stdout_lines()[after:]:
        match = PLAYER_LINE.match(line)
        if match:
            found.append((float(match.group(1)), float(match.group(2)), float(match.group(3)), match.group(4) == "true"))
    return found


def cameras(game, after=0):
    return [(float(m.group(1)), float(m.group(2))) for m in map(CAMERA_LINE.match, game.stdout_lines()[after:]) if m]


def crates(game, after=0):
    """Each crate's newest (x, y) reported from line `after` on."""
    found = {}
    for match in map(CRATE_LINE.match, game.stdout_lines()[after:]):
        if match:
            found[match.group(1)] = (float(match.group(2)), float(match.group(3)))
    return found


def place(game, scene, positions):
    """Moves entities of the run's copy of a scene (before start): {name: (x, y)}."""
    path = game.work_path("Content", "Scenes", scene + ".json")
    with open(path) as f:
        document = json.load(f)
    for entity in document["Data"]["entities"]["Data"]:
        name = entity["Data"]["name"]["Data"]
        if name in positions:
            for component in entity["Data"]["components"]["Data"]:
                if component["Type"] == "Transform":
                    for key in ("position", "globalPosition"):
                        for axis, value in zip("xy", positions[name]):
                            component["Data"][key]["Data"][axis]["Data"] = value
    with open(path, "w") as f:
        json.dump(document, f, indent=4)


def into_the_cellar(test):
    """One run for the visit count and the walk in the cellar: the player stands in the hall, F2 switches to the
    cellar, where it stands, walks right into the wall and jumps while the camera follows; then F5 starts the
    cellar over. What the run showed: its output, the frame taken at the wall, the save document and the
    places the checks read."""
    with PrivateDisplay(), GameRun() as game:
        game.append_to_script("Greeter.lua", PROBE)
        game.append_to_script("CameraFollow.lua", CAMERA_PROBE)
        window = game.start_and_find_window(test, "[Message]: Greeter: onUpdate frame 1")
        last_lines = lambda: "\n".join(game.stdout_lines()[-30:])

        def standing(after, feet):
            """Whether a report from line `after` on has the player standing with its feet at `feet`
            (48 units below its centre; a resting body stays up to a unit inside what holds it)."""
            return any(grounded and abs(y - 48 - feet) < 1.5 for _, y, _, grounded in reports(game, after))

        # In the hall it falls onto the floor (its top at y -400) and stands there.
        test.assertTrue(game.wait_for(lambda: standing(0, -400)), "not on the hall's floor:\n" + last_lines())
        # Taps of 12 ms, within one frame: the script sees the key go down all the same.
        keys = XInput(window)
        keys.tap("F2")
        test.assertTrue(game.wait_for_line(GREETING % ("the Cellar", "cellar", 1)), last_lines())
        cellar = game.mark()
        test.assertTrue(game.wait_for(lambda: standing(cellar, -410)), "not on the cellar's floor:\n" + last_lines())
        rest = reports(game, cellar)[-1][1]

        # Held right, it walks until the cellar's "Right Wall" (its inner face at x 1000, the player 32 units wide each side of its centre) stops it; a
        # body pressed against a wall is inside it by at most one fixed step's walk (400 / 60).
        face = 1000 - 32
        keys.key_down("Right")
        try:
            def at_the_wall():
                xs = [x for x, _, _, _ in reports(game, cellar)]
                return len(xs) >= 4 and all(face - 0.5 <= x <= face + 7 for x in xs[-4:])
            test.assertTrue(game.wait_for(at_the_wall), "not stopped at the wall:\n" + last_lines())
            pressed = game.mark()
            # Space jumps: it rises about 170 units (940 units a second against gravity) and lands.
            keys.tap("space")

            def jumped():
                found = reports(game, pressed)
                rose = [i for i, (_, _, top, _) in enumerate(found) if top > rest + 100]
                return bool(rose) and any(g and abs(y - rest) < 1.5 for _, y, _, g in found[rose[0] + 1:])
            test.assertTrue(game.wait_for(jumped), "no jump:\n" + last_lines())
            after_jump = game.mark()
            test.assertTrue(game.wait_for(lambda: len(reports(game, after_jump)) >= 2), last_lines())
        finally:
            keys.key_up("Right")
        walk = reports(game, cellar)
        jump = reports(game, pressed)

        # The camera followed to the right as far as the painted sky reaches.
        test.assertTrue(game.wait_for(lambda: cameras(game, cellar) and cameras(game, cellar)[-1][0] > 319.0),
                        "the camera did not follow:\n" + last_lines())
        shown = game.mark()
        test.assertTrue(game.wait_for(lambda: len(cameras(game, shown)) >= 2), last_lines())
        image = capture_window(window)

        # F5 starts the cellar over: the same visit.
        keys.tap("F5")
        game.wait_for(lambda: game.stdout_lines().count(GREETING % ("the Cellar", "cellar", 1)) >= 2)
        closed = game.close_window()
        game.wait()
        return {"out": game.stdout_lines(), "closed": closed, "save": game.read_user_file("local", "save.json"),
                "cameras": cameras(game), "image": image, "face": face, "rest": rest, "walk": walk, "jump": jump}


class ThePlayerScript(unittest.TestCase):
    cellar_run = SharedRun(into_the_cellar)

    def test_counts_one_visit_a_run_in_the_save_document_and_switches_scenes_on_a_key(self):
        found = self.cellar_run(self)
        self.assertTrue(found["closed"], "the game's window was not found")
        out = found["out"]
        expected = [
            GREETING % ("MainScene", "mainscene", 1),
            "[Message]: Greeter: switching to Cellar",
            "[Message]: Applied Scene cellar.json",
            GREETING % ("the Cellar", "cellar", 1),
            "[Message]: Ran Console Command: reload scene ",
            GREETING % ("the Cellar", "cellar", 1),
        ]
        self.assertIsNotNone(index_in_order(out, expected), "\n".join(out))
        saved = json.loads(found["save"])
        self.assertEqual(saved["visits"], 1)

    def test_the_player_stands_walks_into_the_wall_and_jumps_while_the_camera_keeps_to_the_scene(self):
        found = self.cellar_run(self)
        self.assertTrue(found["closed"])
        face, rest = found["face"], found["rest"]
        self.assertLessEqual(max(x for x, _, _, _ in found["walk"]), face + 7, "it went into the wall")
        top = max(t for _, _, t, _ in found["jump"])
        self.assertGreater(top - rest, 140)
        self.assertLess(top - rest, 200)

        # The camera kept within the painted sky (1280 units each side of the centre, and half the 1920-unit
        # view): there is no black outside in the window.
        out = found["out"]
        self.assertFalse([line for line in out if line.startswith("[Error]") or "Lua Error" in line], "\n".join(out))
        self.assertLessEqual(max(x for x, _ in found["cameras"]), 320.01)
        self.assertLessEqual(max(abs(y) for _, y in found["cameras"]), 180.01)
        unpainted = share(found["image"], (1800, 0, 1920, 1080), lambda r, g, b: r + g + b <= 3)
        self.assertLess(unpainted, 0.01, "the window's right edge shows the black outside the scene")

    def test_the_player_between_two_crates_standing_on_one_walks_and_jumps_away(self):
        # Where walking right from the start and jumping over the first crates once left it: on Crate 3, its
        # side against Crate 4, which hangs over Crate 3's edge. The doorway to the cellar is moved out of
        # reach. Each walk is of taps made while the program is held still, so that one poll sees each tap
        # whole and it walks at most a tap's six fixed steps (40 units) at any frame rate: a key held down
        # at a slow frame's poll walks that whole frame, far enough to leave Crate 3 on either side.
        with PrivateDisplay(), GameRun() as game:
            place(game, "MainScene", {"Player": (206.3, -274.1), "Crate 3": (200.0, -360.9), "Crate 4": (263.3, -296.1),
                                      "Cellar Door": (0.0, 5000.0)})
            game.append_to_script("Greeter.lua", PROBE)
            window = game.start_and_find_window(self, "[Message]: Greeter: onUpdate frame 1")
            last_lines = lambda: "\n".join(game.stdout_lines()[-30:])
            self.assertTrue(game.wait_for(lambda: len(reports(game)) >= 3), last_lines())
            keys = XInput(window)

            def walk(key, moved):
                """Taps the key until `moved(before, newest)` holds of the reports before the first tap and since."""
                before = reports(game)[-1]
                for _ in range(10):
                    start = game.mark()
                    with Stalled(game.process.pid):
                        keys.tap(key)
                    # The tap's steps run after the poll that sees it, before the second report since (the
                    # third when that frame had no fixed step).
                    went = lambda: any(moved(before, now) for now in reports(game, start))
                    if not game.wait_for(lambda: went() or len(reports(game, start)) >= 3):
                        return False
                    if went():
                        return True
                return False

            # Against Crate 4 (pushing it), away from it, and up (left of the crates nothing is overhead).
            self.assertTrue(walk("Right", lambda first, last: last[0] > first[0] + 20), "no walk right:\n" + last_lines())
            self.assertTrue(walk("Left", lambda first, last: last[0] < first[0] - 20), "no walk left:\n" + last_lines())
            # The jump is measured from where the player stands still: the same place in two reports.
            self.assertTrue(game.wait_for(lambda: len({tuple(r[:2]) for r in reports(game)[-2:]}) == 1), last_lines())
            standing = reports(game)[-1][1]
            self.assertGreater(standing, -300.0, "not on Crate 3 (the floor is at -352):\n" + last_lines())
            start = game.mark()
            keys.tap("space")
            self.assertTrue(game.wait_for(lambda: any(top > standing + 100 for _, _, top, _ in reports(game, start))),
                            "no jump:\n" + last_lines())
            self.assertTrue(game.close_window())
            game.wait()

    def test_the_open_gate_lets_the_player_through_into_the_cellar(self):
        # Past the crates, held right: the guard's alarm may drop the gate while it sees the player, and the
        # all-clear raises it; once it is up the player walks under it into the doorway behind it.
        with PrivateDisplay(), GameRun() as game:
            place(game, "MainScene", {"Player": (400.0, -352.0)})
            game.append_to_script("Greeter.lua", PROBE)
            window = game.start_and_find_window(self, "[Message]: Greeter: onUpdate frame 1")
            last_lines = lambda: "\n".join(game.stdout_lines()[-30:])
            self.assertTrue(game.wait_for(lambda: len(reports(game)) >= 3), last_lines())
            keys = XInput(window)
            keys.key_down("Right")
            try:
                entered = game.wait_for_line(GREETING % ("the Cellar", "cellar", 1))
            finally:
                keys.key_up("Right")
            self.assertTrue(entered, last_lines())
            self.assertTrue(game.close_window())
            game.wait()
            out = game.stdout_lines()
            self.assertIsNotNone(index_in_order(out, ["[Message]: Door: Player goes into Cellar",
                                                      "[Message]: Applied Scene cellar.json"]), "\n".join(out[-40:]))
            self.assertFalse([line for line in out if line.startswith("[Error]") or "Lua Error" in line], "\n".join(out))
    def test_every_crate_pushed_right_the_way_to_the_door_stays_open(self):
        # The guide: get past the crates, "jump over them, or push them". Held right from the start,
        # the player pushes every crate right as far as they go; then, still held right, it jumps
        # whenever the walk makes no headway, over the crates and on under the gate (held against it
        # while the guard's alarm keeps it down) into the doorway and the cellar.
        with PrivateDisplay(), GameRun() as game:
            game.append_to_script("Greeter.lua", PROBE)
            game.append_to_script("CrateDust.lua", CRATE_PROBE)
            window = game.start_and_find_window(self, "[Message]: Greeter: onUpdate frame 1")
            last_lines = lambda: "\n".join(game.stdout_lines()[-30:])
            self.assertTrue(game.wait_for(lambda: len(crates(game)) == 5 and len(reports(game)) >= 2), last_lines())
            start = crates(game)
            keys = XInput(window)
            entered = GREETING % ("the Cellar", "cellar", 1)
            seen = []  # (wall time, x) of each player report since Right went down

            def stalled(after):
                """Whether the player has got no farther right in its last 0.6 s, and last two reports, at least."""
                for x, _, _, _ in reports(game, after)[len(seen):]:
                    seen.append((time.time(), x))
                for i in range(len(seen) - 3, -1, -1):
                    if seen[-1][0] - seen[i][0] >= 0.6:
                        return max(x for _, x in seen[i + 1:]) < max(x for _, x in seen[:i + 1]) + 2.0
                return False

            keys.key_down("Right")
            try:
                pushing = game.mark()
                self.assertTrue(game.wait_for(lambda: entered in game.stdout_lines() or stalled(pushing)), last_lines())
                pushed = crates(game, pushing)
                jumps = 0
                while entered not in game.stdout_lines() and game.process.poll() is None and jumps < 40:
                    keys.tap("space")
                    jumps += 1
                    del seen[:]
                    after = game.mark()
                    game.wait_for(lambda: entered in game.stdout_lines() or stalled(after))
            finally:
                keys.key_up("Right")
            out = game.stdout_lines()
            self.assertIn(entered, out, "the player never reached the cellar (%d jumps):\n%s" % (jumps, last_lines()))
            self.assertTrue(game.close_window())
            game.wait()
            for name, (x, _) in sorted(start.items()):
                self.assertGreater(pushed[name][0], x + 10.0, "%s was not pushed right: %s" % (name, pushed))
            self.assertIsNotNone(index_in_order(out, ["[Message]: Door: Player goes into Cellar",
                                                      "[Message]: Applied Scene cellar.json"]), last_lines())

    def test_a_tap_in_a_slow_frame_walks_a_tap_not_the_whole_frame(self):
        # The frame is held for three seconds (0.33 frames a second) while a file of the test's exists,
        # and the key goes down and up within it: the frame's poll sees the tap only as a press and a
        # release. Its fixed steps then simulate the three seconds; a tap walks six of them (40 units),
        # where it walked them all (1,200 units, or up to the first crate).
        with PrivateDisplay(), GameRun() as game:
            hold = game.work_path("hold-the-frame")
            game.append_to_script("Greeter.lua", PROBE + """
local probeUpdate = Greeter.onUpdate
function Greeter:onUpdate()
    probeUpdate(self)
    local held = false
    while true do
        local flag = io.open(%s)
        if not flag then break end
        flag:close()
        if not held then
            held = true
            print("probe: frame held")
            io.stdout:flush()
        end
    end
end
""" % json.dumps(hold))
            window = game.start_and_find_window(self, "[Message]: Greeter: onUpdate frame 1")
            last_lines = lambda: "\n".join(game.stdout_lines()[-30:])
            # Standing on the floor, still.
            self.assertTrue(game.wait_for(lambda: len(reports(game)) >= 4 and
                                          len({round(x, 2) for x, _, _, g in reports(game)[-3:] if g}) == 1),
                            last_lines())
            keys = XInput(window)
            held = lambda: game.stdout_lines().count("probe: frame held")
            with open(hold, "w"):
                pass
            try:
                self.assertTrue(game.wait_for_line("probe: frame held"), last_lines())
                # The script's time limit ends a held frame after 5 s of its processor time, and the next frame
                # is held again: on a busy machine the test's own steps can take that long, and a tap cut in two
                # by a frame's end is a key held through a whole frame. Such a tap is made again, in the frame
                # that holds then.
                for _ in range(5):
                    frames, began = held(), time.time()
                    before = reports(game)[-1][0]
                    keys.key_down("Right")
                    time.sleep(0.1)
                    keys.key_up("Right")
                    time.sleep(max(0.0, 3.0 - (time.time() - began)))
                    if held() == frames:
                        break
                else:
                    self.fail("every tap was cut in two by a frame's end:\n" + last_lines())
            finally:
                os.remove(hold)
            after = game.mark()
            self.assertTrue(game.wait_for(lambda: len(reports(game, after)) >= 3), last_lines())
            walked = reports(game, after)[-1][0] - before
            self.assertTrue(game.close_window())
            game.wait()
            self.assertGreater(walked, 20.0, last_lines())
            self.assertLess(walked, 80.0, "the tap walked for the whole frame:\n" + last_lines())


if __name__ == "__main__":
    unittest.main()
