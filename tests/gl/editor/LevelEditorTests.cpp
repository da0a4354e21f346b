#include <algorithm>
#include <chrono>
#include <filesystem>

#include <glad/gl.h>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "LevelEditorFixture.h"
#include "ai/NavMesh.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/BuildAndRun.h"
#include "editor/EditorIcons.h"
#include "editor/PropertiesWindow.h"
#include "editor/UndoRedo.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"
#include "physics/Collider.h"
#include "support/TestSupport.h"

namespace
{
    std::vector<std::string> Names(const EDITOR::LevelEditor& editor)
    {
        std::vector<std::string> names;
        for (const ECS::Archetype& entity : editor.Entities())
            names.push_back(entity.name);
        return names;
    }
}

TEST_F(LevelEditorTest, AddingIsOneUndoStepWhoseCopyNoFileHolds)
{
    auto editor = MakeEditor("MainScene.json");
    const auto filesBefore = AssetDatabase::Get().GetAllPaths();
    editor->Entities().push_back(Entity("First", {0, 0}));
    editor->selection = {0};

    const std::uint64_t index = editor->AddEntity(Entity("Added", {5, 6}));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Names(*editor), (std::vector<std::string>{"First", "Added"}));
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{0}); // unchanged
    EXPECT_FALSE(editor->saved); // the scene changed
    EXPECT_EQ(EDITOR::UndoCount(), 1u);
    // A game started beside the editor indexes and loads every archetype file: the copy is none.
    EXPECT_EQ(AssetDatabase::Get().GetAllPaths(), filesBefore);
    EXPECT_FALSE(std::filesystem::exists(WorkingFolder() / "EditorAssets" / "Temp"));

    // Taking the addition back after a save changes the scene again; the host is told which window
    // the edit was in, to show it.
    editor->selection = {1};
    editor->saved = true;
    EXPECT_EQ(EDITOR::Undo(), editor.get());
    EXPECT_EQ(Names(*editor), std::vector<std::string>{"First"});
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{0});
    EXPECT_FALSE(editor->saved);

    // Redo brings the entity back from its copy, even after the scene has changed meanwhile.
    editor->Entities().push_back(Entity("Later", {0, 0}));
    editor->saved = true;
    EXPECT_EQ(EDITOR::Redo(), editor.get());
    EXPECT_FALSE(editor->saved);
    ASSERT_EQ(Names(*editor), (std::vector<std::string>{"First", "Later", "Added"}));
    EXPECT_EQ(editor->Entities()[2].GetComponent<ECS::Transform>()->position, glm::vec3(5, 6, 0));
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{2});
}

TEST_F(LevelEditorTest, DeletingFixesTheSelectionAndUndoPutsTheEntityBack)
{
    auto editor = MakeEditor("Deleting.json");
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"})
        editor->Entities().push_back(Entity(name, {1, 2}));
    editor->selection = {2, 5};
    const auto filesBefore = AssetDatabase::Get().GetAllPaths();

    editor->DeleteEntity(2);
    EXPECT_EQ(Names(*editor), (std::vector<std::string>{"A", "B", "D", "E", "F", "G"}));
    // The other index is left as it was: it now names the entity that followed the old fifth.
    ASSERT_EQ(editor->selection, std::vector<std::uint64_t>{5});
    EXPECT_EQ(editor->Entities()[5].name, "G");
    EXPECT_EQ(AssetDatabase::Get().GetAllPaths(), filesBefore);
    EXPECT_FALSE(editor->saved);

    editor->saved = true;
    EDITOR::Undo();
    EXPECT_EQ(Names(*editor), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
    EXPECT_FALSE(editor->saved);
    EDITOR::Redo();
    EXPECT_EQ(Names(*editor), (std::vector<std::string>{"A", "B", "D", "E", "F", "G"}));
    // Undo again: the entity as it was when the redo took it.
    EDITOR::Undo();
    EXPECT_EQ(Names(*editor), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
    EXPECT_EQ(editor->Entities()[2].GetComponent<ECS::Transform>()->position, glm::vec3(1, 2, 0));
    EDITOR::Redo();

    // Outside the scene: refused, nothing recorded.
    const std::size_t recorded = EDITOR::UndoCount();
    for (int outside : {-1, 6, 100})
        editor->DeleteEntity(outside);
    EXPECT_EQ(editor->Entities().size(), 6u);
    EXPECT_EQ(EDITOR::UndoCount(), recorded);
}

// A parent is named by its place in the list: deleting an entity before it, or the parent itself, and
// undoing either, keeps every link on the same entity, and every entity where it stands.
TEST_F(LevelEditorTest, ParentLinksFollowDeletionsAndTheirUndo)
{
    auto editor = MakeEditor("Family.json");
    ECS::ScenePreset& scene = editor->view.scene;
    for (auto [name, position] : {std::pair{"Other", glm::vec2(-50, 0)}, {"Player", {100, 50}}, {"Torch", {5, 0}},
                                  {"Lamp", {0, -1}}})
        editor->Entities().push_back(Entity(name, position));
    const auto transform = [&](std::size_t row) { return editor->Entities()[row].GetComponent<ECS::Transform>(); };
    transform(1)->scale = {2, 2};
    ASSERT_TRUE(scene.SetParent(2, EntityID(1)));
    ASSERT_TRUE(scene.SetParent(3, EntityID(2)));
    // Linking keeps the torch where it stood: its local place is now in the player's units.
    EXPECT_EQ(transform(2)->position, glm::vec3(-47.5f, -25, 0));
    EXPECT_EQ(transform(2)->scale, glm::vec2(5, 5));
    transform(2)->position = {5, 0, 0};
    transform(2)->scale = {10, 10};
    scene.UpdateTransforms();
    const glm::vec3 torch = transform(2)->globalPosition, lamp = transform(3)->globalPosition;
    EXPECT_EQ(torch, glm::vec3(110, 50, 0));
    const auto parents = [&] { return scene.ParentPositions(); };
    const auto none = ECS::ScenePreset::NoParent;

    editor->DeleteEntity(0); // before the parent: the links follow
    EXPECT_EQ(parents(), (std::vector<std::uint64_t>{none, 0, 1}));
    scene.UpdateTransforms();
    EXPECT_EQ(transform(1)->globalPosition, torch);
    EDITOR::Undo();
    EXPECT_EQ(parents(), (std::vector<std::uint64_t>{none, none, 1, 2}));

    editor->DeleteEntity(1); // the parent: the torch stays where it stands, a root
    EXPECT_EQ(parents(), (std::vector<std::uint64_t>{none, none, 1}));
    EXPECT_EQ(transform(1)->position, torch);
    EXPECT_EQ(transform(1)->scale, glm::vec2(20, 20));
    scene.UpdateTransforms();
    EXPECT_EQ(transform(2)->globalPosition, lamp);

    EDITOR::Undo(); // the player back, the torch its child again, as it was
    EXPECT_EQ(parents(), (std::vector<std::uint64_t>{none, none, 1, 2}));
    EXPECT_EQ(transform(2)->position, glm::vec3(5, 0, 0));
    EXPECT_EQ(transform(2)->scale, glm::vec2(10, 10));
    scene.UpdateTransforms();
    EXPECT_EQ(transform(2)->globalPosition, torch);
    EXPECT_EQ(transform(3)->globalPosition, lamp);
    EDITOR::Redo();
    EXPECT_EQ(parents(), (std::vector<std::uint64_t>{none, none, 1}));

    // The properties show the link by name, and "None" for a root; never a number.
    EDITOR::Undo();
    const auto picker = [&](std::size_t row)
    { return imgui.CaptureText([&] { EDITOR::PropertiesWindow::DrawParentPicker(*editor, row, &editor->saved); }); };
    EXPECT_NE(picker(2).find("1: Player"), std::string::npos) << picker(2);
    EXPECT_NE(picker(1).find("None"), std::string::npos) << picker(1);
    // A link that would be circular is refused.
    EXPECT_FALSE(scene.SetParent(1, EntityID(3)));
    EXPECT_FALSE(scene.SetParent(1, EntityID(1)));
}

// Every act that changes the order of the list (deleting, and undoing or redoing an addition or a
// deletion; the outliner does not reorder) keeps the links on their entities in the file the scene is
// saved to: read back, each child names its parent, whose place has moved.
TEST_F(LevelEditorTest, ParentLinksSurviveReorderingSaveAndLoad)
{
    auto editor = MakeEditor(".\\content\\family.json");
    ECS::ScenePreset& scene = editor->view.scene;
    for (auto [name, position] : {std::pair{"Other", glm::vec2(-50, 0)}, {"Player", {100, 50}}, {"Torch", {5, 0}},
                                  {"Lamp", {0, -1}}, {"Rock", {9, 9}}})
        editor->Entities().push_back(Entity(name, position));
    ASSERT_TRUE(scene.SetParent(2, EntityID(1)));
    ASSERT_TRUE(scene.SetParent(3, EntityID(2)));
    ASSERT_TRUE(scene.SetParent(1, EntityID(4))); // a parent after its child
    editor->AddEntity(Entity("Added", {1, 1}));
    editor->DeleteEntity(0);
    editor->DeleteEntity(1); // the torch, then back: its child is its own again
    EDITOR::Undo();
    EDITOR::Undo();
    EDITOR::Redo(); // the first entity goes again
    EDITOR::Undo();
    EDITOR::Undo(); // the addition taken back, then made again
    EDITOR::Redo();
    editor->DeleteEntity(0);
    scene.UpdateTransforms();
    std::vector<glm::vec3> placed;
    for (const ECS::Archetype& entity : editor->Entities())
        placed.push_back(entity.GetComponent<ECS::Transform>()->globalPosition);
    editor->Save();
    ASSERT_TRUE(editor->saved);

    AssetManager::Get().UnloadAsset(editor->name);
    auto* loaded = static_cast<ECS::ScenePreset*>(AssetManager::Get().GetAsset(editor->name));
    ASSERT_NE(loaded, nullptr);
    const auto parentOf = [&](std::size_t row)
    {
        const std::uint64_t parent = loaded->ParentPositions()[row];
        return parent == ECS::ScenePreset::NoParent ? std::string("none") : loaded->entities[parent].name;
    };
    std::vector<std::string> names, parents;
    for (std::size_t row = 0; row < loaded->entities.size(); ++row)
    {
        names.push_back(loaded->entities[row].name);
        parents.push_back(parentOf(row));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Player", "Torch", "Lamp", "Rock", "Added"}));
    EXPECT_EQ(parents, (std::vector<std::string>{"Rock", "Player", "Torch", "none", "none"}));
    loaded->UpdateTransforms();
    for (std::size_t row = 0; row < loaded->entities.size(); ++row)
        EXPECT_EQ(loaded->entities[row].GetComponent<ECS::Transform>()->globalPosition, placed[row]) << names[row];
}

TEST_F(LevelEditorTest, SelectionChangesAreUndoable)
{
    auto editor = MakeEditor();
    for (const char* name : {"A", "B", "C"})
        editor->Entities().push_back(Entity(name, {0, 0}));
    editor->SelectSingle(1);
    editor->AddToSelection(2);
    editor->AddToSelection(0);
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{1, 2, 0}));
    editor->EmptySelection();
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_EQ(EDITOR::UndoCount(), 4u);

    EDITOR::Undo();
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{1, 2, 0}));
    EDITOR::Undo();
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{1, 2}));
    EDITOR::Undo();
    EDITOR::Undo();
    EXPECT_TRUE(editor->selection.empty());
    EDITOR::Redo();
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{1});

    // Redoing an addition of an entity that has gone since adds nothing.
    EDITOR::Redo();
    editor->Entities().resize(1);
    EDITOR::Undo();
    EDITOR::Redo();
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{1});
    editor->RemoveFromSelection(1);
    EXPECT_TRUE(editor->selection.empty());
}

TEST_F(LevelEditorTest, ActionsOfAClosedEditorDoNothing)
{
    auto editor = MakeEditor();
    editor->AddEntity(Entity("Kept", {0, 0}));
    editor->SelectSingle(0);
    editor->OnClose();
    EDITOR::Undo();
    EDITOR::Undo();
    EXPECT_EQ(editor->Entities().size(), 1u);
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{0});
}

TEST_F(LevelEditorTest, DuplicatesContinueTheHighestNumberOfTheirName)
{
    auto editor = MakeEditor();
    for (const char* name : {"Wall", "Wall3", "Wall12x", "Crate7", "A12", "", "99", "Big99999999999"})
        editor->Entities().push_back(Entity(name, {0, 0}));
    const struct
    {
        std::uint64_t row;
        const char* expected;
    } cases[] = {{0, "Wall13"}, {3, "Crate8"}, {4, "A13"}, {5, ""}, {6, "100"}, {7, "Big1"}};
    for (const auto& c : cases)
    {
        editor->selection = {c.row};
        editor->saved = true;
        editor->DuplicateEntity();
        EXPECT_EQ(editor->Entities().back().name, c.expected) << c.row;
        EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{editor->Entities().size() - 1});
        EXPECT_FALSE(editor->saved);
    }

    // Two selected: two additions, and the copies become the selection.
    EDITOR::ClearHistory();
    const std::uint64_t count = editor->Entities().size();
    editor->selection = {0, 3};
    editor->DuplicateEntity();
    EXPECT_EQ(EDITOR::UndoCount(), 2u);
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{count, count + 1}));
    EXPECT_EQ(editor->Entities()[count].name, "Wall14");
    EXPECT_EQ(editor->Entities()[count + 1].name, "Crate9");

    // Undone and redone, a copy keeps its new name.
    EDITOR::Undo();
    EDITOR::Redo();
    EXPECT_EQ(editor->Entities().back().name, "Crate9");
}

TEST_F(LevelEditorTest, SelectionCentreAveragesOwnTransformsOnly)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {10, 20}));
    editor->Entities().push_back(Entity("B", {30, -40}));
    editor->Entities().emplace_back(); // no Transform
    editor->selection = {2};
    EXPECT_FALSE(editor->SelectionHasTransform());
    editor->selection = {0, 1, 2, 9};
    EXPECT_TRUE(editor->SelectionHasTransform());
    EXPECT_EQ(editor->SelectionCentre(), glm::vec2(20.0f, -10.0f));
}

TEST_F(LevelEditorTest, WheelZoomStaysWithinItsLimits)
{
    auto editor = MakeEditor();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = At(0, -300);
    const auto wheel = [&](float step, int times)
    {
        for (int i = 0; i < times; ++i)
        {
            io.MouseWheel = step;
            Draw(*editor);
        }
    };
    wheel(0.0f, 1); // hovered from the next frame on
    wheel(1.0f, 2); // forward: closer
    EXPECT_NEAR(editor->zoom, 0.8f, 1e-5f);
    editor->zoom = 0.25f;
    wheel(1.0f, 2);
    EXPECT_EQ(editor->zoom, EDITOR::LevelEditor::MinZoom);
    editor->zoom = 9.95f;
    wheel(-1.0f, 2);
    EXPECT_EQ(editor->zoom, EDITOR::LevelEditor::MaxZoom);
    wheel(0.0f, 1);
    EXPECT_EQ(GraphicsSystem::fallbackZoom, EDITOR::LevelEditor::MaxZoom);
    wheel(1.0f, 1);
    EXPECT_NEAR(editor->zoom, 9.9f, 1e-5f);
}

TEST_F(LevelEditorTest, SavesTheSceneAndReopensIt)
{
    const std::string path = ".\\content\\leveleditorsave.json";
    {
        auto editor = MakeEditor(path);
        EXPECT_TRUE(editor->Entities().empty());
        editor->Entities().push_back(Entity("Wall", {75, -150}, {20, 30}));
        editor->Entities().push_back(Entity("Crate", {1, 2}));
        editor->MarkDirty();
        editor->Save();
        EXPECT_TRUE(editor->saved);
    }
    AssetManager::Get().UnloadAsset(path);
    auto reopened = MakeEditor(path);
    ASSERT_EQ(Names(*reopened), (std::vector<std::string>{"Wall", "Crate"}));
    const auto* wall = reopened->Entities()[0].GetComponent<ECS::Transform>();
    EXPECT_EQ(wall->position, glm::vec3(75, -150, 0));
    EXPECT_EQ(wall->scale, glm::vec2(20, 30));

    // Renamed while open (its file moved), it writes under the new name.
    reopened->Rename(".\\content\\levelrenamed.json");
    reopened->MarkDirty();
    reopened->Save();
    EXPECT_TRUE(std::filesystem::exists(WorkingFolder() / "content" / "levelrenamed.json") ||
                std::filesystem::exists(WorkingFolder() / "Content" / "levelrenamed.json"));

    // A folder in the file's place: nothing is written and the window stays unsaved.
    std::filesystem::create_directories(WorkingFolder() / "Content" / "levelblocked.json");
    auto blocked = MakeEditor(".\\content\\levelblocked.json");
    blocked->MarkDirty();
    blocked->Save();
    EXPECT_FALSE(blocked->saved);
}

// A scene written on disk by another program while its window is open is not replaced by the
// window's older copy without a word: the save is refused with a warning, and a second one writes.
TEST_F(LevelEditorTest, ASceneChangedOnDiskIsWrittenOverOnlyByASecondSave)
{
    const std::string path = ".\\content\\levelchanged.json";
    {
        auto first = MakeEditor(path);
        first->Entities().push_back(Entity("Wall", {0, 0}));
        first->MarkDirty();
        first->Save();
        ASSERT_TRUE(first->saved);
    }
    AssetManager::Get().UnloadAsset(path);
    const std::filesystem::path file = *Platform::ContentPath(path);
    auto editor = MakeEditor(path);
    editor->NoteFileTime();
    // Named as the file is on disk (as its dock's tab names it), once.
    const std::string refused = "[Warning]: levelchanged.json was not saved: its file was changed on disk after this "
                                "window loaded it, and saving would replace that change. Save again to write over "
                                "it, or close the window without saving and open the file again";
    const auto save = [&](const char* step, bool written)
    {
        TestSupport::LogCapture log;
        const std::string before = TestSupport::ReadFile(file);
        editor->Entities().push_back(Entity(step, {1, 2})); // an edit of the window's own
        editor->MarkDirty();
        editor->Save();
        EXPECT_EQ(editor->saved, written) << step;
        EXPECT_EQ(TestSupport::ReadFile(file) != before, written) << step;
        const auto texts = log.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), refused), written ? 0 : 1)
            << step << ::testing::PrintToString(texts);
    };
    const auto writtenElsewhere = [&]
    {
        // Another program's copy, a second later than what the window saw.
        TestSupport::WriteFile(file, TestSupport::ReadFile(file) + "\n");
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
    };

    save("unchanged on disk: written at once", true);
    writtenElsewhere();
    save("changed on disk: refused", false);
    save("saved again: written over", true);
    save("its own write is no change", true);
    writtenElsewhere();
    save("changed once more: refused again", false);
    save("saved again: written over", true);

    // What the file holds decides, not its stamp: a touched file, or the same bytes put in its place (a
    // `git stash` and `pop`, a sync tool), is no change; a rewrite that leaves the stamp as it was (as
    // many bytes, within a coarse clock's tick) is one.
    const auto later = [&]
    { std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2)); };
    later();
    save("touched: written at once", true);
    TestSupport::WriteFile(file.string() + ".new", TestSupport::ReadFile(file));
    std::filesystem::rename(file.string() + ".new", file);
    later();
    save("the same bytes put in its place: written at once", true);
    {
        const auto written = std::filesystem::last_write_time(file);
        std::string theirs = TestSupport::ReadFile(file);
        const std::size_t wall = theirs.find("\"Wall\"");
        ASSERT_NE(wall, std::string::npos);
        theirs.replace(wall, 6, "\"Wale\"");
        TestSupport::WriteFile(file, theirs);
        std::filesystem::last_write_time(file, written);
    }
    save("as many bytes rewritten within the clock's tick: refused", false);
}

TEST_F(LevelEditorTest, GizmoToolWithoutSelectionFallsBackToSelection)
{
    auto editor = MakeEditor();
    editor->currentTool = 1; // move
    Draw(*editor);
    EXPECT_EQ(editor->currentTool, 1); // an empty scene keeps it

    editor->Entities().push_back(Entity("A", {0, 0}));
    editor->currentTool = 1;
    Draw(*editor);
    EXPECT_EQ(editor->currentTool, 0);
    editor->currentTool = 3; // blockout needs no selection
    Draw(*editor);
    EXPECT_EQ(editor->currentTool, 3);
}

TEST_F(LevelEditorTest, KeysActOnlyOnTheFocusedEditor)
{
    auto editor = MakeEditor();
    // Not focused: another window has focus.
    const auto other = [] {
        ImGui::SetNextWindowFocus();
        ImGui::Begin("Other");
        ImGui::End();
    };
    Draw(*editor, other);
    Draw(*editor, other);
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[GLFW_KEY_A] = true;
    Draw(*editor, other);
    io.KeysDown[GLFW_KEY_A] = false;
    Draw(*editor, other);
    EXPECT_TRUE(editor->Entities().empty());

    Click(*editor, At(0, -300)); // focuses it
    imgui.Press(GLFW_KEY_A, Body(*editor));
    EXPECT_EQ(editor->Entities().size(), 1u);
    EXPECT_FALSE(editor->saved); // adding is a change of the scene
    imgui.Press(GLFW_KEY_T, Body(*editor));
    EXPECT_EQ(editor->currentTool, 3);
    editor->selection = {0}; // a gizmo tool needs a selection to stay current
    imgui.Press(GLFW_KEY_R, Body(*editor));
    EXPECT_EQ(editor->currentTool, 4);
}

// The tool keys choose a tool whichever pane of the editor has the keyboard (the outliner, after a
// choice there), but not while a text field is being edited, nor with Ctrl held.
TEST_F(LevelEditorTest, ToolKeysWorkFromAnyPaneButNotWhileTextIsEdited)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {0, 0}));
    editor->selection = {0};
    std::string text;
    bool editing = false;
    const auto outliner = [&] {
        ImGui::SetNextWindowFocus();
        ImGui::Begin("Outliner");
        if (editing)
            ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##Name", &text);
        ImGui::End();
    };
    Draw(*editor, outliner);
    const auto press = [&](int key)
    {
        ImGui::GetIO().KeysDown[key] = true;
        Draw(*editor, outliner);
        ImGui::GetIO().KeysDown[key] = false;
        Draw(*editor, outliner);
    };
    press(GLFW_KEY_W);
    EXPECT_EQ(editor->currentTool, 1);
    press(GLFW_KEY_E);
    EXPECT_EQ(editor->currentTool, 2);

    ImGui::GetIO().KeyCtrl = true;
    press(GLFW_KEY_R);
    ImGui::GetIO().KeyCtrl = false;
    EXPECT_EQ(editor->currentTool, 2);

    editing = true; // the name field takes the keyboard
    Draw(*editor, outliner);
    editing = false;
    Draw(*editor, outliner);
    ASSERT_NE(ImGui::GetActiveID(), 0u);
    press(GLFW_KEY_R);
    EXPECT_EQ(editor->currentTool, 2);
}

TEST_F(LevelEditorTest, FocusKeyCentresTheViewOnTheSelection)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {100, 50}));
    editor->Entities().push_back(Entity("B", {300, 150}));
    editor->selection = {0, 1};
    ImGui::GetIO().MousePos = At(0, -300);
    Draw(*editor); // hovered from the next frame on
    imgui.Press(GLFW_KEY_F, Body(*editor));
    EXPECT_EQ(editor->view.viewPosition, glm::vec2(-200.0f, -100.0f));
}

TEST_F(LevelEditorTest, EntityOptionsNeedOneSelectedEntityAndTakeCtrlD)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("Crate7", {0, 0}));
    editor->Entities().push_back(Entity("Wall", {100, 0}));
    Click(*editor, At(0, -300)); // focused
    editor->selection = {0, 1};
    editor->entityOptionsRequest = true;
    Draw(*editor);
    EXPECT_FALSE(editor->entityOptionsRequest); // dropped: two are selected
    EXPECT_FALSE(ImGui::IsPopupOpen("##EntityOptions", ImGuiPopupFlags_AnyPopupId));

    editor->selection = {0};
    editor->entityOptionsRequest = true;
    Draw(*editor);
    EXPECT_FALSE(editor->entityOptionsRequest);
    ImGui::GetIO().KeyCtrl = true;
    imgui.Press(GLFW_KEY_D, Body(*editor));
    ImGui::GetIO().KeyCtrl = false;
    ASSERT_EQ(editor->Entities().size(), 3u);
    EXPECT_EQ(editor->Entities()[2].name, "Crate8");
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{2});
}

// F1 runs the game on the scene, F2 builds it first; the "Debug" checkbox picks the configuration.
TEST_F(LevelEditorTest, RunKeysStartTheGameInTheChosenConfiguration)
{
    std::vector<std::vector<std::string>> started;
    const EDITOR::ProcessStarter previous = EDITOR::SetProcessStarter([&](const std::vector<std::string>& arguments) {
        started.push_back(arguments);
        return true;
    });
    auto editor = MakeEditor("MainScene.json");
    Click(*editor, At(0, -300)); // focused
    const bool debugBefore = EDITOR::LevelEditor::debugBuild;
    for (bool debug : {false, true})
    {
        EDITOR::LevelEditor::debugBuild = debug;
        imgui.Press(GLFW_KEY_F1, Body(*editor));
        imgui.Press(GLFW_KEY_F2, Body(*editor));
    }
    EDITOR::LevelEditor::debugBuild = debugBefore;
    EDITOR::SetProcessStarter(previous);

    ASSERT_EQ(started.size(), 4u);
    const auto tail = [](const std::vector<std::string>& arguments)
    { return std::vector<std::string>(arguments.begin() + 2, arguments.end()); };
    EXPECT_EQ(tail(started[0]), (std::vector<std::string>{"MainScene.json", "Release"}));
    EXPECT_EQ(tail(started[1]), (std::vector<std::string>{"Run", "MainScene.json", "Release"}));
    EXPECT_EQ(tail(started[2]), (std::vector<std::string>{"MainScene.json", "Debug"}));
    EXPECT_EQ(tail(started[3]), (std::vector<std::string>{"Run", "MainScene.json", "Debug"}));
    EXPECT_NE(started[0][1].find("Run.sh"), std::string::npos);
    EXPECT_NE(started[1][1].find("Build.sh"), std::string::npos);
}

// The add-component popup adds a default component of the chosen type to the one selected entity,
// once; with nothing chosen it adds nothing. It belongs to the properties window, whose "Add"
// button asks for it, and opens there, under the mouse.
TEST_F(LevelEditorTest, AddComponentPopupAddsTheChosenType)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {0, 0}));
    editor->selection = {0};
    EDITOR::PropertiesWindow properties(editor);
    const auto body = [&]
    {
        Body(*editor)();
        ImGui::SetNextWindowPos(ImVec2(1400.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(500.0f, 800.0f));
        ImGui::Begin(properties.name.c_str(), nullptr, ImGuiWindowFlags_NoMove);
        properties.DoDraw();
        ImGui::End();
    };
    ImGuiIO& io = ImGui::GetIO();
    const auto addOnce = [&] {
        io.MousePos = ImVec2(1500.0f, 300.0f);
        imgui.Frame(body);
        editor->addComponentRequest = true;
        imgui.Frame(body); // the popup opens under the mouse
        imgui.Frame(body);
        ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->ParentWindow, nullptr);
        EXPECT_EQ(popup->ParentWindow->RootWindow, ImGui::FindWindowByName(properties.name.c_str()));
        EXPECT_NEAR(popup->Pos.x, 1500.0f, 20.0f);
        EXPECT_NEAR(popup->Pos.y, 300.0f, 20.0f);
        // Below the "Preset" checkbox and the type's combo.
        const ImGuiStyle& style = ImGui::GetStyle();
        const float row = ImGui::GetFrameHeight() + style.ItemSpacing.y;
        imgui.Click(popup->Pos.x + style.WindowPadding.x + 10.0f,
                    popup->Pos.y + style.WindowPadding.y + 2.0f * row + ImGui::GetFrameHeight() / 2.0f, body);
    };

    EDITOR::LevelEditor::chosenComponentType = nullptr; // the base type: nothing to add
    addOnce();
    EXPECT_EQ(editor->Entities()[0].components.size(), 1u);
    EXPECT_FALSE(editor->saved); // the window was marked: the button was pressed

    EDITOR::LevelEditor::chosenComponentType = &Reflection::Database::GetType<ECS::Collider>();
    addOnce();
    EXPECT_NE(editor->Entities()[0].GetComponent<ECS::Collider>(), nullptr);
    EXPECT_EQ(editor->Entities()[0].components.size(), 2u);
    addOnce(); // a type already there is not added again
    EXPECT_EQ(editor->Entities()[0].components.size(), 2u);
    EXPECT_EQ(EDITOR::UndoCount(), 0u); // not undoable

    // The newcomer's guide bakes a nav mesh so: an empty entity (A) named "Area", then a Transform and a
    // NavMesh picked in the list by the names it shows.
    editor->Entities().emplace_back();
    editor->Entities().back().name = "Area";
    editor->selection = {1};
    for (const char* listed : {"Transform", "NavMesh"})
    {
        EDITOR::LevelEditor::chosenComponentType = &Reflection::Database::GetTypeByName(listed);
        ASSERT_TRUE(EDITOR::LevelEditor::chosenComponentType->IsDerivedFrom<ECS::Component>()) << listed;
        addOnce();
    }
    ASSERT_NE(editor->Entities()[1].GetComponent<ECS::NavMeshComponent>(), nullptr);
    ECS::Transform* area = editor->Entities()[1].GetComponent<ECS::Transform>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->scale, glm::vec2(1.0f, 1.0f)) << "a Transform added by hand";

    // Baked before its scale is typed, the area is less than a cell: nothing is baked, the log says
    // why, and the Transform keeps its scale (a Graphics added next still has a size to draw at).
    {
        TestSupport::LogCapture log;
        editor->BakeNavMeshes();
        EXPECT_TRUE(log.Contains("[Warning]: Bake Nav: Area baked nothing: its area is smaller than one cell: 1 x 1 "
                                 "world units hold 0 x 0 whole cells of 50 (the Transform's scale is the area's width "
                                 "and height)"))
            << ::testing::PrintToString(log.Texts());
        Draw(*editor);
        EXPECT_EQ(area->scale, glm::vec2(1.0f, 1.0f));
        EXPECT_EQ(area->globalScale, glm::vec2(1.0f, 1.0f));
    }

    area->scale = {400.0f, 200.0f};
    TestSupport::LogCapture log;
    editor->BakeNavMeshes();
    const auto texts = log.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.rfind("[Message]: Bake Nav: Area baked ", 0) == 0; }))
        << ::testing::PrintToString(texts);
    EDITOR::LevelEditor::chosenComponentType = nullptr;
}

// The list of the Add popup is in name order (the database's own order is by type id), and picking
// its first line picks the first name: the list drawn is the one sorted.
TEST_F(LevelEditorTest, AddComponentListIsSortedByName)
{
    const auto types = EDITOR::LevelEditor::AddableComponentTypes();
    std::vector<std::string> names;
    for (const Reflection::TypeInfo* type : types)
        names.push_back(type->name);
    ASSERT_GT(names.size(), 5u);
    for (const char* listed : {"Transform", "NavMesh", "Collider", "Light"})
        EXPECT_NE(std::find(names.begin(), names.end(), listed), names.end()) << listed;
    EXPECT_EQ(std::find(names.begin(), names.end(), "Component"), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const std::string& a, const std::string& b)
                               { return Platform::ToLowerAscii(a) < Platform::ToLowerAscii(b); }))
        << ::testing::PrintToString(names);

    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {0, 0}));
    editor->selection = {0};
    EDITOR::PropertiesWindow properties(editor);
    const auto body = [&]
    {
        ImGui::SetNextWindowPos(ImVec2(1400.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(500.0f, 800.0f));
        ImGui::Begin(properties.name.c_str(), nullptr, ImGuiWindowFlags_NoMove);
        properties.DoDraw();
        ImGui::End();
    };
    EDITOR::LevelEditor::chosenComponentType = nullptr;
    ImGui::GetIO().MousePos = ImVec2(1500.0f, 300.0f);
    imgui.Frame(body);
    editor->addComponentRequest = true;
    imgui.Frame(body);
    imgui.Frame(body);
    const ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    // The combo lies below the "Preset" checkbox; its list opens under it, the first line at its top.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = ImGui::GetFrameHeight() + style.ItemSpacing.y;
    const float comboY = popup->Pos.y + style.WindowPadding.y + row + ImGui::GetFrameHeight() / 2.0f;
    imgui.Click(popup->Pos.x + style.WindowPadding.x + 20.0f, comboY, body);
    imgui.Frame(body);
    imgui.Click(popup->Pos.x + style.WindowPadding.x + 20.0f,
                comboY + ImGui::GetFrameHeight() / 2.0f + style.WindowPadding.y + ImGui::GetTextLineHeight() / 2.0f +
                    2.0f,
                body);
    ASSERT_NE(EDITOR::LevelEditor::chosenComponentType, nullptr);
    EXPECT_EQ(EDITOR::LevelEditor::chosenComponentType->name, names.front());
    EDITOR::LevelEditor::chosenComponentType = nullptr;
}

// Numbers typed into the selected entity's Transform in the properties window are an undo step each,
// as a gizmo drag is (the guide's Ctrl+Z); a number left with Escape is no step and no change.
TEST_F(LevelEditorTest, TypedTransformNumbersAreOneUndoStepEach)
{
    auto editor = MakeEditor();
    editor->Entities().push_back(Entity("A", {10.0f, 20.0f}));
    editor->selection = {0};
    EDITOR::PropertiesWindow properties(editor);
    const auto body = [&]
    {
        ImGui::SetNextWindowPos(ImVec2(1400.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(500.0f, 900.0f));
        ImGui::Begin(properties.name.c_str(), nullptr, ImGuiWindowFlags_NoMove);
        properties.DoDraw();
        ImGui::End();
    };
    ECS::Archetype& entity = editor->Entities()[0];
    ECS::Transform* transform = entity.GetComponent<ECS::Transform>();
    ASSERT_NE(transform, nullptr);

    // The ids the inspector pushes down to the Transform's tree node and its fields.
    const auto& archetypeType = Reflection::Database::GetType<ECS::Archetype>();
    const auto& archetypeFields = archetypeType.properties;
    const auto listed = std::find_if(archetypeFields.begin(), archetypeFields.end(),
                                     [](const Reflection::Property& p) { return p.name == "components"; });
    ASSERT_NE(listed, archetypeFields.end());
    const auto pushPointer = [](const void* pointer, ImGuiID seed)
    { return ImHashData(&pointer, sizeof pointer, seed); };
    const auto pushInt = [](int value, ImGuiID seed) { return ImHashData(&value, sizeof value, seed); };
    // The window keys the entity by its identity, its component list each component by itself.
    ImGuiID seed = pushPointer(&entity, pushPointer(EDITOR::EntityKey(entity), ImHashStr(properties.name.c_str())));
    seed = pushInt(static_cast<int>(listed - archetypeFields.begin()), ImHashStr(listed->group.c_str(), 0, seed));
    seed = pushPointer(transform, seed);
    const ImGuiID node = ImHashStr("Transform", 0, ImHashStr("Transform", 0, seed));
    const auto& fields = Reflection::Database::GetType<ECS::Transform>().properties;
    const auto fieldSeed = [&](const char* name)
    {
        const auto found =
            std::find_if(fields.begin(), fields.end(), [&](const Reflection::Property& p) { return p.name == name; });
        return pushInt(static_cast<int>(found - fields.begin()),
                       ImHashStr(found->group.c_str(), 0, pushPointer(transform, node)));
    };
    const ImGuiID rotation = ImHashStr("##VarInput", 0, fieldSeed("rotation"));
    const ImGuiID positionX = ImHashStr("", 0, pushInt(0, ImHashStr("##VecName", 0, fieldSeed("position"))));
    const ImGuiID positionY = ImHashStr("", 0, pushInt(1, ImHashStr("##VecName", 0, fieldSeed("position"))));

    imgui.Frame(body);
    ImGui::FindWindowByName(properties.name.c_str())->StateStorage.SetInt(node, 1); // the Transform opened
    imgui.Frame(body);
    ImGuiIO& io = ImGui::GetIO();
    // Ctrl+click turns the drag field into a text field; the keys come a frame each, then the end key.
    // A field is looked for down the window's middle (where a vector shows its second number, `row`),
    // then along the row it lies on.
    const auto typeInto = [&](ImGuiID id, ImGuiID row, const char* typed, int endKey)
    {
        float y = 100.0f;
        for (; y < 1000.0f; y += 3.0f)
        {
            io.MousePos = ImVec2(1650.0f, y);
            imgui.Frame(body);
            if (GImGui->HoveredId == row || GImGui->HoveredId == id)
                break;
        }
        for (float x = 1400.0f; x < 1900.0f; x += 8.0f)
        {
            io.MousePos = ImVec2(x, y);
            imgui.Frame(body);
            if (GImGui->HoveredId != id)
                continue;
            io.KeyCtrl = true;
            imgui.Click(x, y, body);
            io.KeyCtrl = false;
            for (const char* key = typed; *key != '\0'; ++key)
            {
                io.AddInputCharacter(static_cast<unsigned char>(*key));
                imgui.Frame(body);
            }
            imgui.Press(endKey, body);
            imgui.Frame(body);
            return true;
        }
        return false;
    };

    const float rotationBefore = transform->rotation;
    ASSERT_TRUE(typeInto(rotation, rotation, "45", GLFW_KEY_ENTER));
    EXPECT_EQ(transform->rotation, 45.0f);
    ASSERT_TRUE(typeInto(positionX, positionY, "300", GLFW_KEY_ENTER));
    EXPECT_EQ(transform->position.x, 300.0f);
    EXPECT_EQ(EDITOR::UndoCount(), 2u) << "one step per field";
    EXPECT_FALSE(editor->saved);

    editor->saved = true;
    properties.saved = true;
    ASSERT_TRUE(typeInto(rotation, rotation, "90", GLFW_KEY_ESCAPE));
    EXPECT_EQ(transform->rotation, 45.0f);
    EXPECT_EQ(EDITOR::UndoCount(), 2u) << "Escape is no step";
    EXPECT_TRUE(editor->saved) << "Escape leaves nothing unsaved";
    EXPECT_TRUE(properties.saved);

    EXPECT_EQ(EDITOR::Undo(), editor.get());
    EXPECT_EQ(transform->position.x, 10.0f);
    EXPECT_EQ(transform->rotation, 45.0f);
    EXPECT_FALSE(editor->saved);
    EDITOR::Undo();
    EXPECT_EQ(transform->rotation, rotationBefore);
    EDITOR::Redo();
    EDITOR::Redo();
    EXPECT_EQ(transform->rotation, 45.0f);
    EXPECT_EQ(transform->position.x, 300.0f);
    EXPECT_EQ(transform->position.y, 20.0f);
}

// A scene opens in a dock of its own from inside a frame (the browser's double click), after the
// open level editors drew their toolbars with the shared icons: the icons they drew must still be
// textures when ImGui renders the frame, or OpenGL reports an invalid operation.
TEST_F(LevelEditorTest, OpeningAnotherSceneKeepsTheIconsOfThisFrameAndRaisesNoGlError)
{
    for (const char* icon : {"SelectionIcon.png", "BlockoutIcon.png", "ScaleIcon.png", "RotationIcon.png"})
    {
        std::filesystem::create_directories(WorkingFolder() / "EditorAssets");
        std::filesystem::copy_file(std::filesystem::path(MARROWFEN_SOURCE_DIR) / "EditorAssets" / icon,
                                   WorkingFolder() / "EditorAssets" / icon,
                                   std::filesystem::copy_options::overwrite_existing);
        AssetDatabase::Get().AddFile(".\\editorassets\\" + Platform::ToLowerAscii(icon));
    }
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 450"));
    auto first = MakeEditor();
    std::shared_ptr<EDITOR::LevelEditor> second;
    const auto frame = [&](const std::function<void()>& after)
    {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
        ImGui::Begin("Main");
        first->DoDraw();
        ImGui::End();
        if (after)
            after();
        ImGui::Render();
        while (glGetError() != GL_NO_ERROR)
        {
        }
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        return glGetError();
    };
    EXPECT_EQ(frame({}), static_cast<GLenum>(GL_NO_ERROR));
    const unsigned int drawn = EDITOR::IconTexture(EDITOR::FindIcon(EDITOR::LevelEditor::SelectionIcon));
    ASSERT_NE(drawn, 0u);
    EXPECT_EQ(frame([&] { second = MakeEditor("Other.json"); }), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(glIsTexture(drawn));
    EXPECT_EQ(EDITOR::IconTexture(EDITOR::FindIcon(EDITOR::LevelEditor::SelectionIcon)), drawn);
    ImGui_ImplOpenGL3_Shutdown();
}

// "Bake Nav" says what it baked, or why nothing was.
TEST_F(LevelEditorTest, BakeNavSaysWhatItBakedOrWhyNothing)
{
    auto editor = MakeEditor("Garden.json");
    {
        TestSupport::LogCapture log;
        editor->BakeNavMeshes();
        EXPECT_TRUE(log.Contains("[Warning]: Bake Nav: Garden.json has no entity with a NavMesh and a "
                                 "Transform; nothing was baked (add a NavMesh to an entity whose Transform "
                                 "covers the area)"));
        EXPECT_TRUE(editor->saved);
    }
    ECS::Archetype area = Entity("Area", {0, 0}, {200, 100});
    area.AddComponent(ECS::ComponentId<ECS::NavMeshComponent>());
    editor->Entities().push_back(area);
    ECS::Archetype loose;
    loose.name = "Loose";
    loose.AddComponent(ECS::ComponentId<ECS::NavMeshComponent>());
    editor->Entities().push_back(loose);
    // A Transform of no size, on an entity not named yet (named as the outliner lists it).
    ECS::Archetype flat = Entity("", {0, 0}, {0, 0});
    flat.AddComponent(ECS::ComponentId<ECS::NavMeshComponent>());
    editor->Entities().push_back(flat);

    TestSupport::LogCapture log;
    editor->BakeNavMeshes();
    const auto* mesh = editor->Entities()[0].GetComponent<ECS::NavMeshComponent>();
    ASSERT_FALSE(mesh->Data.empty());
    std::size_t links = 0;
    for (const ECS::NavNode& node : mesh->Data)
        links += node.Links.size();
    const std::string baked = "[Message]: Bake Nav: Area baked " + std::to_string(mesh->Data.size()) + " nodes and " +
                              std::to_string(links) + " links in ";
    const auto texts = log.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(baked, 0) == 0; }))
        << baked;
    EXPECT_TRUE(log.Contains("[Warning]: Bake Nav: Loose has a NavMesh but no Transform to give its area; "
                             "not baked"));
    EXPECT_TRUE(
        log.Contains("[Warning]: Bake Nav: No_Name baked nothing: its area is smaller than one cell: 0 x 0 world "
                     "units hold 0 x 0 whole cells of 50 (the Transform's scale is the area's width and "
                     "height)"))
        << ::testing::PrintToString(texts);
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(),
                             [](const std::string& t)
                             { return t.rfind("[Message]: Bake Nav: No_Name baked 0 nodes", 0) == 0; }));
    EXPECT_FALSE(editor->saved);
}

// In a narrow pane the toolbar wraps onto more rows: "Bake Nav" and the rest stay within reach.
TEST_F(LevelEditorTest, TheToolbarWrapsInANarrowPane)
{
    auto editor = MakeEditor("Garden.json");
    const auto narrow = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(700.0f, 800.0f));
        ImGui::Begin("Narrow", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
        editor->DoDraw();
        ImGui::End();
    };
    for (int i = 0; i < 3; ++i)
        imgui.Frame(narrow);
    EXPECT_GT(editor->toolbarHeight, EDITOR::LevelEditor::ToolbarRowHeight);
    ImGuiID bake = 0;
    float toolbarBottom = 0.0f;
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).find("##Toolbar") != std::string::npos)
        {
            bake = window->GetID("Bake Nav");
            toolbarBottom = window->Pos.y + window->Size.y;
        }
    ASSERT_NE(bake, 0u);
    TestSupport::LogCapture log;
    // The mouse searches the toolbar only: each point is a frame that draws the whole level editor.
    ASSERT_TRUE(imgui.ClickItem(bake, narrow, 700.0f, toolbarBottom));
    EXPECT_TRUE(log.Contains("[Warning]: Bake Nav: Garden.json has no entity with a NavMesh and a "
                             "Transform; nothing was baked (add a NavMesh to an entity whose Transform "
                             "covers the area)"));
}
