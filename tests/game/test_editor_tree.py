"""A behaviour tree edited in the editor with real X input: the side panel's X deletes a node as the graph does,
and Discard puts the tree back as its file holds it."""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, SharedRun, XInput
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


def open_guard_patrol(test, editor, before_opening=None):
    """Starts the editor and opens GuardPatrol from the browser: the editor's window, the mouse, the browser's
    grid and the first picture of the tree. `before_opening` is called once the editor runs (it has loaded the
    tree for MainScene's guard), before the tree's tile is double-clicked."""
    window, grid = start_with_wide_browser(test, editor)
    if before_opening is not None:
        before_opening()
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


def links_discard_and_panel(test):
    """One start for the tree's three cases, GuardPatrol opened from the browser once; each case begins from the tree
    as its file holds it, all six nodes linked as shipped (positions aside):
    - drags that would make a loop or give a node a second parent, then Patrol nudged and saved;
    - a linked node deleted in the graph, the tab closed with Discard, the tree reopened, Patrol nudged and saved;
    - the side panel's X before Patrol, then Ctrl+S."""
    with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
        window, mouse, grid, tree = open_guard_patrol(test, editor)
        saved = editor.work_path("Content", "BehaviorTrees", "GuardPatrol.json")
        found = {"links": refused_links(test, editor, window, mouse, tree, saved),
                 "discard": discarded(test, editor, window, mouse, grid, saved)}

        # The properties pane lies right of the graph: its X buttons, the first two before nodes 0 and 1.
        panel = capture_window(window)
        graph_right = max(x for x, _ in coloured_points(panel, SEQUENCER)) + 40
        buttons = small_buttons(panel, graph_right)
        write_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "editor-tree-panel.png"), panel)
        test.assertGreaterEqual(len(buttons), 2, buttons)
        mouse.click(*buttons[1])
        # The graph no longer draws "Patrol".
        gone = capture_until(window, lambda image: sequencer_box(image) is None) is not None
        mouse.tap("ctrl+s")
        found["panel"] = {"gone": gone, "saved": editor.wait_for(lambda: "Patrol" not in tree_node_names(saved)),
                          "nodes": tree_nodes(saved)}

        found["closed"] = editor.close_window()
        found["code"] = editor.wait()
        found["out"] = editor.stdout_lines()
        return found


def refused_links(test, editor, window, mouse, tree, saved):
    """Two drags that would link what may not be linked, each waited for until its refusal is said; then Patrol
    nudged and saved. What was said, and the links the file holds before and after."""
    with open(saved) as f:
        held = json.load(f)["Data"]["Nodes"]["Data"]
    patrol, guard = row_of(tree, SEQUENCER), row_of(tree, SELECTOR)
    look_around = row_of(tree, WAIT, right=patrol[2] + 20) if patrol else None
    test.assertTrue(patrol and guard and look_around, (patrol, guard, look_around))
    patrol_output, guard_output = bar_point(tree, patrol, below=True), bar_point(tree, guard, below=True)
    guard_input, look_input = bar_point(tree, guard, below=False), bar_point(tree, look_around, below=False)
    test.assertTrue(patrol_output and guard_output and guard_input and look_input,
                    (patrol_output, guard_output, guard_input, look_input))

    drags = [
        ("Patrol's output onto Guard's input: a loop", patrol_output, guard_input,
         '[Warning]: Link refused: node 0 ("Guard") is above node 1 ("Patrol") in the tree, so the link '
         'would make a loop (a node has one parent; Ctrl+click a link to cut it)'),
        ("Guard's output onto Look around's input: a second parent", guard_output, look_input,
         '[Warning]: Link refused: node 3 ("Look around") has a parent already, node 1 ("Patrol") (a node '
         'has one parent; Ctrl+click a link to cut it)'),
    ]
    said = []
    for name, start, end, refusal in drags:
        mark = editor.mark()
        mouse.drag(start, end)
        said.append((name, editor.wait_for_line(refusal, after=mark), editor.stdout_lines()[mark:]))

    # Patrol nudged and saved.
    mouse.click(*sequencer_box(capture_window(window)))
    mouse.tap("Right", "ctrl+s")
    nudged = editor.wait_for(lambda: [n["Data"]["Position"] for n in read_nodes(saved)] !=
                             [n["Data"]["Position"] for n in held])
    return {"said": said, "nudged": nudged, "held": links(held), "saved": links(read_nodes(saved))}


def discarded(test, editor, window, mouse, grid, saved):
    """A linked node (Patrol) deleted in the graph, the tree's tab closed with the middle button and the question's
    Discard, the tree reopened, Patrol nudged and saved: the file as the tree left it, as it was after the tab
    closed, and as it was saved."""
    held = read_text(saved)
    mouse.click(*sequencer_box(capture_window(window)))
    mouse.tap("Delete")
    deleted = capture_until(window, lambda image: sequencer_box(image) is None)
    test.assertIsNotNone(deleted, "the node was not deleted")

    # The tree's tab closed with the middle button; the question's Discard.
    tab = dock_tabs(deleted)[1]
    mouse.move(*tab)
    mouse.click(*tab, button=2)
    buttons = capture_until(window, lambda image: modal_buttons_in(image) is not None)
    test.assertIsNotNone(buttons, "closing the tab did not ask about the unsaved tree")
    mouse.click(*modal_buttons_in(buttons)[1])
    closed = capture_until(window, lambda image: modal_buttons_in(image) is None and root_box(image) is None)
    test.assertIsNotNone(closed, "the tree's tab did not close")
    after_close = read_text(saved)

    # Reopened, the tree is its file: the deleted node is back.
    open_tree(test, window, mouse, grid, editor)
    reopened = capture_until(window, lambda image: len(dock_tabs(image)) == 2 and root_box(image) is not None)
    test.assertIsNotNone(reopened, "the tree did not open again")
    back = capture_until(window, lambda image: sequencer_box(image) is not None, timeout=30) is not None

    # Saving it writes the tree as the file held it.
    if back:
        mouse.click(*sequencer_box(capture_window(window)))
        mouse.tap("Right", "ctrl+s")
    nudged = back and editor.wait_for(lambda: read_text(saved) != held)
    return {"held": held, "after close": after_close, "back": back, "nudged": nudged,
            "names": tree_node_names(saved)}


def links(nodes):
    return [(n["Data"]["Parent"]["Data"], [c["Data"] for c in (n["Data"].get("Children", {}).get("Data") or [])])
            for n in nodes]


class EditorTree(unittest.TestCase):
    tree_run = SharedRun(links_discard_and_panel)

    def closed(self, found):
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"]))

    def test_the_tree_panels_x_deletes_a_node_as_the_graph_does(self):
        found = self.tree_run(self)
        panel = found["panel"]
        self.assertTrue(panel["gone"], "the graph still shows the node the panel deleted")
        self.assertTrue(panel["saved"], "the deletion was not saved")

        nodes = panel["nodes"]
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
        self.closed(found)

    def test_discard_puts_the_tree_back_as_its_file_holds_it(self):
        found = self.tree_run(self)
        discard = found["discard"]
        self.assertEqual(discard["after close"], discard["held"])
        self.assertTrue(discard["back"], "the reopened tree lacks the discarded node")
        self.assertTrue(discard["nudged"], "the nudged node was not saved")
        self.assertEqual(len(discard["names"]), 6)
        self.assertIn("Patrol", discard["names"])
        self.closed(found)


class EditorTreeLinks(unittest.TestCase):
    tree_run = EditorTree.tree_run

    def test_a_drag_that_would_make_a_loop_or_a_second_parent_is_refused_and_said(self):
        found = self.tree_run(self)
        for name, refused, lines in found["links"]["said"]:
            self.assertTrue(refused, name + "\n" + "\n".join(lines))
        # Nothing was linked: Patrol nudged and saved, the file holds the tree's links as they were.
        self.assertTrue(found["links"]["nudged"], "the nudged node was not saved")
        self.assertEqual(found["links"]["saved"], found["links"]["held"])
        self.assertTrue(found["closed"])
        self.assertEqual(found["code"], 0, "\n".join(found["out"]))


def read_nodes(path):
    try:
        with open(path) as f:
            return json.load(f)["Data"]["Nodes"]["Data"]
    except (OSError, ValueError):
        return []


if __name__ == "__main__":
    unittest.main()
