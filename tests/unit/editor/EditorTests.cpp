/*
 * Checks how an Editor keeps its docks and windows, and when a window counts as saved. The tests
 * call AddDock, AddWindow and Save directly and then read the public fields, without drawing a
 * frame; Panel is a bare window whose saving can be made to fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "editor/Editor.h"

using namespace EDITOR;

namespace
{
    class Panel : public EditorWindow
    {
    public:
        explicit Panel(const std::string& name, bool fails = false) : EditorWindow(name, true), fails(fails) {}
        void DoDraw() override {}
        void DoSave() override
        {
            if (fails)
                throw std::runtime_error("disk full");
        }
        bool fails;
    };
}

TEST(EditorDocks, AddDockKeepsTheFirstOfEachName)
{
    Editor editor;
    editor.AddDock("Main", false, false);
    // Both flags are flipped, so a call that overwrote the first dock would show in the checks
    // below.
    editor.AddDock("Main", true, true);
    ASSERT_EQ(editor.docks.size(), 1u);
    EXPECT_FALSE(editor.docks[0].secondary);
    EXPECT_FALSE(editor.docks[0].assetWindow);
    EXPECT_TRUE(editor.docks[0].open);
}

TEST(EditorDocks, AddWindowMakesMissingDocksAndRefusesDuplicateNames)
{
    Editor editor;
    editor.AddDock("Main", false, false);
    auto first = std::make_shared<Panel>("Outliner##a");
    std::weak_ptr<Panel> refused;
    editor.AddWindow("Main", first);
    {
        auto twin = std::make_shared<Panel>("Outliner##a");
        refused = twin;
        // Moved in, so the test keeps no reference of its own and the weak pointer expires once
        // the editor lets the twin go.
        editor.AddWindow("Main", std::move(twin));
    }
    EXPECT_TRUE(refused.expired()); // nobody else held it
    editor.AddWindow("Other", std::make_shared<Panel>("Outliner##a"));

    ASSERT_EQ(editor.docks.size(), 2u);
    ASSERT_EQ(editor.docks[0].windows.size(), 1u);
    EXPECT_EQ(editor.docks[0].windows[0], first);
    EXPECT_EQ(editor.docks[1].name, "Other");
    EXPECT_TRUE(editor.docks[1].secondary);
    EXPECT_FALSE(editor.docks[1].assetWindow);
    EXPECT_EQ(editor.docks[1].windows.size(), 1u);
}

TEST(EditorWindows, SaveMarksSavedOnlyWhenTheDocumentWasWritten)
{
    Panel panel("a.json", true);
    panel.MarkDirty();
    // DoSave throws here and the test has no catch, so Save must hold the exception back itself.
    panel.Save();
    EXPECT_FALSE(panel.saved);
    panel.fails = false;
    panel.Save();
    EXPECT_TRUE(panel.saved);
}
