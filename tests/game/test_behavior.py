import json
import os
import shutil
import tempfile
import unittest

from harness import GameRun, SOURCE_DIR

# Appended to a copy of the shipped logic nodes: the guard walks fast, and each turn to the next post
# is announced, so the run shows the tree reaching the end of its sequence.
PROBE = """
GuardWalkToPost.speed = 4000
local nextPostTick = GuardNextPost.tick
function GuardNextPost:tick(e, bb)
    print("guard: next post")
    io.stdout:flush()
    return nextPostTick(self, e, bb)
end
"""

ERROR_MARKS = ("Lua Error", "Behavior Logic Node Error", "Behavior Condition Error", "Behavior Service Error",
               "Behavior tree of entity")


class ShippedGuardTest(unittest.TestCase):
    def test_the_guard_runs_its_tree_for_seconds_without_a_lua_error(self):
        root = tempfile.mkdtemp(prefix="marrowfen-behavior-")
        try:
            content = os.path.join(root, "Content")
            shutil.copytree(os.path.join(SOURCE_DIR, "Content"), content)
            with open(os.path.join(content, "Scripts", "LogicNodes.lua"), "a") as f:
                f.write(PROBE)
            # A short look around at each post: software rendering under load gives few frames.
            tree_path = os.path.join(content, "BehaviorTrees", "GuardPatrol.json")
            with open(tree_path) as f:
                tree = json.load(f)
            for node in tree["Data"]["Nodes"]["Data"]:
                if node["Type"] == "WaitNode":
                    node["Data"]["WaitTime"]["Data"] = 0.25
            with open(tree_path, "w") as f:
                json.dump(tree, f, indent=4, sort_keys=True)
            with GameRun(content=content) as run:
                run.start()
                self.assertTrue(run.wait_for_line("guard: next post"), "\n".join(run.stdout_lines()[-30:]))
                # A second round: the selector ended, the entry restarted the tree and it walked again.
                run.wait_for(lambda: self.turns(run) >= 2)
                self.assertGreaterEqual(self.turns(run), 2)
                self.assertTrue(run.close_window())
                self.assertEqual(run.wait(), 0)
                log = run.log_lines()
                for name in ("LogicNodes.lua", "BehaviorConditions.lua", "BehaviorServices.lua"):
                    self.assertIn("[Message]: Loaded: " + name, log)
                problems = [line for line in log if any(mark in line for mark in ERROR_MARKS)]
                self.assertEqual(problems, [])
        finally:
            shutil.rmtree(root, ignore_errors=True)

    @staticmethod
    def turns(run):
        return run.stdout_lines().count("guard: next post")


if __name__ == "__main__":
    unittest.main()
