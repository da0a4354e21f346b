/*
 * Drives the level editor's companion windows through ImGui frames with made-up mouse and key
 * input, then checks the editor's selection, entities and flags, or the text a window draws. The
 * fixture starts every test with three entities, "A", an unnamed one and "C", at indices 0 to 2.
 * The outliner and the properties window meet in the one editor object, whose selection holds
 * entity indices, so a test may either click for a selection or assign it. The log window and
 * component removal are tested without that editor.
 */
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "LevelEditorFixture.h"
#include "editor/LogWindow.h"
#include "editor/Outliner.h"
#include "editor/PropertiesWindow.h"
#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "engine/ecs/Transform.h"

class OutlinerTest : public LevelEditorTest
{
protected:
    void SetUp() override
    {
        LevelEditorTest::SetUp();
        editor = MakeEditor();
        for (const char* name : {"A", "", "C"})
            editor->Entities().push_back(Entity(name, {0, 0}));
        outliner = std::make_shared<EDITOR::Outliner>(editor);
    }

    // The outliner as the host draws it, at the top left, focused.
    std::function<void()> OutlinerBody()
    {
        // The function captures this, so it must not outlive the fixture.
        return [this]
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f));
            ImGui::SetNextWindowFocus();
            // Without a title bar the first row starts right below the window padding, which Row()
            // counts on.
            ImGui::Begin(outliner->name.c_str(), nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
            outliner->DoDraw();
            ImGui::End();
        };
    }

    // The middle of a row: rows follow the window padding one text line and spacing apart.
    static ImVec2 Row(int row)
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        // With a font size of 13, a spacing of 4 and a padding of 8, a line is 17 high and row 2
        // has its middle at 8 + 34 + 6.5 = 48.5.
        const float line = ImGui::GetFontSize() + style.ItemSpacing.y;
        return ImVec2(60.0f, style.WindowPadding.y + line * static_cast<float>(row) + ImGui::GetFontSize() / 2.0f);
    }

    // Takes three frames, since ImGui finds clicks by comparing the button's state between frames:
    // the mouse arrives, the button goes down, the button comes up. Modifier keys set by the
    // caller stay held through all three.
    void ClickRow(int row, int button = 0)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = Row(row);
        imgui.Frame(OutlinerBody());
        io.MouseDown[button] = true;
        imgui.Frame(OutlinerBody());
        io.MouseDown[button] = false;
        imgui.Frame(OutlinerBody());
    }

    std::shared_ptr<EDITOR::LevelEditor> editor;
    std::shared_ptr<EDITOR::Outliner> outliner;
};

TEST_F(OutlinerTest, ListsEveryEntityUnnamedOnesAsNoName)
{
    EXPECT_EQ(outliner->name, "Outliner##MainScene.json");
    EXPECT_EQ(imgui.CaptureText([&] { outliner->DoDraw(); }), "A\nNo_Name\nC");
    EDITOR::Outliner alone(nullptr);
    EXPECT_EQ(imgui.CaptureText([&] { alone.DoDraw(); }), "");

    // Closing the level editor's tab frees it while its companions stay open.
    EDITOR::PropertiesWindow properties(editor);
    // Row 0 is selected so that the properties window would have an entity to show if the editor
    // still lived.
    editor->selection = {0};
    editor.reset();
    EXPECT_EQ(imgui.CaptureText([&] { outliner->DoDraw(); }), "");
    EXPECT_EQ(imgui.CaptureText([&] { properties.DoDraw(); }), "");
}

TEST_F(OutlinerTest, ClicksWithModifiersEditTheSelection)
{
    imgui.Frame(OutlinerBody());
    ClickRow(0);
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{0});
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = true;
    ClickRow(2);
    io.KeyShift = false;
    EXPECT_EQ(editor->selection, (std::vector<std::uint64_t>{0, 2}));
    // Taken after the Shift click, so that the Ctrl click alone is measured against it.
    const std::size_t recorded = EDITOR::UndoCount();

    // Ctrl on a selected row takes it out, unrecorded.
    io.KeyCtrl = true;
    ClickRow(0);
    io.KeyCtrl = false;
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{2});
    EXPECT_EQ(EDITOR::UndoCount(), recorded);

    // A plain click on a selected row selects it alone; below the rows it empties the selection.
    editor->selection = {1, 2};
    ClickRow(2);
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{2});
    // Only rows 0 to 2 exist; row 10 is blank space that still has to lie within the window's
    // height of 400.
    ClickRow(10);
    EXPECT_TRUE(editor->selection.empty());
}

TEST_F(OutlinerTest, RightClickAsksForEntityOptions)
{
    imgui.Frame(OutlinerBody());
    editor->selection = {0};
    ImGui::GetIO().KeyShift = true;
    ClickRow(2, 1);
    ImGui::GetIO().KeyShift = false;
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{0}); // unchanged with Shift
    EXPECT_TRUE(editor->entityOptionsRequest);

    // Cleared by hand so that the second right click has to raise it again.
    editor->entityOptionsRequest = false;
    ClickRow(1, 1);
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{1});
    EXPECT_TRUE(editor->entityOptionsRequest);
}

TEST_F(OutlinerTest, DeleteRemovesTheOneSelectedEntity)
{
    editor->selection = {0, 2};
    imgui.Press(GLFW_KEY_DELETE, OutlinerBody());
    EXPECT_EQ(editor->Entities().size(), 3u); // two selected: nothing

    editor->selection = {2};
    imgui.Press(GLFW_KEY_DELETE, OutlinerBody());
    ASSERT_EQ(editor->Entities().size(), 2u);
    // Index 2 no longer exists among the two entities left, so the selection falls back to row 0.
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{0});
    EXPECT_FALSE(editor->saved);
    EXPECT_FALSE(outliner->saved);
    // Undo puts the entity back at its old index, not just anywhere in the list.
    EDITOR::Undo();
    EXPECT_EQ(editor->Entities().size(), 3u);
    EXPECT_EQ(editor->Entities()[2].name, "C");

    // The last entity gone: the selection names row 0 of an empty scene, and the properties
    // window draws nothing over it.
    editor->Entities().resize(1);
    editor->selection = {0};
    imgui.Press(GLFW_KEY_DELETE, OutlinerBody());
    EXPECT_TRUE(editor->Entities().empty());
    EXPECT_EQ(editor->selection, std::vector<std::uint64_t>{0});
    EDITOR::PropertiesWindow properties(editor);
    EXPECT_EQ(imgui.CaptureText([&] { properties.DoDraw(); }), "");
}

TEST_F(OutlinerTest, PropertiesShowOnlyASingleSelection)
{
    EDITOR::PropertiesWindow properties(editor);
    EXPECT_EQ(properties.name, "Properties##MainScene.json");
    const auto text = [&] { return imgui.CaptureText([&] { properties.DoDraw(); }); };
    EXPECT_EQ(text(), "");
    editor->selection = {0, 2};
    EXPECT_EQ(text(), "");
    // Index 7 is past the three entities: a stale selection has to draw nothing rather than read
    // outside the list.
    editor->selection = {7};
    EXPECT_EQ(text(), "");
    editor->selection = {0};
    const std::string shown = text();
    EXPECT_NE(shown.find("Add"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Transform"), std::string::npos) << shown;
}

TEST_F(OutlinerTest, RemovingAComponentKeepsSharedEntriesOnTheirComponents)
{
    ECS::Transform a, b, c, d;
    ECS::Archetype archetype;
    archetype.components = {&a, &b, &c, &d};
    archetype.sharedPositions = {1, 3};
    // sharedPositions holds indices into components. Removing index 1 drops the entry 1, which
    // named b, and lowers 3 to 2, where d now stands.
    EDITOR::PropertiesWindow::RemoveComponent(archetype, 1);
    EXPECT_EQ(archetype.components, (std::vector<ECS::Component*>{&a, &c, &d}));
    EXPECT_EQ(archetype.sharedPositions, std::vector<std::uint64_t>{2});
    // Index 0 is not shared, so no entry goes, but d moves down once more and its entry falls from
    // 2 to 1.
    EDITOR::PropertiesWindow::RemoveComponent(archetype, 0);
    EXPECT_EQ(archetype.sharedPositions, std::vector<std::uint64_t>{1});
    EDITOR::PropertiesWindow::RemoveComponent(archetype, 5); // outside: nothing
    EXPECT_EQ(archetype.components.size(), 2u);
    // The components are locals of this test, so the archetype gives up its pointers to them
    // before it is destroyed.
    archetype.components.clear();
}

TEST_F(OutlinerTest, LogWindowShowsRepeatsAndTextsVerbatim)
{
    // A reference, so that the assignment below installs the log in the singleton itself; one that
    // already exists is kept.
    auto& log = LogSystem::Get().impl;
    if (!log)
        log = std::make_shared<LogSystem::Impl>();
    for (int i = 0; i < 3; ++i)
        Logging::Log("repeated line");
    // The %d would be altered if the window passed the text to ImGui as a format string.
    Logging::LogWarning("100%d sure");
    EDITOR::LogWindow window("LogWindow##MainScene.json");
    const std::string shown = imgui.CaptureText([&] { window.DoDraw(); });
    EXPECT_NE(shown.find("[3]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("repeated line"), std::string::npos) << shown;
    EXPECT_NE(shown.find("100%d sure"), std::string::npos) << shown;
}
