#include <algorithm>
#include <cfloat>
#include <cmath>

#include "LevelEditorFixture.h"
#include "editor/Gizmo.h"
#include "editor/LevelTools.h"
#include "editor/UndoRedo.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "physics/Collider.h"
#include "support/TestSupport.h"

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

// A child of a moved, turned and unevenly scaled parent: it is picked and its gizmo drawn where the
// scene draws it, and each drag changes its world placement by the dragged amount (its local values
// are those that give that under the parent).
TEST_F(LevelEditorTest, AChildIsEditedWhereItIsDrawnByTheAmountDraggedInTheWorld)
{
    const float quarter = 1.5707963f;
    // Parent at (100, 50), a quarter turn, scale (2, 4); the child at local (10, 5), scale (5, 5):
    // drawn at (80, 70), turned a quarter, world scale (10, 20).
    const auto make = [this, quarter](glm::vec2 parentScale)
    {
        auto editor = MakeEditor();
        editor->Entities().push_back(Entity("Parent", {100, 50}, parentScale));
        editor->Entities()[0].GetComponent<ECS::Transform>()->rotation = quarter;
        editor->Entities().push_back(Entity("Child", {10, 5}, {5, 5}));
        editor->Entities()[1].GetComponent<ECS::Transform>()->parent = EntityID(0);
        Draw(*editor);
        return editor;
    };
    const auto world = [](EDITOR::LevelEditor& editor) { return TransformOf(editor, 1).globalPosition; };

    auto editor = make({2, 4});
    ExpectNear(world(*editor), glm::vec3(80, 70, 0));
    Click(*editor, At(75, 85)); // on the child's drawn rectangle, far from its local place
    ASSERT_EQ(editor->selection, std::vector<std::uint64_t>{1});
    EXPECT_EQ(editor->SelectionCentre(), glm::vec2(world(*editor)));

    // Move: the red arrow 100 pixels to the right moves it 100 units along the world's x.
    editor->currentTool = 1;
    Draw(*editor);
    Drag(*editor, At(110, 70), At(210, 70));
    ExpectNear(world(*editor), glm::vec3(180, 70, 0));
    ExpectNear(TransformOf(*editor, 1).position, glm::vec3(10, -20, 0));
    EDITOR::Undo();
    Draw(*editor);
    ExpectNear(world(*editor), glm::vec3(80, 70, 0));

    // Rotate: an eighth of a turn dragged is an eighth more in the world, however the parent's
    // uneven scale bends the local angle.
    editor->currentTool = 4;
    Draw(*editor);
    Drag(*editor, At(80, 70), At(180, 170));
    Draw(*editor);
    EXPECT_NEAR(TransformOf(*editor, 1).globalRotation, 3.0f * quarter / 2.0f, 1e-4f);
    EXPECT_NEAR(TransformOf(*editor, 1).rotation, std::atan2(0.25f, 0.5f), 1e-4f);
    EXPECT_EQ(glm::vec2(world(*editor)), glm::vec2(80, 70)) << "a turn leaves it in its place";
    EDITOR::Undo();

    // Scale: the horizontal handle dragged 100 pixels doubles its size along its own x.
    editor->currentTool = 2;
    Draw(*editor);
    Drag(*editor, At(110, 70), At(210, 70));
    Draw(*editor);
    EXPECT_NEAR(TransformOf(*editor, 1).globalScale.x, 20.0f, 1e-3f);
    EXPECT_NEAR(TransformOf(*editor, 1).globalScale.y, 20.0f, 1e-3f);

    // Selected with its parent, it moves with it once: both go 100 units right.
    editor->selection = {0, 1};
    editor->currentTool = 1;
    Draw(*editor); // the gizmo between them, at (90, 60)
    Drag(*editor, At(120, 60), At(220, 60));
    ExpectNear(TransformOf(*editor, 0).globalPosition, glm::vec3(200, 50, 0));
    ExpectNear(world(*editor), glm::vec3(180, 70, 0));

    // A parent squashed to nothing flat has no inverse: the child stays, with one warning a drag.
    auto flat = make({0, 4});
    const glm::vec3 before = TransformOf(*flat, 1).position;
    flat->selection = {1};
    flat->currentTool = 1;
    Draw(*flat);
    const glm::vec2 centre = flat->SelectionCentre();
    TestSupport::LogCapture log;
    Drag(*flat, At(centre.x + 30, centre.y), At(centre.x + 130, centre.y));
    EXPECT_EQ(TransformOf(*flat, 1).position, before);
    const auto texts = log.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find("squashed to nothing") != std::string::npos; }),
              1)
        << ::testing::PrintToString(texts);
    EXPECT_TRUE(flat->saved);
}
