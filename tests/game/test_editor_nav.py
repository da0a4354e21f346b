"""A nav mesh baked in the editor as the guide bakes one, with real X input: a stone block and a crate dragged
from the browser into a scene (guide section 3), then Bake Nav (section 6) over an area that holds them. The
dropped entities hold only their Transform; their colliders come from their archetypes, and the mesh must stand
on them as the game's bodies do.

Every step waits for what the editor shows it has seen (a log line, the scene file it writes, the tooltip of the
dragged file, the toolbar's button); nothing sleeps for a fixed time.
"""
import json
import os
import unittest

from harness import EDITOR_EXE, GameRun, PrivateDisplay, XInput
from screenshot import capture_until, capture_window, row_runs
from test_editor import BLUE, PADDING, TITLE, TOOLBAR, EditorTestCase, Layout, coloured, is_blue, is_bright
from test_editor_browser import folder_centres, listed, start_with_wide_browser
from test_editor_input import entities, own_transform, root_tile, vector

# The area: cells of 40 units from (-400, -400), 20 columns by 15 rows.
AREA_AT, AREA_SIZE, CELL = (-400.0, -400.0), (800.0, 600.0), 40.0
# StoneBlock (80 x 80) from x -20 to 60 and y -220 to -140: rows 4 to 6 of columns 9 to 11, row 7 on top of it.
# Crate (64 x 64) from x 168 to 232 and y -212 to -148: rows 4 to 6 of columns 14 and 15.
STONE_AT, CRATE_AT = (20.0, -180.0), (200.0, -180.0)
BAKED = "[Message]: Bake Nav: Area baked "


def scene_with_only_an_area(scene_path, cellar_path):
    """Rewrites the scene to hold one entity, the Cellar's nav-mesh entity unbaked, named "Area", over the area:
    the entity that guide section 6 makes with A and Add."""
    with open(cellar_path) as f:
        cellar = json.load(f)
    area = next(e for e in cellar["Data"]["entities"]["Data"]
                if any(c["Type"] == "NavMesh" for c in e["Data"]["components"]["Data"] or []))
    area["Data"]["name"]["Data"] = "Area"
    for component in area["Data"]["components"]["Data"]:
        if component["Type"] == "NavMesh":
            component["Data"]["Data"]["Data"] = []
            component["Data"]["IsBaked"]["Data"] = False
            component["Data"]["GridSize"]["Data"] = CELL
        if component["Type"] == "Transform":
            for key, values in (("position", AREA_AT), ("globalPosition", AREA_AT), ("scale", AREA_SIZE),
                                ("globalScale", AREA_SIZE)):
                for axis, value in zip("xy", values):
                    component["Data"][key]["Data"][axis]["Data"] = value
    with open(scene_path) as f:
        scene = json.load(f)
    scene["Data"]["entities"]["Data"] = [area]
    with open(scene_path, "w") as f:
        json.dump(scene, f, indent=4)


def nav_nodes(scene_path):
    """The Area's baked nodes: {(row, column): node type}."""
    for entity in entities(scene_path):
        if entity["Data"]["name"]["Data"] != "Area":
            continue
        for component in entity["Data"]["components"]["Data"]:
            if component["Type"] == "NavMesh":
                nodes = {}
                for node in component["Data"]["Data"]["Data"] or []:
                    at = node["Data"]["Coordinates"]["Data"]
                    nodes[(at["x"]["Data"], at["y"]["Data"])] = node["Data"]["NodeType"]["Data"]
                return nodes
    return None


def bake_nav_button(image, layout):
    """The middle of the toolbar's "Bake Nav": its rightmost run of the button colour as high as a line of text
    (measured down its left padding, where no text lies), with text in it. The image buttons of the tools, left of
    it, are 58 pixels high. None while it is not drawn."""
    top = layout.top + PADDING + TITLE
    left, right = layout.left_splitter[1], layout.right_splitter[0]
    found = None
    for y in range(top, top + TOOLBAR):
        for start, end in row_runs(image, BLUE, y, left, right):
            edge = left + start + 2
            if not 55 <= end - start <= 90 or is_blue(image, edge, y - 1):
                continue
            height = 0
            while y + height < image.height and is_blue(image, edge, y + height):
                height += 1
            if 14 <= height <= 26 and coloured(image, (left + start, y, left + end, y + height), is_bright):
                if found is None or left + start > found[0]:
                    found = (left + (start + end) // 2, y + height // 2)
    return found


class BakeNavFollowingTheGuide(EditorTestCase):
    def test_the_mesh_stands_on_the_colliders_of_dropped_archetypes(self):
        with PrivateDisplay(), GameRun(exe=EDITOR_EXE) as editor:
            scene = editor.work_path("Content", "Scenes", "MainScene.json")
            scene_with_only_an_area(scene, editor.work_path("Content", "Scenes", "Cellar.json"))
            self.editor = editor
            self.window, grid = start_with_wide_browser(self, editor)
            layout = self.wait_for("its panes", lambda: Layout.read(capture_window(self.window)))
            xdo = XInput(self.window)

            # Section 3: StoneBlock.json and Crate.json dragged from the browser's Archetypes folder into the view.
            xdo.double_click(*root_tile(self, capture_window(self.window), grid, editor.work, "Archetypes"))
            self.assertIsNotNone(capture_until(self.window, lambda image: not folder_centres(image, grid.row)),
                                 "the Archetypes folder did not open")
            archetypes = listed(editor.work, "Content/Archetypes")
            for times, (name, at) in enumerate((("StoneBlock.json", STONE_AT), ("Crate.json", CRATE_AT)), 1):
                self.drop_file(xdo, (grid.tile(archetypes.index(name)), grid.row), layout.screen(*at), times=times)

            # Section 6: Bake Nav, then Ctrl+S.
            button = self.wait_for("the Bake Nav button", lambda: bake_nav_button(capture_window(self.window), layout))
            xdo.click(*button)
            self.wait_for("the bake", lambda: [line for line in editor.stdout_lines() if line.startswith(BAKED)])
            before = os.stat(scene).st_mtime_ns
            xdo.click((layout.view_left + layout.view_right) // 2, layout.view_bottom - 20)
            xdo.tap("ctrl+s")
            self.wait_for("the scene saved", lambda: os.stat(scene).st_mtime_ns != before)

            stored = entities(scene)
            dropped = {e["Data"]["name"]["Data"]: vector(own_transform(e)["position"], "x", "y") for e in stored}
            for name, at in (("StoneBlock", STONE_AT), ("Crate", CRATE_AT)):
                self.assertIn(name, dropped)
                self.assertAlmostEqual(dropped[name][0], at[0], delta=4.0)
                self.assertAlmostEqual(dropped[name][1], at[1], delta=4.0)

            # The block's and the crate's cells hold no node; the row on top of each is ground, walked along.
            nodes = nav_nodes(scene)
            self.assertIsNotNone(nodes)
            covered = [(row, column) for row in (4, 5, 6) for column in (9, 10, 11, 14, 15)]
            self.assertEqual([cell for cell in covered if cell in nodes], [], "nodes where the block and crate are")
            self.assertEqual([nodes.get((7, c)) for c in (9, 10, 11)], ["LeftEdge", "Platform", "RightEdge"])
            self.assertEqual([nodes.get((7, c)) for c in (14, 15)], ["LeftEdge", "RightEdge"])
            self.assertEqual(nodes.get((3, 10)), "Air")
            out = editor.stdout_lines()
            self.assertFalse([line for line in out if "found no ground" in line], "\n".join(out))

            self.assertTrue(editor.close_window())
            self.assertEqual(editor.wait(), 0, "\n".join(editor.stdout_lines()[-30:]))


if __name__ == "__main__":
    unittest.main()
