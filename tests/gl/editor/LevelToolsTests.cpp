#include <cfloat>
#include <cmath>

#include "LevelEditorFixture.h"
#include "editor/Gizmo.h"
#include "editor/LevelTools.h"
#include "editor/UndoRedo.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "physics/Collider.h"

namespace
{
    // Window points go through float conversions both ways: equal within a thousandth.
    void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "component " << i;
    }

    const ECS::Transform& TransformOf(EDITOR::LevelEditor& editor, std::size_t row)
    {
        return *editor.Entities()[row].GetComponent<ECS::Transform>();
    }
}

// Overlapping entities: the higher render layer wins, equal layers go to the earlier entity, and
// a selected entity is never picked again.
TEST_F(LevelEditorTest, ClickPicksByRenderLayerThenSceneOrder)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("Back", {0, 0}, {50, 50}, 0));
    editor->Entities().push_back(Entity("Front", {20, 0}, {50, 50}, 2));
    editor->Entities().push_back(Entity("FrontToo", {40, 0}, {50, 50}, 2));
    editor->Entities().push_back(Entity("Far", {500, 300}, {10, 10}));
    Draw(*editor);

    Click(*editor, At(30, 0));
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{1});
    EXPECT_EQ(EDITOR::UndoCount(), 1u);

    ImGui::GetIO().KeyShift = true;
    Click(*editor, At(30, 0)); // Front is selected: FrontToo is the next candidate
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{1, 2}));
    Click(*editor, At(-40, 0)); // only Back there
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{1, 2, 0}));
    Click(*editor, At(-40, 0)); // nothing unselected under the mouse
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{1, 2, 0}));
    ImGui::GetIO().KeyShift = false;

    // A small entity: its rectangle spans its scale each way from its position.
    Click(*editor, At(491, 309));
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{3});
    editor->selection.clear();
    Click(*editor, At(511, 300));
    EXPECT_TRUE(editor->selection.empty());
    Click(*editor, At(300, 200)); // empty ground changes nothing
    EXPECT_TRUE(editor->selection.empty());

    // A plain click on what is selected already keeps it (chosen in the outliner, then clicked to
    // give the view the keyboard); a second click on the same spot goes to the entity behind.
    editor->selection = {1};
    const std::size_t recorded = EDITOR::UndoCount();
    Click(*editor, At(30, 0));
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{1});
    EXPECT_EQ(EDITOR::UndoCount(), recorded);
    Click(*editor, At(30, 0));
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{2});
}

TEST_F(LevelEditorTest, BlockoutBuildsAWallOverTwoGridAlignedClicks)
{
    auto editor = MakeEditor();
    editor->currentTool = 3;
    auto& blockout = static_cast<EDITOR::BlockoutTool&>(*editor->tools[3]);
    Draw(*editor);

    Click(*editor, At(100, 30));
    EXPECT_TRUE(blockout.active);
    EXPECT_EQ(blockout.step, 1);
    EXPECT_EQ(blockout.corner1, glm::vec2(75, 0));
    Click(*editor, At(-20, 200));
    EXPECT_EQ(blockout.step, 0);
    EXPECT_EQ(blockout.corner1, glm::vec2(0, 0));
    EXPECT_EQ(blockout.corner2, glm::vec2(75, 225));
    EXPECT_TRUE(editor->Entities().empty());

    imgui.Press(ImGui::GetIO().KeyMap[ImGuiKey_Enter], Body(*editor));
    ASSERT_EQ(editor->Entities().size(), 1u);
    const ECS::Archetype& wall = editor->Entities()[0];
    EXPECT_EQ(wall.name, "NewBlockout");
    EXPECT_EQ(TransformOf(*editor, 0).scale, glm::vec2(37.5f, 112.5f));
    EXPECT_EQ(glm::vec2(TransformOf(*editor, 0).position), glm::vec2(37.5f, 112.5f));
    ASSERT_NE(wall.GetComponent<ECS::Collider>(), nullptr);
    EXPECT_EQ(wall.GetComponent<ECS::Collider>()->colliderShape, ECS::Square);
    EXPECT_EQ(wall.GetComponent<ECS::Collider>()->colliderLayer, ECS::Ground);
    ASSERT_NE(wall.GetComponent<ECS::Graphics>(), nullptr);
    EXPECT_EQ(wall.GetComponent<ECS::Graphics>()->layer, ECS::RenderLayer::Foreground);
    EXPECT_FALSE(blockout.active);
    EXPECT_EQ(EDITOR::UndoCount(), 1u);
    EXPECT_FALSE(editor->saved); // the wall is a change of the scene

    // Enter again without a new rectangle builds nothing.
    imgui.Press(ImGui::GetIO().KeyMap[ImGuiKey_Enter], Body(*editor));
    EXPECT_EQ(editor->Entities().size(), 1u);
    EDITOR::Undo();
    EXPECT_TRUE(editor->Entities().empty());
}

// The horizontal arrow moves along x only; one drag is one undo step that restores the start.
TEST_F(LevelEditorTest, MoveArrowDragsAlongItsAxisAsOneUndoStep)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {0, 0}));
    editor->Entities().push_back(Entity("B", {40, 20}));
    editor->selection = {0, 1};
    editor->currentTool = 1;
    auto& gizmo = static_cast<EDITOR::Gizmo&>(*editor->tools[1]);
    Draw(*editor);

    // The centre is (20, 10); the arrow reaches 45 pixels to the right of it.
    Drag(*editor, At(50, 10), At(150, -30));
    EXPECT_EQ(gizmo.axis, glm::vec2(1, 0));
    EXPECT_FALSE(gizmo.dragging);
    ExpectNear(TransformOf(*editor, 0).position, glm::vec3(100, 0, 0));
    ExpectNear(TransformOf(*editor, 1).position, glm::vec3(140, 20, 0));
    EXPECT_EQ(EDITOR::UndoCount(), 1u);
    EXPECT_FALSE(editor->saved);

    EDITOR::Undo();
    ExpectNear(TransformOf(*editor, 0).position, glm::vec3(0, 0, 0));
    ExpectNear(TransformOf(*editor, 1).position, glm::vec3(40, 20, 0));
    EDITOR::Redo();
    ExpectNear(TransformOf(*editor, 1).position, glm::vec3(140, 20, 0));

    // The vertical arrow: y only.
    Drag(*editor, At(120, 40), At(90, 90));
    EXPECT_EQ(gizmo.axis, glm::vec2(0, 1));
    ExpectNear(TransformOf(*editor, 0).position, glm::vec3(100, 50, 0));
}

// A press and release on a handle without moving changes nothing: no undo record, still saved.
TEST_F(LevelEditorTest, AGizmoDragThatChangesNothingRecordsNothing)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {0, 0}));
    editor->selection = {0};
    for (int tool : {1, 2, 4})
    {
        editor->currentTool = tool;
        Draw(*editor);
        Drag(*editor, At(15, 0), At(15, 0)); // a handle of each tool, pressed and let go
        EXPECT_EQ(EDITOR::UndoCount(), 0u) << "tool " << tool;
        EXPECT_TRUE(editor->saved) << "tool " << tool;
        EXPECT_FALSE(static_cast<EDITOR::Gizmo&>(*editor->tools[static_cast<std::size_t>(tool)]).dragging);
    }
    // The same press, then a move: one record.
    editor->currentTool = 1;
    Draw(*editor);
    Drag(*editor, At(30, 0), At(70, 0));
    EXPECT_EQ(EDITOR::UndoCount(), 1u);
    ExpectNear(TransformOf(*editor, 0).position, glm::vec3(40, 0, 0));
    EXPECT_FALSE(editor->saved);
    // Undone after a save, the window is unsaved again.
    editor->saved = true;
    EDITOR::Undo();
    ExpectNear(TransformOf(*editor, 0).position, glm::vec3(0, 0, 0));
    EXPECT_FALSE(editor->saved);
}

// Another window that comes up under the pointer takes the mouse: the back end then reports no
// position (-FLT_MAX). The drag keeps its last valid place and ends as one undo step at release.
TEST_F(LevelEditorTest, ADragWhoseMouseIsLostKeepsItsLastValidPlace)
{
    struct Case
    {
        int tool;
        ImVec2 grab, moved; // on the horizontal handle, then 40 pixels right
        glm::vec3 position;
        glm::vec2 scale;
    };
    const Case cases[] = {
        {1, At(30, 0), At(70, 0), {40, 0, 0}, {10, 10}},
        {2, At(30, 0), At(70, 0), {0, 0, 0}, {14, 10}},
    };
    for (const Case& c : cases)
    {
        auto editor = MakeEditor();
        editor->Entities().push_back(Entity("A", {0, 0}));
        editor->selection = {0};
        editor->currentTool = c.tool;
        Draw(*editor);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = c.grab;
        Draw(*editor);
        io.MouseDown[0] = true;
        Draw(*editor);
        io.MousePos = c.moved;
        Draw(*editor);
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        Draw(*editor);
        io.MouseDown[0] = false;
        Draw(*editor);

        const ECS::Transform& transform = TransformOf(*editor, 0);
        ExpectNear(transform.position, c.position);
        EXPECT_NEAR(transform.scale.x, c.scale.x, 1e-3f) << "tool " << c.tool;
        EXPECT_NEAR(transform.scale.y, c.scale.y, 1e-3f) << "tool " << c.tool;
        EXPECT_FALSE(static_cast<EDITOR::Gizmo&>(*editor->tools[static_cast<std::size_t>(c.tool)]).dragging);
        EXPECT_EQ(EDITOR::UndoCount(), 1u) << "tool " << c.tool;
        EDITOR::Undo();
        ExpectNear(TransformOf(*editor, 0).position, glm::vec3(0, 0, 0));
        EXPECT_EQ(TransformOf(*editor, 0).scale, glm::vec2(10, 10));
        EDITOR::ClearHistory();
    }
}

TEST_F(LevelEditorTest, MoveWithCtrlPutsTheCentreOnTheGrid)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {10, 20}));
    editor->selection = {0};
    editor->currentTool = 1;
    Draw(*editor);
    ImGui::GetIO().KeyCtrl = true;
    Drag(*editor, At(0, 20), At(-80, 100)); // the centre disc: both axes
    ImGui::GetIO().KeyCtrl = false;
    ExpectNear(TransformOf(*editor, 0).position, glm::vec3(-75, 75, 0));
}

TEST_F(LevelEditorTest, ScaleAndRotateDragsAreOneUndoStepEach)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {0, 0}, {10, 20}));
    editor->selection = {0};
    editor->currentTool = 2;
    Draw(*editor);

    // Right and up grow: 50 pixels each way is a factor of 1.5.
    Drag(*editor, At(0, 0), At(50, 50));
    EXPECT_EQ(TransformOf(*editor, 0).scale, glm::vec2(15, 30));
    // The horizontal handle scales x only.
    Drag(*editor, At(30, 0), At(130, 60));
    EXPECT_EQ(TransformOf(*editor, 0).scale, glm::vec2(30, 30));
    EXPECT_EQ(EDITOR::UndoCount(), 2u);

    editor->currentTool = 4;
    auto& rotate = static_cast<EDITOR::Gizmo&>(*editor->tools[4]);
    Draw(*editor);
    // A quarter turn counter-clockwise: the mouse straight above the centre.
    Drag(*editor, At(0, 0), At(0, 100));
    EXPECT_NEAR(TransformOf(*editor, 0).rotation, 1.5707963f, 1e-5f);
    EXPECT_EQ(EDITOR::UndoCount(), 3u);
    // Released on the centre itself: the angle stays a number.
    Drag(*editor, At(0, 0), At(0, 0));
    EXPECT_TRUE(std::isfinite(TransformOf(*editor, 0).rotation));
    EXPECT_TRUE(std::isfinite(rotate.rotationDelta));

    EDITOR::ClearHistory();
    editor->currentTool = 2;
    Draw(*editor);
    Drag(*editor, At(0, 0), At(50, 50));
    EDITOR::Undo();
    EXPECT_EQ(TransformOf(*editor, 0).scale, glm::vec2(30, 30));
}

TEST_F(LevelEditorTest, GizmoDrawsNothingWithoutAnOwnTransform)
{
    auto editor = MakeEditor();
    editor->Entities().emplace_back(); // no Transform
    editor->selection = {0};
    editor->currentTool = 1;
    auto& gizmo = static_cast<EDITOR::Gizmo&>(*editor->tools[1]);
    Drag(*editor, At(0, 0), At(50, 50));
    EXPECT_FALSE(gizmo.dragging);
    EXPECT_EQ(EDITOR::UndoCount(), 0u);
    EXPECT_TRUE(editor->saved);
}
