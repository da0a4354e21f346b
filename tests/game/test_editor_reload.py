"""A behaviour tree whose file changes on disk while the editor runs, with real X input: opened afterwards it
shows the file as it is then, and its save keeps that change; the browser's Reload and Delete under the open tree
with unsaved changes each ask first; Reload then shows the file in the graph and the panel alike, and the edits
made after it are saved; Delete closes the tree's windows, and nothing writes the deleted file back."""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, SharedRun
from screenshot import capture_until, capture_window, row_runs
from test_editor import BLUE, tab_centres, tab_row
from test_editor_assets import chosen_tab, open_asset_options
from test_editor_browser import dock_tabs, root_box, tree_node_names
from test_editor_tree import SEQUENCER, coloured_points, open_guard_patrol, read_text, sequencer_box, small_buttons, \
    tree_nodes, tree_tile


def question_buttons_in(image):
    """The two buttons of the browser's questions ("Reload?": Reload, Cancel; "Delete?": OK, Cancel): two blue
    runs 120 pixels wide and 8 apart on one row near the display's middle, with no third beside them; None while
    they are not drawn."""
    for y in range(image.height // 3, 2 * image.height // 3, 2):
        found = [r for r in row_runs(image, BLUE, y) if r[1] - r[0] > 3]
        for i in range(len(found) - 1):
            pair = found[i:i + 2]
            if all(115 <= end - start <= 125 for start, end in pair) and 4 <= pair[1][0] - pair[0][1] <= 12 and \
                    len(found) == 2:
                return [((start + end) // 2, y) for start, end in pair]
    return None


def show_main(test, window, mouse, image):
    """Main's tab clicked: done once Main's dock is in front."""
    mouse.click(*dock_tabs(image)[0])
    mouse.move(image.width // 2, image.height // 2)
    test.assertIsNotNone(capture_until(window, lambda shown: chosen_tab(shown) == 0), "Main's dock did not come forward")


def node_x(path, name):
    with open(path) as f:
        nodes = json.load(f)["Data"]["Nodes"]["Data"]
    return next(node["Data"]["Position"]["Data"]["x"]["Data"] for node in nodes if node["Data"]["Name"]["Data"] == name)


def put_back_a_recovered_copy(saved):
    """What the recovery notice tells the user to do, while the editor runs: a copy of GuardPatrol with an edit the
    editor did not save (Rest moved right) copied over its file, which no window shows yet."""
    with open(saved) as f:
        recovered = json.load(f)
    for node in recovered["Data"]["Nodes"]["Data"]:
        if node["Data"]["Name"]["Data"] == "Rest":
            node["Data"]["Position"]["Data"]["x"]["Data"] += 150
    with open(saved, "w") as f:
        json.dump(recovered, f, indent=4)


def reload_then_delete(test):
    """One start for GuardPatrol changed on disk before it is opened, then the browser's Reload and Delete under it
    with unsaved changes, in turn: the root nudged and saved; a linked node deleted in the graph, Reload asked and
    answered, the edits made after it saved; then another linked node deleted in the graph, and the file deleted
    from the browser."""
    with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
        saved = editor.work_path("Content", "BehaviorTrees", "GuardPatrol.json")
        rest, guard = node_x(saved, "Rest"), node_x(saved, "Guard")
        window, mouse, grid, tree = open_guard_patrol(test, editor, lambda: put_back_a_recovered_copy(saved))

        # The root nudged and Ctrl+S: the file holds the nudge and the recovered edit beside it.
        mark = editor.mark()
        mouse.click(*root_box(tree))
        mouse.tap("Right", "ctrl+s")
        nudged = editor.wait_for(lambda: node_x(saved, "Guard") != guard)
        found = {"changed on disk": {"nudged": nudged, "guard": node_x(saved, "Guard") - guard,
                                     "rest": node_x(saved, "Rest") - rest,
                                     "refused": [line for line in editor.stdout_lines()[mark:] if "not saved" in line]}}
        found["reload"] = reloaded(test, editor, window, mouse, grid, capture_window(window), saved)

        # Guard, linked to Rest, deleted in the graph: unsaved.
        mouse.click(*root_box(capture_window(window)))
        mouse.tap("Delete")
        deleted = capture_until(window, lambda image: root_box(image) is None)
        test.assertIsNotNone(deleted, "the node was not deleted")

        # Main's browser: GuardPatrol's tile clicked, Delete, the question's OK.
        show_main(test, window, mouse, deleted)
        mouse.click(*tree_tile(grid, editor))
        mouse.tap("Delete")
        asked = capture_until(window, lambda image: question_buttons_in(image) is not None)
        test.assertIsNotNone(asked, "Delete did not ask")
        mouse.click(*question_buttons_in(asked)[0])
        closed = editor.wait_for(lambda: "[Message]: Deleted .\\Content\\BehaviorTrees\\GuardPatrol.json and "
                                 "closed the windows that showed it, dropping their unsaved changes"
                                 in editor.stdout_lines())
        gone = not os.path.exists(saved)

        # The tree's dock is gone: no tab bar for one dock. Ctrl+S and the editor's close write nothing back,
        # and nothing is left to ask about.
        row = tab_row(deleted)
        tab_gone = capture_until(window, lambda image: len(tab_centres(image, row)) < 2) is not None
        mouse.tap("ctrl+s")
        found["delete"] = {"closed": closed, "gone": gone, "tab gone": tab_gone, "window closed": editor.close_window(),
                           "code": editor.wait(), "out": editor.stdout_lines(), "gone after": not os.path.exists(saved)}
        return found


def reloaded(test, editor, window, mouse, grid, tree, saved):
    """The reload's case: the file as the reload left it and as the edits after it were saved."""
    held = read_text(saved)

    # A linked node deleted in the graph: unsaved.
    mouse.click(*sequencer_box(tree))
    mouse.tap("Delete")
    deleted = capture_until(window, lambda image: sequencer_box(image) is None)
    test.assertIsNotNone(deleted, "the node was not deleted")

    # Main's browser: a right click on GuardPatrol's tile, Asset Options, its third item, Reload.
    show_main(test, window, mouse, deleted)
    tile = tree_tile(grid, editor)
    submenu, lines = open_asset_options(test, window, mouse, tile)
    mouse.click(submenu[0] + 20, lines[2])

    # The tree holds unsaved changes: the question comes first, and its Reload reloads.
    asked = capture_until(window, lambda image: question_buttons_in(image) is not None)
    test.assertIsNotNone(asked, "the reload did not ask about the unsaved tree")
    early = [line for line in editor.stdout_lines() if line.startswith("[Message]: Reloaded ")]
    mouse.click(*question_buttons_in(asked)[0])
    reported = editor.wait_for(lambda: "[Message]: Reloaded .\\Content\\BehaviorTrees\\GuardPatrol.json: "
                               "the windows that show it show the file as it is now" in editor.stdout_lines())
    after_reload = read_text(saved)

    # The tree's dock: the graph draws the node the reload brought back.
    shown = capture_until(window, lambda image: question_buttons_in(image) is None and len(dock_tabs(image)) == 2)
    mouse.click(*dock_tabs(shown)[1])
    reloaded = capture_until(window, lambda image: chosen_tab(image) == 1 and sequencer_box(image) is not None)
    test.assertIsNotNone(reloaded, "the graph does not draw the reloaded tree's node")

    # The panel and the graph show one tree: the panel's X before node 1 (Patrol) takes it off the graph.
    graph_right = max(x for x, _ in coloured_points(reloaded, SEQUENCER)) + 40
    buttons = small_buttons(reloaded, graph_right)
    test.assertGreaterEqual(len(buttons), 2, buttons)
    mouse.click(*buttons[1])
    after = capture_until(window, lambda image: sequencer_box(image) is None)
    test.assertIsNotNone(after, "the graph still draws the node the panel deleted")

    # A graph edit afterwards, the root nudged: marked (Ctrl+S writes only marked windows) and written.
    mouse.click(*root_box(after))
    mouse.tap("Right", "ctrl+s")
    edits_saved = editor.wait_for(lambda: "Patrol" not in tree_node_names(saved))
    return {"held": held, "early": early, "reported": reported, "after reload": after_reload,
            "saved": edits_saved, "nodes": tree_nodes(saved)}


class EditorFileChangesUnderTheTree(unittest.TestCase):
    tree_run = SharedRun(reload_then_delete)

    def test_a_tree_changed_on_disk_before_it_opens_shows_and_keeps_that_change(self):
        found = self.tree_run(self)["changed on disk"]
        self.assertTrue(found["nudged"], "the nudge was not saved")
        self.assertEqual(found["guard"], 10)
        self.assertEqual(found["rest"], 150, "the save wrote the editor's older copy over the recovered edit")
        self.assertEqual(found["refused"], [])

    def test_a_reload_under_the_open_tree_asks_then_shows_the_file(self):
        found = self.tree_run(self)["reload"]
        self.assertFalse(found["early"], "reloaded before the user answered")
        self.assertTrue(found["reported"], "the reload was not reported")
        self.assertEqual(found["after reload"], found["held"], "the reload wrote the file")
        self.assertTrue(found["saved"], "the edits were not saved")
        nodes = found["nodes"]
        self.assertEqual([data["Name"]["Data"] for _, data in nodes],
                         ["Guard", "Walk to post", "Look around", "Next post", "Rest"])
        guard = json.loads(found["held"])["Data"]["Nodes"]["Data"][0]["Data"]["Position"]["Data"]["x"]["Data"]
        self.assertEqual(nodes[0][1]["Position"]["Data"]["x"]["Data"], guard + 10)

    def test_deleting_the_open_unsaved_tree_names_it_and_closes_its_windows(self):
        found = self.tree_run(self)["delete"]
        self.assertTrue(found["closed"], "the delete did not close the tree's windows")
        self.assertTrue(found["gone"])
        self.assertTrue(found["tab gone"], "the tree's tab stayed")
        self.assertTrue(found["window closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"]))
        self.assertTrue(found["gone after"], "the deleted tree was written back")


if __name__ == "__main__":
    unittest.main()
