#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "debug/ImGuiInputQueue.h"
#include "editor/DockView.h"
#include "editor/Editor.h"
#include "editor/RecoveryCopies.h"
#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

using namespace EDITOR;

namespace DockViewTestsLocal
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
            const ImVec2 corner = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            drawnAt = {corner.x, corner.y, size.x, size.y};
            if (contents)
                contents();
        }
        void DoSave() override
        {
            ++saves;
            if (failSave)
                throw std::runtime_error("the disk is full");
        }
        void Revert() override
        {
            EXPECT_EQ(closes, 1) << "put back once closed";
            ++reverts;
        }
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
        int reverts = 0;
        bool failSave = false;
        Rect drawnAt;
        int* closeCounter = nullptr; // outlives the window
    };

    class Docks : public ::testing::Test
    {
    protected:
        Docks()
        {
            view.quit = [this] { ++quits; };
        }

        std::shared_ptr<Panel> Add(const std::string& dock, const std::string& name,
                                   std::function<void()> contents = {})
        {
            auto panel = std::make_shared<Panel>(name, std::move(contents));
            editor.AddWindow(dock, panel);
            return panel;
        }

        // The first layout of the editor: "Main" as the main module and the host build it.
        void AddMain()
        {
            editor.AddDock("Main", false, false);
            browser = Add("Main", "ContentBrowser##");
            level = Add("Main", "MainScene.json");
            properties = Add("Main", "Properties##MainScene.json");
            outliner = Add("Main", "Outliner##MainScene.json");
            log = Add("Main", "LogWindow##Main");
        }

        void Frame(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                gui.Frame(draw);
        }

        static ImGuiTabBar* TabBar(const char* window, const char* bar)
        {
            const ImGuiWindow* found = ImGui::FindWindowByName(window);
            return found == nullptr ? nullptr : GImGui->TabBars.GetByKey(ImHashStr(bar, 0, found->ID));
        }

        // What a tab says (a dock's tab is labelled "<title>###<dock>").
        static std::string TabName(ImGuiTabBar* tabs, const ImGuiTabItem& tab)
        {
            const std::string label = tabs->GetTabName(&tab);
            return label.substr(0, label.find("###"));
        }

        static std::vector<std::string> TabNames(const char* window, const char* bar)
        {
            std::vector<std::string> names;
            if (ImGuiTabBar* tabs = TabBar(window, bar))
                for (const ImGuiTabItem& tab : tabs->Tabs)
                    names.push_back(TabName(tabs, tab));
            return names;
        }

        static const ImGuiTabItem* Tab(const char* window, const char* bar, const std::string& name)
        {
            if (ImGuiTabBar* tabs = TabBar(window, bar))
                for (const ImGuiTabItem& tab : tabs->Tabs)
                    if (TabName(tabs, tab) == name)
                        return &tab;
            return nullptr;
        }

        // A tab's close button: clicked where it is hovered.
        bool CloseTab(const char* window, const char* bar, const std::string& name)
        {
            const ImGuiTabItem* tab = Tab(window, bar, name);
            if (tab == nullptr)
                return false;
            return gui.ClickItem(ImGui::GetIDWithSeed("#CLOSE", nullptr, tab->ID), draw, 1920.0f, 120.0f);
        }

        // The modal's buttons lie on its last row, 120 wide each, in the order Save all, Discard, Cancel.
        void Answer(int button)
        {
            Frame(2); // an auto-sized window takes its size and place over its first frames
            const ImGuiWindow* modal = ImGui::FindWindowByName(DockView::ModalName);
            ASSERT_NE(modal, nullptr);
            ASSERT_TRUE(modal->Active);
            const ImGuiStyle& style = ImGui::GetStyle();
            const float x = modal->Pos.x + style.WindowPadding.x +
                            static_cast<float>(button) * (120.0f + style.ItemSpacing.x) + 60.0f;
            const float y = modal->Pos.y + modal->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f;
            gui.Click(x, y, draw);
            Frame();
        }

        static bool ModalOpen() { return ImGui::IsPopupOpen(DockView::ModalName, ImGuiPopupFlags_AnyPopupId); }

        static bool Inside(const Rect& inner, const Rect& outer)
        {
            return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
                   inner.y + inner.h <= outer.y + outer.h;
        }

        TestSupport::HeadlessImGui gui;
        Editor editor;
        DockView view;
        int quits = 0;
        std::function<void()> draw = [this] { view.Draw(editor); };
        std::shared_ptr<Panel> browser, level, properties, outliner, log;
    };
} // namespace
using namespace DockViewTestsLocal;

TEST(PaneLayout, WindowsFindTheirPanesByName)
{
    const std::vector<std::pair<std::string, Pane>> cases = {
        {"Outliner##MainScene.json", Pane::Left},
        {"Properties##MainScene.json", Pane::Right},
        {"##EditorProperties.\\content\\trees\\guard.json", Pane::Right},
        {"EmitterDetails##Sparks.json", Pane::Right},
        {"ContentBrowser##", Pane::Bottom},
        {"ContentBrowser##Cellar", Pane::Bottom},
        {"LogWindow##Cellar.json", Pane::Log},
        {"MainScene.json", Pane::Centre},
        {".\\content\\trees\\guard.json", Pane::Centre},
        {"WorldView", Pane::Centre},
        {"MyOutliner##x", Pane::Centre}, // a prefix, not a part of the name
    };
    for (const auto& [name, pane] : cases)
        EXPECT_EQ(PaneOf(name), pane) << name;
}

TEST(PaneLayout, SidePanesFrameTheCentreAndGiveWayToIt)
{
    const Rect area{0.0f, 20.0f, 1920.0f, 1000.0f};
    const float s = SplitterWidth;
    const std::array<bool, PaneCount> all{true, true, true, true, true};

    // Everything: the outliner, the document and the properties on top, browser and log below.
    const PaneLayout layout;
    PaneRects r = LayOut(area, layout, all);
    const auto pane = [&](Pane p) { return r.panes[static_cast<std::size_t>(p)]; };
    EXPECT_EQ(pane(Pane::Left).w, layout.left);
    EXPECT_EQ(pane(Pane::Right).w, layout.right);
    EXPECT_EQ(pane(Pane::Centre).x, layout.left + s);
    EXPECT_EQ(pane(Pane::Centre).w, 1920.0f - layout.left - layout.right - 2.0f * s);
    EXPECT_EQ(pane(Pane::Right).x + pane(Pane::Right).w, 1920.0f);
    EXPECT_EQ(pane(Pane::Centre).h, 1000.0f - layout.bottom - s);
    EXPECT_EQ(pane(Pane::Bottom).y, 20.0f + pane(Pane::Centre).h + s);
    EXPECT_EQ(pane(Pane::Bottom).h, layout.bottom);
    EXPECT_EQ(pane(Pane::Log).w, 640.0f);
    EXPECT_EQ(pane(Pane::Bottom).w + s + pane(Pane::Log).w, 1920.0f);
    EXPECT_EQ(r.splitters[PaneRects::LeftEdge].x, layout.left);
    EXPECT_EQ(r.splitters[PaneRects::BottomEdge].w, 1920.0f);

    // A document alone (a shape) fills the area: no splitters.
    r = LayOut(area, layout, {false, true, false, false, false});
    EXPECT_EQ(pane(Pane::Centre).w, 1920.0f);
    EXPECT_EQ(pane(Pane::Centre).h, 1000.0f);
    for (const Rect& splitter : r.splitters)
        EXPECT_EQ(splitter.w, 0.0f);

    // A tree with its properties: the companion beside the document.
    r = LayOut(area, layout, {false, true, true, false, false});
    EXPECT_EQ(pane(Pane::Centre).w + s + pane(Pane::Right).w, 1920.0f);
    EXPECT_EQ(pane(Pane::Right).h, 1000.0f);

    // A browser without a log spans the bottom; a hidden pane takes no room.
    PaneLayout hidden;
    hidden.shown[static_cast<std::size_t>(Pane::Left)] = false;
    r = LayOut(area, hidden, {true, true, true, true, false});
    EXPECT_FALSE(r.present[static_cast<std::size_t>(Pane::Left)]);
    EXPECT_EQ(pane(Pane::Centre).x, 0.0f);
    EXPECT_EQ(pane(Pane::Bottom).w, 1920.0f);

    // On a narrow display the side panes shrink in proportion and the centre keeps its least width.
    PaneLayout wide;
    wide.left = wide.right = 900.0f;
    r = LayOut({0.0f, 0.0f, 1000.0f, 700.0f}, wide, all);
    EXPECT_FLOAT_EQ(pane(Pane::Centre).w, MinPaneSize);
    EXPECT_FLOAT_EQ(pane(Pane::Left).w, pane(Pane::Right).w);
    EXPECT_FLOAT_EQ(pane(Pane::Left).w + pane(Pane::Centre).w + pane(Pane::Right).w + 2.0f * s, 1000.0f);
}

// "Main" shows the outliner, the document, the properties, the browser and the log at once, each
// in its own place and every frame.
TEST_F(Docks, TheMainDockShowsEveryPaneAtOnce)
{
    AddMain();
    level->MarkDirty();
    Frame(3);

    for (const auto& panel : {browser, level, properties, outliner, log})
        EXPECT_EQ(panel->draws, 3) << panel->name;
    EXPECT_LT(outliner->drawnAt.x + outliner->drawnAt.w, level->drawnAt.x);
    EXPECT_GT(properties->drawnAt.x, level->drawnAt.x + level->drawnAt.w);
    EXPECT_GT(browser->drawnAt.y, level->drawnAt.y + level->drawnAt.h);
    EXPECT_GT(log->drawnAt.x, browser->drawnAt.x + browser->drawnAt.w);
    EXPECT_EQ(log->drawnAt.y, browser->drawnAt.y);
    // At 1920 x 1080 each pane has room to read; the document's room holds the level editor's
    // toolbar (about 1320 pixels wide), and the browser below it two rows of tiles with their labels.
    EXPECT_GE(outliner->drawnAt.w, 190.0f);
    EXPECT_GE(properties->drawnAt.w, 320.0f);
    EXPECT_GE(level->drawnAt.w, 1330.0f);
    EXPECT_GE(level->drawnAt.h, 580.0f);
    EXPECT_GE(browser->drawnAt.h, 2.0f * 175.0f + 4.0f + 28.0f);
    // One dock holding windows: no tab bar of docks. The document alone in its pane has a title
    // row with its name and, while it is unsaved, the mark; the side panes have none.
    EXPECT_EQ(TabBar("##Editor", "##Docks"), nullptr);
    EXPECT_EQ(TabNames("##Main/Centre", "##Windows"), std::vector<std::string>{"MainScene.json"});
    EXPECT_TRUE(Tab("##Main/Centre", "##Windows", "MainScene.json")->Flags & ImGuiTabItemFlags_UnsavedDocument);
    EXPECT_EQ(TabBar("##Main/Left", "##Windows"), nullptr);
    level->saved = true;
    Frame(1);
    EXPECT_FALSE(Tab("##Main/Centre", "##Windows", "MainScene.json")->Flags & ImGuiTabItemFlags_UnsavedDocument);
}

TEST_F(Docks, DocksShareTheDisplayThroughTabsAndANewDockIsShown)
{
    AddMain();
    editor.AddDock("Empty", true, false);
    Frame(2);
    auto tree = Add("Guard", ".\\content\\trees\\guard.json");
    auto treeProperties = Add("Guard", "##EditorProperties.\\content\\trees\\guard.json");
    tree->MarkDirty();
    Frame(3);

    // The empty dock shows no tab; the new one is selected, its document beside its companion.
    EXPECT_EQ(TabNames("##Editor", "##Docks"), (std::vector<std::string>{"Main", "Guard"}));
    EXPECT_EQ(view.shownDock, "Guard");
    const int mainDraws = level->draws;
    Frame();
    EXPECT_EQ(level->draws, mainDraws);
    EXPECT_GT(tree->draws, 0);
    EXPECT_GT(treeProperties->drawnAt.x, tree->drawnAt.x + tree->drawnAt.w);
    ASSERT_NE(Tab("##Editor", "##Docks", "Guard"), nullptr);
    EXPECT_TRUE(Tab("##Editor", "##Docks", "Guard")->Flags & ImGuiTabItemFlags_UnsavedDocument);
    EXPECT_FALSE(Tab("##Editor", "##Docks", "Main")->Flags & ImGuiTabItemFlags_UnsavedDocument);
}

TEST_F(Docks, TwoWindowsInOnePaneShareItThroughTabs)
{
    AddMain();
    auto second = Add("Main", "Cellar.json");
    Frame(3);
    EXPECT_EQ(TabNames("##Main/Centre", "##Windows"), (std::vector<std::string>{"MainScene.json", "Cellar.json"}));
    // The newest tab is chosen; the other pane's window does not draw meanwhile.
    const int levelDraws = level->draws;
    Frame();
    EXPECT_EQ(level->draws, levelDraws);
    EXPECT_GT(second->draws, 0);
    // Below the tab bar, in the pane's room.
    const ImGuiWindow* pane = ImGui::FindWindowByName("##Main/Centre");
    ASSERT_NE(pane, nullptr);
    EXPECT_GT(second->drawnAt.y, pane->Pos.y + ImGui::GetFrameHeight());
    EXPECT_TRUE(Inside(second->drawnAt, {pane->Pos.x, pane->Pos.y, pane->Size.x, pane->Size.y}));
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
    auto companion = Add("Main", "Outliner##Broken");
    TestSupport::LogCapture log;

    for (int frame = 0; frame < 3; ++frame)
        gui.Frame(
            [&]
            {
                view.Draw(editor);
                // Back at the frame's root with nothing left open.
                const ImGuiContext& g = *GImGui;
                EXPECT_EQ(g.CurrentWindowStack.Size, 1);
                EXPECT_EQ(g.CurrentWindow->IDStack.Size, 1);
                EXPECT_EQ(g.CurrentTabBarStack.Size, 0);
                EXPECT_EQ(g.BeginPopupStack.Size, 0);
                EXPECT_EQ(g.ColorStack.Size, 0);
                EXPECT_EQ(g.GroupStack.Size, 0);
            });

    EXPECT_EQ(broken->draws, 3);
    EXPECT_EQ(companion->draws, 3); // the panes after it are drawn
    EXPECT_TRUE(log.Contains("[Error]: Broken: boom"));
}

// Splitters move the edges between panes; the sizes and the panes shown live in imgui.ini.
TEST_F(Docks, SplittersAndShownPanesAreKeptInTheSettings)
{
    view.Install();
    AddMain();
    Frame(2);
    const float outlinerWidth = outliner->drawnAt.w;
    const float levelWidth = level->drawnAt.w;

    // Drag the splitter right of the outliner 80 pixels to the right.
    const float splitterX = outliner->drawnAt.x + outliner->drawnAt.w + 10.0f;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(splitterX, 400.0f);
    Frame();
    io.MouseDown[0] = true;
    Frame();
    io.MousePos = ImVec2(splitterX + 80.0f, 420.0f);
    Frame();
    io.MouseDown[0] = false;
    Frame(2);
    EXPECT_FLOAT_EQ(outliner->drawnAt.w, outlinerWidth + 80.0f);
    EXPECT_FLOAT_EQ(level->drawnAt.w, levelWidth - 80.0f);
    EXPECT_FLOAT_EQ(view.layouts["Main"].left, PaneLayout().left + 80.0f);

    view.layouts["Main"].shown[static_cast<std::size_t>(Pane::Log)] = false;
    const std::string ini = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(ini.find("[EditorPanes][Main]\nLeft=290,1\nRight=340,1\nBottom=400,1\nLog=640,0\n"), std::string::npos)
        << ini;

    // Taken back by another run; damaged lines are skipped.
    TestSupport::HeadlessImGui next;
    DockView reopened;
    reopened.Install();
    const std::string damaged = ini + "[EditorPanes][Other]\nLeft=nan,1\nRight=-5,1\nBottom=abc\nLog=500,0\n";
    ImGui::LoadIniSettingsFromMemory(damaged.c_str(), damaged.size());
    EXPECT_FLOAT_EQ(reopened.layouts["Main"].left, 290.0f);
    EXPECT_FALSE(reopened.layouts["Main"].shown[static_cast<std::size_t>(Pane::Log)]);
    EXPECT_TRUE(reopened.layouts["Main"].shown[static_cast<std::size_t>(Pane::Bottom)]);
    const PaneLayout defaults;
    EXPECT_EQ(reopened.layouts["Other"].left, defaults.left);
    EXPECT_EQ(reopened.layouts["Other"].right, defaults.right);
    EXPECT_EQ(reopened.layouts["Other"].bottom, defaults.bottom);
    EXPECT_EQ(reopened.layouts["Other"].log, 500.0f);
    ImGui::SetCurrentContext(gui.context);
}

TEST_F(Docks, AHiddenPaneIsNotDrawnAndItsRoomGoesToTheCentre)
{
    AddMain();
    Frame(2);
    const float width = level->drawnAt.w;
    view.layouts["Main"].shown[static_cast<std::size_t>(Pane::Left)] = false;
    const int draws = outliner->draws;
    Frame(2);
    EXPECT_EQ(outliner->draws, draws);
    EXPECT_FLOAT_EQ(level->drawnAt.w, width + PaneLayout().left + SplitterWidth);
}

// Closing a tab in a shared pane: a saved window closes at once; OnClose runs once.
TEST_F(Docks, ClosingASavedWindowsTabClosesItAtOnce)
{
    AddMain();
    auto cellar = Add("Main", "Cellar.json");
    int closes = 0;
    cellar->closeCounter = &closes;
    std::weak_ptr<Panel> closed = cellar;
    cellar.reset();
    Frame(2);

    ASSERT_TRUE(CloseTab("##Main/Centre", "##Windows", "Cellar.json"));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(closed.expired()); // the dock held the only reference
    EXPECT_FALSE(ModalOpen());
    ASSERT_EQ(editor.docks[0].windows.size(), 5u);
    EXPECT_EQ(level->closes, 0);
}

// A closed window's steps leave both histories: undo goes on with the other windows' edits and
// never names a step that reaches nothing.
TEST_F(Docks, ClosingAWindowDropsItsUndoSteps)
{
    AddMain();
    auto cellar = Add("Main", "Cellar.json");
    Frame(2);
    ClearHistory();
    std::vector<std::string> calls;
    const auto record = [&calls](const char* name, const EditorWindow* window)
    {
        RecordAction(Action{name, [&calls, name] { calls.push_back(std::string("redo ") + name); },
                            [&calls, name] { calls.push_back(std::string("undo ") + name); }, window});
    };
    record("Move", level.get());
    record("Add Entity", cellar.get());
    record("Delete Entity", cellar.get());
    Undo(); // the deletion waits in the redo history
    calls.clear();

    ASSERT_TRUE(CloseTab("##Main/Centre", "##Windows", "Cellar.json"));
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(RedoCount(), 0u);
    TestSupport::LogCapture log;
    EXPECT_EQ(Undo(), level.get());
    EXPECT_EQ(Undo(), nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"undo Move"});
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Message]: Undo: Move"});
    ClearHistory();
}

// An unsaved window is not closed until the user has answered.
TEST_F(Docks, ClosingUnsavedWindowsAsksFirst)
{
    AddMain();
    auto tree = Add("Guard", ".\\content\\trees\\guard.json");
    auto treeProperties = Add("Guard", "##EditorProperties.\\content\\trees\\guard.json");
    tree->MarkDirty();
    Frame(3);
    TestSupport::LogCapture log;

    // Cancel: nothing closes.
    ASSERT_TRUE(CloseTab("##Editor", "##Docks", "Guard"));
    Frame();
    ASSERT_TRUE(ModalOpen());
    EXPECT_TRUE(
        log.Contains("[Warning]: Unsaved changes in .\\content\\trees\\guard.json: save them, discard them or cancel"));
    EXPECT_EQ(tree->closes, 0);
    Answer(2);
    EXPECT_FALSE(ModalOpen());
    EXPECT_EQ(tree->closes, 0);
    EXPECT_EQ(editor.FindDock("Guard")->windows.size(), 2u);

    // Save all, with a save that fails: the modal stays and names it.
    tree->failSave = true;
    ASSERT_TRUE(CloseTab("##Editor", "##Docks", "Guard"));
    Frame();
    Answer(0);
    EXPECT_TRUE(ModalOpen());
    EXPECT_EQ(tree->saves, 1);
    EXPECT_EQ(tree->closes, 0);
    // Then it succeeds: saved, both windows of the dock close.
    tree->failSave = false;
    Answer(0);
    EXPECT_FALSE(ModalOpen());
    EXPECT_TRUE(tree->saved);
    EXPECT_EQ(tree->closes, 1);
    EXPECT_EQ(treeProperties->closes, 1);
    EXPECT_EQ(tree->reverts + treeProperties->reverts, 0) << "saved, not thrown away";
    EXPECT_TRUE(editor.FindDock("Guard")->windows.empty());
    EXPECT_EQ(level->closes, 0);
    EXPECT_EQ(quits, 0);
}

// Discard closes without saving and tells each unsaved window that its edits were thrown away (a
// window editing a loaded asset in place puts it back as its file holds it); a saved window closed
// with it is not told.
TEST_F(Docks, DiscardClosesWithoutSavingAndPutsTheUnsavedWindowsBack)
{
    AddMain();
    auto cellar = Add("Main", "Cellar.json");
    cellar->MarkDirty();
    Frame(2);
    ASSERT_TRUE(CloseTab("##Main/Centre", "##Windows", "Cellar.json"));
    Frame();
    Answer(1);
    EXPECT_EQ(cellar->saves, 0);
    EXPECT_EQ(cellar->closes, 1);
    EXPECT_EQ(cellar->reverts, 1);
    EXPECT_EQ(editor.docks[0].windows.size(), 5u);

    auto tree = Add("Guard", ".\\content\\trees\\guard.json");
    auto treeProperties = Add("Guard", "##EditorProperties.\\content\\trees\\guard.json");
    tree->MarkDirty();
    Frame(3);
    ASSERT_TRUE(CloseTab("##Editor", "##Docks", "Guard"));
    Frame();
    Answer(1);
    EXPECT_EQ(tree->closes, 1);
    EXPECT_EQ(tree->reverts, 1);
    EXPECT_EQ(treeProperties->closes, 1);
    EXPECT_EQ(treeProperties->reverts, 0);
}

// Closing the editor: at once when all is saved; otherwise the modal lists every unsaved window
// and nothing quits until "Save all" or "Discard".
TEST_F(Docks, QuittingWithUnsavedWindowsWaitsForTheUsersChoice)
{
    AddMain();
    Frame(2);
    EXPECT_TRUE(view.MayQuit(editor));

    level->MarkDirty();
    auto tree = Add("Guard", ".\\content\\trees\\guard.json");
    tree->MarkDirty();
    Frame();
    EXPECT_FALSE(view.MayQuit(editor));
    EXPECT_FALSE(view.MayQuit(editor)); // asked once
    Frame();
    ASSERT_TRUE(ModalOpen());
    EXPECT_EQ(view.Unsaved(), (std::vector<std::string>{"MainScene.json", ".\\content\\trees\\guard.json"}));
    Answer(2); // Cancel
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(ModalOpen());

    EXPECT_FALSE(view.MayQuit(editor));
    Frame();
    Answer(0); // Save all
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(level->saved);
    EXPECT_TRUE(tree->saved);
    EXPECT_EQ(level->closes, 0); // quitting closes no window: the host ends them

    level->MarkDirty();
    EXPECT_FALSE(view.MayQuit(editor));
    Frame();
    Answer(1); // Discard
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(level->saved);
}

// The question lists documents: an edit in a document's outliner or properties (which mark
// themselves unsaved too) is the document's, and a tool window unsaved alone is named after it.
TEST_F(Docks, TheQuestionListsDocumentsNotTheirToolWindows)
{
    AddMain();
    auto tree = Add("Guard", ".\\content\\trees\\guard.json");
    auto treeProperties = Add("Guard", "##EditorProperties.\\content\\trees\\guard.json");
    for (const auto& window : {level, properties, outliner})
        window->MarkDirty();
    treeProperties->MarkDirty(); // an edit of the tree that only its properties window knows of
    Frame(2);
    TestSupport::LogCapture log;
    EXPECT_FALSE(view.MayQuit(editor));
    Frame();
    ASSERT_TRUE(ModalOpen());
    EXPECT_EQ(view.Unsaved(), (std::vector<std::string>{"MainScene.json", ".\\content\\trees\\guard.json"}));
    EXPECT_TRUE(log.Contains("[Warning]: Unsaved changes in MainScene.json, .\\content\\trees\\guard.json: save "
                             "them, discard them or cancel"));
    Answer(0); // Save all: every unsaved window is saved, tool windows too
    EXPECT_EQ(quits, 1);
    for (const auto& window : {level, properties, outliner, treeProperties})
        EXPECT_TRUE(window->saved) << window->name;
    // The scene written once, by its own window: the tool windows beside it hold nothing of their own.
    // The tree's properties, with an edit its saved tree does not know of, save it themselves.
    EXPECT_EQ(level->saves, 1);
    EXPECT_EQ(properties->saves + outliner->saves, 0);
    EXPECT_EQ(treeProperties->saves, 1);
    EXPECT_EQ(tree->saves, 0);
}

// Undo may change a window that is not shown: the host then shows its dock, and picks its tab where
// it shares a pane.
TEST_F(Docks, AShownWindowBringsItsDockAndItsTabToTheFront)
{
    AddMain();
    auto other = Add("Main", "Other.json");
    Frame(2);
    auto cellar = Add("Cellar", "Cellar.json");
    Frame(2);
    ASSERT_EQ(view.shownDock, "Cellar"); // it just opened
    const auto dockTabShown = [](const std::string& name)
    {
        const ImGuiTabBar* docks = TabBar("##Editor", "##Docks");
        const ImGuiTabItem* tab = Tab("##Editor", "##Docks", name);
        return docks != nullptr && tab != nullptr && docks->SelectedTabId == tab->ID && docks->VisibleTabId == tab->ID;
    };
    EXPECT_TRUE(dockTabShown("Cellar"));
    view.ShowWindow(editor, other.get());
    Frame(2);
    EXPECT_EQ(view.shownDock, "Main");
    EXPECT_TRUE(dockTabShown("Main")) << "the tab row shows the dock the panes show";
    const ImGuiTabBar* tabs = TabBar("##Main/Centre", "##Windows");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->SelectedTabId, Tab("##Main/Centre", "##Windows", "Other.json")->ID);
    view.ShowWindow(editor, level.get());
    Frame(2);
    EXPECT_EQ(tabs->SelectedTabId, Tab("##Main/Centre", "##Windows", "MainScene.json")->ID);
    view.ShowWindow(editor, cellar.get());
    Frame(2);
    EXPECT_EQ(view.shownDock, "Cellar");
    EXPECT_TRUE(dockTabShown("Cellar"));
    Panel gone("Gone.json", {});
    view.ShowWindow(editor, &gone); // held by no dock: nothing changes
    Frame(2);
    EXPECT_EQ(view.shownDock, "Cellar");
}

TEST_F(Docks, CtrlSSavesTheShownDocksUnsavedWindows)
{
    AddMain();
    auto tree = Add("Guard", "Tree.json");
    level->MarkDirty();
    tree->MarkDirty();
    Frame(2);
    view.shownDock = "Main";
    Frame(2);

    ImGui::GetIO().KeyCtrl = true;
    gui.Press(GLFW_KEY_S, draw);
    ImGui::GetIO().KeyCtrl = false;
    gui.Press(GLFW_KEY_S, draw); // without Ctrl nothing is saved

    EXPECT_EQ(level->saves, 1);
    EXPECT_TRUE(level->saved);
    EXPECT_EQ(outliner->saves, 0); // saved already: not written again
    EXPECT_EQ(tree->saves, 0);
    EXPECT_FALSE(tree->saved);
}

// Each save the user asks for says in one line what it wrote: each document once (an edit in its
// outliner or properties is the document's), nothing for a save that failed; Save all likewise.
TEST_F(Docks, ASaveSaysInOneLineWhichDocumentsItWrote)
{
    AddMain();
    auto tree = Add("Guard", ".\\content\\trees\\guard.json");
    auto treeProperties = Add("Guard", "##EditorProperties.\\content\\trees\\guard.json");
    Frame(2);
    view.shownDock = "Main";
    Frame(2);
    const auto saveShownDock = [this]
    {
        ImGui::GetIO().KeyCtrl = true;
        gui.Press(GLFW_KEY_S, draw);
        ImGui::GetIO().KeyCtrl = false;
    };
    const auto savedLines = [](const TestSupport::LogCapture& log)
    {
        std::vector<std::string> lines;
        for (const std::string& text : log.Texts())
            if (text.find("Saved") != std::string::npos)
                lines.push_back(text);
        return lines;
    };

    for (const auto& window : {level, properties, outliner})
        window->MarkDirty();
    // The level editor holds the document its tool windows edit.
    const auto unsaved = DockView::UnsavedDocumentWindows(editor);
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].first, "MainScene.json");
    EXPECT_EQ(unsaved[0].second, level);
    {
        TestSupport::LogCapture log;
        saveShownDock();
        EXPECT_EQ(level->saves, 1);
        EXPECT_EQ(savedLines(log), (std::vector<std::string>{"[Message]: Saved MainScene.json"}));
    }
    {
        // The document's save fails with an edit in its properties too: nothing is said saved, and the
        // properties' edit stays unsaved with it. Save all below writes it once and says so.
        level->failSave = true;
        level->MarkDirty();
        properties->MarkDirty();
        TestSupport::LogCapture log;
        saveShownDock();
        EXPECT_EQ(level->saves, 2);
        EXPECT_FALSE(level->saved);
        EXPECT_FALSE(properties->saved);
        EXPECT_EQ(savedLines(log), (std::vector<std::string>{}));
        level->failSave = false;
    }
    {
        tree->MarkDirty();
        treeProperties->MarkDirty();
        TestSupport::LogCapture log;
        EXPECT_FALSE(view.MayQuit(editor));
        Frame();
        Answer(0); // Save all
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(level->saves, 3);
        EXPECT_TRUE(level->saved && properties->saved);
        EXPECT_EQ(savedLines(log),
                  (std::vector<std::string>{"[Message]: Saved MainScene.json, .\\content\\trees\\guard.json"}));
    }
}

// The status line shows a problem with the time it came, until what it reports is done: the window
// it names saved, the question it asks answered; any other problem goes after some seconds.
TEST_F(Docks, TheStatusLineShowsAProblemUntilItIsDoneOrOld)
{
    AddMain();
    Frame(2);
    const auto shown = [this] { return view.ShownStatus(); };
    const auto timed = [](const std::string& line, const std::string& text)
    {
        return line.size() == 9 + text.size() && std::isdigit(static_cast<unsigned char>(line[0])) && line[2] == ':' &&
               line[5] == ':' && line[8] == ' ' && line.substr(9) == text;
    };

    LogWarning(".\\content\\scenes\\MainScene.json was not saved: the shape is not convex");
    Frame();
    EXPECT_TRUE(timed(shown(), "[Warning]: .\\content\\scenes\\MainScene.json was not saved: the shape is not convex"))
        << shown();
    level->MarkDirty();
    ImGui::GetIO().KeyCtrl = true;
    gui.Press(GLFW_KEY_S, draw);
    ImGui::GetIO().KeyCtrl = false;
    ASSERT_TRUE(level->saved);
    EXPECT_EQ(shown(), "");

    // Answered: the question goes from the status line.
    level->MarkDirty();
    EXPECT_FALSE(view.MayQuit(editor));
    Frame();
    EXPECT_NE(shown().find("Unsaved changes in MainScene.json"), std::string::npos) << shown();
    Answer(2);
    EXPECT_EQ(shown(), "");

    // Anything else stays for some seconds; the same problem coming again shows again.
    LogError("GL_ERROR: 1282 - GL_INVALID_OPERATION");
    Frame();
    EXPECT_TRUE(timed(shown(), "[Error]: GL_ERROR: 1282 - GL_INVALID_OPERATION")) << shown();
    ImGui::GetIO().DeltaTime = static_cast<float>(DockView::StatusSeconds) / 2.0f + 0.5f;
    Frame(3);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    EXPECT_EQ(shown(), "");
    LogError("GL_ERROR: 1282 - GL_INVALID_OPERATION");
    Frame();
    EXPECT_TRUE(timed(shown(), "[2][Error]: GL_ERROR: 1282 - GL_INVALID_OPERATION")) << shown();
}

// An editor ended without asking kept recovery copies: the next start shows, from its first frame and
// above the panes (nothing to scroll), how many there are, where, and how to take one back, until the
// user presses Dismiss; the log keeps the full list.
TEST_F(Docks, TheStartShowsTheRecoveryCopiesKeptUntilTheUserDismissesIt)
{
    TestSupport::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Recovery";
    ASSERT_EQ(RecoveryCopies::Write(folder, {{"Garden.json", "/a/Garden.json", R"({"v":1})"},
                                             {"Cellar.json", "/a/Cellar.json", R"({"v":2})"}})
                  .size(),
              2u);
    AddMain();
    view.notice = RecoveryCopies::Tell(folder); // as the host's start does
    // What the frame draws, as text, and the notice's region (none when it is not drawn).
    const auto drawn = [this]
    {
        std::string text;
        gui.Frame(
            [&]
            {
                ImGui::LogToClipboard(0);
                view.Draw(editor);
                ImGui::LogFinish();
            });
        if (const char* clipboard = ImGui::GetClipboardText())
            text = clipboard;
        return text;
    };
    const auto noticeRegion = []() -> const ImGuiWindow*
    {
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->Active && std::string(window->Name).find("##Notice") != std::string::npos)
                return window;
        return nullptr;
    };

    const std::string first = drawn();
    for (const std::string& told : {std::string("2 recovery copies"), "kept in " + folder.string(),
                                    std::string("copy it over its original file"), std::string(DockView::DismissLabel)})
        EXPECT_NE(first.find(told), std::string::npos) << told << " in: " << first;
    const ImGuiWindow* region = noticeRegion();
    ASSERT_NE(region, nullptr);
    EXPECT_LE(region->Pos.y + region->Size.y, level->drawnAt.y) << "drawn above the panes";

    Frame(60);
    ImGui::GetIO().DeltaTime = 30.0f; // the status line's problems are long gone; the notice is not
    Frame(2);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    EXPECT_NE(drawn().find("2 recovery copies"), std::string::npos) << "gone before it was dismissed";

    // Its button sits at the notice's right end, on its first row.
    region = noticeRegion();
    ASSERT_NE(region, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button = ImGui::CalcTextSize(DockView::DismissLabel).x + style.FramePadding.x * 2.0f;
    gui.Click(region->Pos.x + region->Size.x - style.WindowPadding.x - button * 0.5f,
              region->Pos.y + style.WindowPadding.y + ImGui::GetFrameHeight() * 0.5f, draw);
    EXPECT_EQ(view.notice, "");
    EXPECT_EQ(drawn().find("recovery"), std::string::npos);
    EXPECT_EQ(noticeRegion(), nullptr);
}

// ImGui's io.WantTextInput is the last frame's: in the frame after the Enter that ends an edit it
// still says yes. The chord is judged by the state at its own event, and the edit is over by then.
TEST_F(Docks, CtrlSRightAfterTheEnterThatEndsATextEditSaves)
{
    AddMain();
    level->MarkDirty();
    char name[32] = "Player";
    ImVec2 field;
    properties->contents = [&] {
        ImGui::InputText("name", name, sizeof name);
        field = ImGui::GetItemRectMin();
    };
    Frame(2);
    gui.Click(field.x + 10.0f, field.y + 5.0f, draw);
    ASSERT_NE(ImGui::GetActiveID(), 0u) << "the name field is being edited";

    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[GLFW_KEY_ENTER] = true;
    Frame();
    io.KeysDown[GLFW_KEY_ENTER] = false;
    io.KeyCtrl = true;
    io.KeysDown[GLFW_KEY_S] = true;
    Frame();
    EXPECT_TRUE(io.WantTextInput) << "the frame after the Enter";
    EXPECT_EQ(level->saves, 1);
    EXPECT_TRUE(level->saved);
    io.KeysDown[GLFW_KEY_S] = false;
    io.KeyCtrl = false;
}

// Ctrl+S while a field still has the keyboard: the field's edit ends, its window takes what was typed
// (here a field that changes the document only when its edit ends, as the number fields do), and the
// save writes it. The field no longer has the keyboard afterwards; without Ctrl nothing is saved.
TEST_F(Docks, CtrlSWhileAFieldIsEditedEndsTheEditAndSavesWhatWasTyped)
{
    AddMain();
    char name[32] = "Player";
    std::string stored = "Player";
    ImVec2 field;
    properties->contents = [&]
    {
        ImGui::InputText("name", name, sizeof name);
        field = ImGui::GetItemRectMin();
        if (ImGui::IsItemDeactivatedAfterEdit())
        {
            stored = name;
            level->MarkDirty();
        }
    };
    Frame(2);
    gui.Click(field.x + 100.0f, field.y + 5.0f, draw);
    ASSERT_NE(ImGui::GetActiveID(), 0u) << "the name field is being edited";
    ImGuiIO& io = ImGui::GetIO();
    for (char c : std::string("Hero"))
        io.AddInputCharacter(static_cast<unsigned char>(c));
    Frame();
    ASSERT_STREQ(name, "PlayerHero");
    ASSERT_EQ(stored, "Player") << "the edit is still under way";

    io.KeyCtrl = true;
    gui.Press(GLFW_KEY_S, draw);
    io.KeyCtrl = false;
    EXPECT_EQ(ImGui::GetActiveID(), 0u) << "the field's edit is over";
    EXPECT_EQ(stored, "PlayerHero");
    EXPECT_EQ(level->saves, 1);
    EXPECT_TRUE(level->saved);
}

// At one frame per second a click into a field, a letter and Ctrl+S can all come within one frame, in
// the order X sends them. The input queue hands the letter to a later frame than the click (a click
// moves the keyboard focus), and the chord must not come with it: a text field takes no character in
// a frame in which Ctrl is held, and the save would write the name without the letter.
TEST_F(Docks, ALetterTypedRightBeforeCtrlSWithinOneSlowFrameIsSaved)
{
    AddMain();
    ImGuiInputQueue queue;
    std::string name = "Player";
    std::string stored = name;
    ImVec2 field;
    properties->contents = [&]
    {
        ImGui::InputText("name", &name);
        field = ImGui::GetItemRectMin();
        if (ImGui::IsItemDeactivatedAfterEdit())
        {
            stored = name;
            level->MarkDirty();
        }
    };
    const auto frame = [&]
    {
        ImGui::GetIO().DeltaTime = 1.0f;
        queue.Feed(ImGui::GetIO());
        gui.Frame(draw);
    };
    frame();
    frame();
    queue.AddMousePosition(field.x + 100.0f, field.y + 5.0f);
    queue.AddMouseButton(0, true, 0.0);
    queue.AddMouseButton(0, false, 0.01);
    queue.AddKey(GLFW_KEY_LEFT_SHIFT, true, 0);
    queue.AddKey(GLFW_KEY_Z, true, GLFW_MOD_SHIFT);
    queue.AddCharacter('Z');
    queue.AddKey(GLFW_KEY_Z, false, GLFW_MOD_SHIFT);
    queue.AddKey(GLFW_KEY_LEFT_SHIFT, false, GLFW_MOD_SHIFT);
    queue.AddKey(GLFW_KEY_LEFT_CONTROL, true, 0);
    queue.AddKey(GLFW_KEY_S, true, GLFW_MOD_CONTROL);
    queue.AddKey(GLFW_KEY_S, false, GLFW_MOD_CONTROL);
    queue.AddKey(GLFW_KEY_LEFT_CONTROL, false, GLFW_MOD_CONTROL);
    for (int i = 0; i < 10 && queue.Waiting() > 0; ++i)
        frame();
    frame();
    EXPECT_EQ(stored, "PlayerZ");
    EXPECT_EQ(level->saves, 1);
    EXPECT_TRUE(level->saved);
}

TEST(DockStatus, TheStatusLineShowsTheNewestWarningOrErrorWithItsRepeats)
{
    LogWarning("Cannot rename a.json: b.json already exists");
    LogMessage("Loaded: something");
    EXPECT_EQ(DockView::StatusText(), "[Warning]: Cannot rename a.json: b.json already exists");
    LogError("Could not write MainScene.json");
    LogError("Could not write MainScene.json");
    LogMessage("Loaded: more");
    EXPECT_EQ(DockView::StatusText(), "[2][Error]: Could not write MainScene.json");
}
