#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/BTEditorProperties.h"
#include "editor/BehaviorTreeEditor.h"
#include "editor/Editor.h"
#include "support/HeadlessImGui.h"
#include "unit/assets/ContentFixture.h"

namespace EditorTests
{
    // A content tree holding one behaviour tree, an active editor object, the tree editor and its
    // properties window over it, and a headless ImGui that draws them as the host does: the tree
    // editor fills x 0..1200, the properties window x 1200..1920.
    //
    // The tree ".\content\behaviortrees\guard.json": entry (100, 50) -> Root, a Selector at (100, 300)
    // with children Walk (LogicNode "Patrol" at (0, 600), one decorator) and Rest (WaitNode at (400, 600)).
    class TreeEditorFixture : public ::testing::Test, public AssetTests::ContentFixture
    {
    public:
        // The host's drawing of one window: Begin with the window's name, DoDraw, End.
        static void DrawWindow(EDITOR::EditorWindow& window, float x, float width);

    protected:
        TreeEditorFixture();
        ~TreeEditorFixture() override;

        static constexpr const char* TreePath = ".\\content\\behaviortrees\\guard.json";
        static std::string TreeJson();
        std::filesystem::path TreeFile() const;

        void DrawBoth();
        void Frame()
        {
            imgui.Frame([this] { DrawBoth(); });
        }
        // Clicks the index-th item of the innermost open popup or menu.
        void ClickPopupItem(int index);

        TestSupport::HeadlessImGui imgui;
        EDITOR::Editor editor;
        std::shared_ptr<EDITOR::BehaviorTreeEditor> treeEditor;
        std::shared_ptr<EDITOR::BTEditorProperties> properties;
    };
} // namespace EditorTests
