#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/DockView.h"
#include "editor/Editor.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

using namespace EDITOR;

namespace
{
    class Panel : public EditorWindow
    {
    public:
        explicit Panel(const std::string& name, std::function<void()> contents = {})
            : EditorWindow(name, true), contents(std::move(contents))
        {
        }
        void DoDraw() override
        {
            ++draws;
            if (contents)
                contents();
        }
        void DoSave() override { ++saves; }
        void OnClose() override
        {
            ++closes;
            if (closeCounter != nullptr)
                ++*closeCounter;
        }

        std::function<void()> contents;
        int draws = 0;
        int saves = 0;
        int closes = 0;
        int* closeCounter = nullptr; // outlives the window
    };

    class Docks : public ::testing::Test
    {
    protected:
        std::shared_ptr<Panel> Add(const std::string& dock, const std::string& name,
                                   std::function<void()> contents = {})
        {
            auto panel = std::make_shared<Panel>(name, std::move(contents));
            editor.AddWindow(dock, panel);
            return panel;
        }

        void Frame(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                gui.Frame(draw);
        }

        static ImGuiTabBar* TabBar(const char* dock)
        {
            const ImGuiWindow* window = ImGui::FindWindowByName(dock);
            return window == nullptr ? nullptr : GImGui->TabBars.GetByKey(ImHashStr("##Windows", 0, window->ID));
        }

        static std::vector<std::string> TabNames(const char* dock)
        {
            std::vector<std::string> names;
            if (ImGuiTabBar* bar = TabBar(dock))
                for (const ImGuiTabItem& tab : bar->Tabs)
                    names.push_back(bar->GetTabName(&tab));
            return names;
        }

        static const ImGuiTabItem* Tab(const char* dock, const std::string& name)
        {
            if (ImGuiTabBar* bar = TabBar(dock))
                for (const ImGuiTabItem& tab : bar->Tabs)
                    if (bar->GetTabName(&tab) == name)
                        return &tab;
            return nullptr;
        }

        static bool Shown(const char* window)
        {
            const ImGuiWindow* found = ImGui::FindWindowByName(window);
            return found != nullptr && found->Active;
        }

        TestSupport::HeadlessImGui gui;
        Editor editor;
        std::function<void()> draw = [this] { DrawDocks(editor); };
    };
}

TEST_F(Docks, EachDockIsAWindowWithATabPerEditorWindow)
{
    editor.AddDock("Main", false, false);
    auto browser = Add("Main", "ContentBrowser##");
    auto level = Add("Main", "MainScene.json");
    auto outliner = Add("Main", "Outliner##MainScene.json");
    auto other = Add("Other", "Tree.json");
    editor.AddDock("Empty", true, false);
    level->MarkDirty();
    Frame(3);

    EXPECT_TRUE(Shown("Main"));
    EXPECT_TRUE(Shown("Other"));
    EXPECT_EQ(ImGui::FindWindowByName("Empty"), nullptr); // a secondary dock without windows is not drawn
    EXPECT_EQ(TabNames("Main"),
              (std::vector<std::string>{"ContentBrowser##", "MainScene.json", "Outliner##MainScene.json"}));
    EXPECT_EQ(TabNames("Other"), std::vector<std::string>{"Tree.json"});
    // Only the selected tab, the first, draws its contents (once the tab bar has appeared).
    EXPECT_GT(browser->draws, 0);
    EXPECT_EQ(level->draws, 0);
    EXPECT_EQ(outliner->draws, 0);
    EXPECT_GT(other->draws, 0);
    // Unsaved windows are marked.
    ASSERT_NE(Tab("Main", "MainScene.json"), nullptr);
    EXPECT_TRUE(Tab("Main", "MainScene.json")->Flags & ImGuiTabItemFlags_UnsavedDocument);
    EXPECT_FALSE(Tab("Main", "ContentBrowser##")->Flags & ImGuiTabItemFlags_UnsavedDocument);
}

TEST_F(Docks, AWindowWhoseDrawingThrowsIsLoggedAndTheFrameStaysBalanced)
{
    auto broken = Add("Main", "Broken",
                      []
                      {
                          ImGui::BeginChild("half drawn");
                          ImGui::PushID("pushed");
                          ImGui::PushStyleColor(ImGuiCol_Text, 0xFF00FF00u);
                          ImGui::OpenPopup("menu");
                          ImGui::BeginPopup("menu");
                          ImGui::BeginGroup();
                          throw std::runtime_error("boom");
                      });
    auto next = Add("Main", "Next");
    auto other = Add("Other", "Other window");
    TestSupport::LogCapture log;

    for (int frame = 0; frame < 3; ++frame)
        gui.Frame(
            [&]
            {
                DrawDocks(editor);
                // Back at the frame's root with nothing left open.
                const ImGuiContext& g = *GImGui;
                EXPECT_EQ(g.CurrentWindowStack.Size, 1);
                EXPECT_EQ(g.CurrentWindow->IDStack.Size, 1);
                EXPECT_EQ(g.CurrentTabBarStack.Size, 0);
                EXPECT_EQ(g.BeginPopupStack.Size, 0);
                EXPECT_EQ(g.ColorStack.Size, 0);
                EXPECT_EQ(g.GroupStack.Size, 0);
            });

    EXPECT_GT(broken->draws, 0);
    EXPECT_EQ(other->draws, broken->draws); // the docks after it are drawn
    EXPECT_EQ(TabNames("Main"), (std::vector<std::string>{"Broken", "Next"}));
    EXPECT_TRUE(log.Contains("[Error]: Broken: boom"));
}

TEST_F(Docks, ClosingATabCallsOnCloseOnceAndTakesTheWindowOut)
{
    auto level = Add("Main", "MainScene.json");
    auto outliner = Add("Main", "Outliner##MainScene.json");
    int closes = 0;
    level->closeCounter = &closes;
    std::weak_ptr<Panel> closed = level;
    level.reset();
    Frame(2);
    const ImGuiTabItem* tab = Tab("Main", "MainScene.json");
    ASSERT_NE(tab, nullptr);
    const ImGuiID closeButton = ImGui::GetIDWithSeed("#CLOSE", nullptr, tab->ID);

    ASSERT_TRUE(gui.ClickItem(closeButton, draw, 400.0f, 200.0f));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(closed.expired()); // the dock held the only reference
    ASSERT_EQ(editor.docks[0].windows.size(), 1u);
    EXPECT_EQ(editor.docks[0].windows[0], outliner);
    Frame();
    EXPECT_EQ(TabNames("Main"), std::vector<std::string>{"Outliner##MainScene.json"});
    EXPECT_EQ(outliner->closes, 0);
}

TEST_F(Docks, CtrlSSavesTheShownWindowOfTheFocusedDock)
{
    auto level = Add("Main", "MainScene.json");
    auto hidden = Add("Main", "Outliner##MainScene.json");
    auto tree = Add("Trees", "Tree.json");
    level->MarkDirty();
    tree->MarkDirty();
    Frame(2);
    ImGui::FocusWindow(ImGui::FindWindowByName("Main"));

    ImGui::GetIO().KeyCtrl = true;
    gui.Press(GLFW_KEY_S, draw);
    ImGui::GetIO().KeyCtrl = false;
    gui.Press(GLFW_KEY_S, draw); // without Ctrl nothing is saved

    EXPECT_EQ(level->saves, 1);
    EXPECT_TRUE(level->saved);
    EXPECT_EQ(hidden->saves, 0);
    EXPECT_EQ(tree->saves, 0);
    EXPECT_FALSE(tree->saved);
}
