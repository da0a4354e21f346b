"""A behaviour tree edited in the editor with real X input: the side panel's X deletes a node as the graph does,
and Discard puts the tree back as its file holds it."""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import Colour, capture_until, capture_window, pixel, points, row_runs, write_png
from test_editor import BLUE, modal_buttons_in
from test_editor_browser import dock_tabs, folder_centres, listed, root_box, start_with_wide_browser, tree_node_names

# GuardPatrol's Sequencer ("Patrol") is the one box of that colour; "Guard" the one Selector; "Look around" and
# "Rest" the two Wait nodes, "Look around" the one below Patrol (Rest stands 450 units right of it).
SEQUENCER = (0, 102, 102)
SELECTOR = (0, 102, 0)
WAIT = (153, 0, 153)
# The input and output bars of a box.
BAR = (25, 25, 25)


def coloured_points(image, colour, tolerance=8):
    """The pixels of every second row and column within `tolerance` of the colour in each channel."""
    return points(image, Colour.near(colour, tolerance), (0, 0, image.width, image.height), step=2)


def sequencer_box(image):
    """A point on the Sequencer's box, or None while no such box shows."""
    found = coloured_points(image, SEQUENCER)
    if len(found) < 20:
        return None
    return sorted(x for x, _ in found)[len(found) // 2], sorted(y for _, y in found)[len(found) // 2]


def row_of(image, colour, right=None):
    """The box of a node's own row (left, top, right, bottom), or None while no such row shows."""
    found = [(x, y) for x, y in coloured_points(image, colour) if right is None or x < right]
    if len(found) < 20:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return min(xs), min(ys), max(xs), max(ys)


def bar_point(image, row, below):
    """A point in the pin bar above (below=False) or below a node's row: the bar's first run of the bar colour met
    from the row, 24 pixels in from the row's left end, 10 pixels inside the bar's top (clear of the link lines,
    which end at the bars' middles)."""
    x = row[0] + 24
    ys = range(row[3] + 1, image.height) if below else range(row[1] - 1, 0, -1)
    run = []
    for y in ys:
        if all(abs(c - b) <= 4 for c, b in zip(pixel(image, x, y), BAR)):
            run.append(y)
        elif run:
            break
    if len(run) < 20:
        return None
    return x, min(run) + 10


def small_buttons(image, left):
    """The small square buttons (ImGui's blue, 12 to 26 pixels wide, as an "X" is) right of `left`, top to bottom:
    their centres."""
    found = []
    open_runs = {}
    for y in range(40, image.height):
        # The runs of one button's row, split by its white letter, joined again.
        joined = []
        for start, end in row_runs(image, BLUE, y, left):
            if joined and start - joined[-1][1] <= 4:
                joined[-1] = (joined[-1][0], end)
            else:
                joined.append((start, end))
        row = [r for r in joined if 12 <= r[1] - r[0] <= 26]
        seen = set()
        for start, end in row:
            key = (start + left, end + left)
            seen.add(key)
            open_runs.setdefault(key, y)
        for key in [k for k in open_runs if k not in seen]:
            top = open_runs.pop(key)
            if 12 <= y - top <= 30:
                found.append(((key[0] + key[1]) // 2, (top + y) // 2))
    return sorted(found, key=lambda p: (p[1], p[0]))


def read_text(path):
    with open(path) as f:
        return f.read()


def tree_nodes(path):
    with open(path) as f:
        return [(node["Type"], node["Data"]) for node in json.load(f)["Data"]["Nodes"]["Data"]]


def open_guard_patrol(test, editor):
    """Starts the editor and opens GuardPatrol from the browser: the editor's window, the mouse, the browser's
    grid and the first picture of the tree."""
    window, grid = start_with_wide_browser(test, editor)
    mouse = XInput(window)
    entries = listed(editor.work, "Content")
    mouse.double_click(grid.tile(entries.index("BehaviorTrees")), grid.row)
    test.assertIsNotNone(capture_until(window, lambda image: not folder_centres(image, grid.row)),
                         "the BehaviorTrees folder did not open")
    open_tree(test, window, mouse, grid, editor)
    tree = capture_until(window, lambda image: len(dock_tabs(image)) == 2 and root_box(image) is not None
                         and sequencer_box(image) is not None)
    test.assertIsNotNone(tree, "GuardPatrol's graph is not shown")
    return window, mouse, grid, tree


def open_tree(test, window, mouse, grid, editor):
    mouse.double_click(*tree_tile(grid, editor))


def tree_tile(grid, editor):
    """GuardPatrol's tile in the browser, inside BehaviorTrees."""
    return grid.tile(listed(editor.work, "Content/BehaviorTrees").index("GuardPatrol.json")), grid.row


class EditorTree(unittest.TestCase):
    def test_the_tree_panels_x_deletes_a_node_as_the_graph_does(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window, mouse, grid, tree = open_guard_patrol(self, editor)
            saved = editor.work_path("Content", "BehaviorTrees", "GuardPatrol.json")

            # The properties pane lies right of the graph: its X buttons, the first two before nodes 0 and 1.
            graph_right = max(x for x, _ in coloured_points(tree, SEQUENCER)) + 40
            buttons = small_buttons(tree, graph_right)
            write_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "editor-tree-panel.png"), tree)
            self.assertGreaterEqual(len(buttons), 2, buttons)
            mouse.click(*buttons[1])
            # The graph no longer draws "Patrol".
            self.assertIsNotNone(capture_until(window, lambda image: sequencer_box(image) is None),
                                 "the graph still shows the node the panel deleted")
            mouse.tap("ctrl+s")
            self.assertTrue(editor.wait_for(lambda: "Patrol" not in tree_node_names(saved)), "the deletion was not saved")

            nodes = tree_nodes(saved)
            names = [data["Name"]["Data"] for _, data in nodes]
            self.assertEqual(names, ["Guard", "Walk to post", "Look around", "Next post", "Rest"])
            for index, (kind, data) in enumerate(nodes):
                parent = data["Parent"]["Data"]
                self.assertNotEqual(parent, index, "%s is its own parent" % names[index])
                for child in [c["Data"] for c in (data.get("Children", {}).get("Data") or [])]:
                    self.assertLess(child, len(nodes), "%s lists a child past the end" % names[index])
                    self.assertEqual(nodes[child][1]["Parent"]["Data"], index, names[child])
            # The deleted node's children have no parent; Guard keeps Rest, renumbered.
            self.assertEqual([c["Data"] for c in nodes[0][1]["Children"]["Data"]], [4])
            for leaf in (1, 2, 3):
                self.assertEqual(nodes[leaf][1]["Parent"]["Data"], -2, names[leaf])

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()))

    def test_discard_puts_the_tree_back_as_its_file_holds_it(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window, mouse, grid, tree = open_guard_patrol(self, editor)
            saved = editor.work_path("Content", "BehaviorTrees", "GuardPatrol.json")
            with open(saved) as f:
                held = f.read()

            # A linked node deleted in the graph.
            mouse.click(*sequencer_box(tree))
            mouse.tap("Delete")
            deleted = capture_until(window, lambda image: sequencer_box(image) is None)
            self.assertIsNotNone(deleted, "the node was not deleted")

            # The tree's tab closed with the middle button; the question's Discard.
            tab = dock_tabs(deleted)[1]
            mouse.move(*tab)
            mouse.click(*tab, button=2)
            buttons = capture_until(window, lambda image: modal_buttons_in(image) is not None)
            self.assertIsNotNone(buttons, "closing the tab did not ask about the unsaved tree")
            mouse.click(*modal_buttons_in(buttons)[1])
            self.assertIsNotNone(capture_until(window, lambda image: modal_buttons_in(image) is None and root_box(image) is None),
                                 "the tree's tab did not close")
            with open(saved) as f:
                self.assertEqual(f.read(), held)

            # Reopened, the tree is its file: the deleted node is back.
            open_tree(self, window, mouse, grid, editor)
            reopened = capture_until(window, lambda image: len(dock_tabs(image)) == 2 and root_box(image) is not None)
            self.assertIsNotNone(reopened, "the tree did not open again")
            self.assertIsNotNone(capture_until(window, lambda image: sequencer_box(image) is not None, timeout=30),
                                 "the reopened tree lacks the discarded node")

            # Saving it writes the tree as the file held it.
            mouse.click(*sequencer_box(capture_window(window)))
            mouse.tap("Right", "ctrl+s")
            self.assertTrue(editor.wait_for(lambda: read_text(saved) != held), "the nudged node was not saved")
            self.assertEqual(len(tree_node_names(saved)), 6)
            self.assertIn("Patrol", tree_node_names(saved))

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()))


class EditorTreeLinks(unittest.TestCase):
    def test_a_drag_that_would_make_a_loop_or_a_second_parent_is_refused_and_said(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            window, mouse, grid, tree = open_guard_patrol(self, editor)
            saved = editor.work_path("Content", "BehaviorTrees", "GuardPatrol.json")
            with open(saved) as f:
                held = json.load(f)["Data"]["Nodes"]["Data"]
            patrol, guard = row_of(tree, SEQUENCER), row_of(tree, SELECTOR)
            look_around = row_of(tree, WAIT, right=patrol[2] + 20) if patrol else None
            self.assertTrue(patrol and guard and look_around, (patrol, guard, look_around))
            patrol_output, guard_output = bar_point(tree, patrol, below=True), bar_point(tree, guard, below=True)
            guard_input, look_input = bar_point(tree, guard, below=False), bar_point(tree, look_around, below=False)
            self.assertTrue(patrol_output and guard_output and guard_input and look_input,
                            (patrol_output, guard_output, guard_input, look_input))

            drags = [
                ("Patrol's output onto Guard's input: a loop", patrol_output, guard_input,
                 '[Warning]: Link refused: node 0 ("Guard") is above node 1 ("Patrol") in the tree, so the link '
                 'would make a loop (a node has one parent; Ctrl+click a link to cut it)'),
                ("Guard's output onto Look around's input: a second parent", guard_output, look_input,
                 '[Warning]: Link refused: node 3 ("Look around") has a parent already, node 1 ("Patrol") (a node '
                 'has one parent; Ctrl+click a link to cut it)'),
            ]
            for name, start, end, refusal in drags:
                mark = editor.mark()
                mouse.drag(start, end)
                self.assertTrue(editor.wait_for_line(refusal, after=mark), name + "\n" + "\n".join(editor.stdout_lines()[mark:]))

            # Nothing was linked: Patrol nudged and saved, the file holds the tree's links as they were.
            mouse.click(*sequencer_box(capture_window(window)))
            mouse.tap("Right", "ctrl+s")
            self.assertTrue(editor.wait_for(lambda: [n["Data"]["Position"] for n in read_nodes(saved)] !=
                                            [n["Data"]["Position"] for n in held]), "the nudged node was not saved")
            links = lambda nodes: [(n["Data"]["Parent"]["Data"],
                                    [c["Data"] for c in (n["Data"].get("Children", {}).get("Data") or [])]) for n in nodes]
            self.assertEqual(links(read_nodes(saved)), links(held))

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()))


def read_nodes(path):
    try:
        with open(path) as f:
            return json.load(f)["Data"]["Nodes"]["Data"]
    except (OSError, ValueError):
        return []


if __name__ == "__main__":
    unittest.main()
