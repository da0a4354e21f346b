// Opening a file in the editor as the user opens one, in the editor as the program builds it: a
// file that a window shows already is not opened again, whatever kind of window shows it and
// whichever way it is opened; that window comes forward with the keyboard. Files of one name in
// different folders open in docks of their own, whose tabs tell them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ShippedEditorFixture.h"
#include "assets/AssetDatabase.h"
#include "editor/ContentBrowser.h"
#include "editor/ContentFiles.h"
#include "editor/DockView.h"
#include "editor/Editor.h"
#include "editor/MainModule.h"
#include "editor/UndoRedo.h"
#include "engine/platform/ContentPath.h"
#include "support/HeadlessImGui.h"
#include "support/ShippedContentSession.h"
#include "support/TestSupport.h"

namespace OpenAssetGlTestsLocal
{
    namespace fs = std::filesystem;
    constexpr float TileSize = 175.0f; // the browser's tiles

    // The editor as the program runs it: "Main" as the main module builds it, every dock drawn by
    // the dock view, and a window brought forward as the host brings it.
    struct Session
    {
        TestSupport::HeadlessImGui gui;
        EDITOR::Editor editor;
        EDITOR::DockView view;
        std::shared_ptr<EDITOR::ContentBrowser> browser;
        std::function<void()> draw = [this] { view.Draw(editor); };

        Session()
        {
            EDITOR::Editor::SetActive(&editor);
            EDITOR::ClearHistory();
            editor.showWindow = [this](const EDITOR::EditorWindow* window) { view.ShowWindow(editor, window); };
            EDITOR::MainModule().Init();
            for (const auto& window : editor.FindDock("Main")->windows)
                if (auto found = std::dynamic_pointer_cast<EDITOR::ContentBrowser>(window))
                    browser = found;
            // Without the log beside it, the browser lays a folder's tiles out in one row.
            view.layouts["Main"].shown[static_cast<int>(EDITOR::Pane::Log)] = false;
            Frame(2);
        }
        ~Session()
        {
            EDITOR::ClearHistory();
            EDITOR::Editor::SetActive(nullptr);
        }

        void Frame(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                gui.Frame(draw);
        }
        void MouseTo(ImVec2 at)
        {
            ImGui::GetIO().MousePos = at;
            Frame();
        }
        void Press(int button)
        {
            ImGui::GetIO().MouseDown[button] = true;
            Frame();
            ImGui::GetIO().MouseDown[button] = false;
            Frame();
        }

        // Main's browser in front, in the file's folder.
        void BrowseTo(const std::string& path)
        {
            view.ShowWindow(editor, browser.get());
            browser->OpenFolder(path.substr(0, path.rfind('\\')));
            Frame(2);
        }
        // The grid of Main's browser, as drawn last frame.
        static ImGuiWindow* Grid()
        {
            for (ImGuiWindow* window : GImGui->Windows)
                if (const std::string name = window->Name; window->Active && name.rfind("##Main/Bottom/", 0) == 0 &&
                                                           name.find("##ThisThing") != std::string::npos)
                    return window;
            return nullptr;
        }
        // The middle of the file's tile, laid out as the grid lays tiles out; hovered there first.
        bool HoverTile(const std::string& path)
        {
            const ImGuiWindow* grid = Grid();
            if (grid == nullptr)
                return false;
            const float width = grid->ContentRegionRect.Max.x - grid->Pos.x;
            const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
            float running = 0.0f, x = 0.0f, y = 0.0f;
            for (const std::string& entry : EDITOR::ContentFiles::ListFolder(browser->CurrentFolder()))
            {
                if (running + TileSize > width)
                {
                    running = x = 0.0f;
                    y += TileSize + spacing.y;
                }
                else if (running > 0.0f)
                    x += TileSize + spacing.x;
                running += TileSize;
                if (entry != path)
                    continue;
                MouseTo(ImVec2(grid->DC.CursorStartPos.x + x + TileSize * 0.5f,
                               grid->DC.CursorStartPos.y + y + TileSize * 0.5f));
                return GImGui->HoveredId == ImHashStr("##Tile", 0, ImHashStr(path.c_str(), 0, grid->ID));
            }
            return false;
        }

        // The tile's double-click, apart from any click before it.
        bool DoubleClick(const std::string& path)
        {
            Frame(30);
            if (!HoverTile(path))
                return false;
            Press(0);
            Press(0);
            Frame(); // the opening runs after the widgets
            return true;
        }
        // A right click on the tile, the menu's "Asset Options", its "Open In AssetWindow".
        bool OpenInAssetWindow(const std::string& path)
        {
            if (!HoverTile(path))
                return false;
            Press(1);
            const ImGuiID popup = ImHashStr("AssetOptions", 0, Grid()->ID);
            const auto options = std::find_if(GImGui->OpenPopupStack.begin(), GImGui->OpenPopupStack.end(),
                                              [&](const ImGuiPopupData& data) { return data.PopupId == popup; });
            if (options == GImGui->OpenPopupStack.end() || options->Window == nullptr)
                return false;
            const ImVec2 first = options->Window->DC.CursorStartPos;
            MouseTo(ImVec2(first.x + 20.0f, first.y + ImGui::GetFontSize() * 0.5f));
            Frame(); // the submenu opens
            const ImGuiWindow* menu = GImGui->OpenPopupStack.back().Window;
            if (menu == nullptr || menu == options->Window)
                return false;
            const ImGuiID item = ImHashStr("Open In AssetWindow", 0, menu->ID);
            for (float y = menu->Pos.y + 1.0f; y < menu->Pos.y + menu->Size.y; y += 2.0f)
            {
                MouseTo(ImVec2(menu->Pos.x + 30.0f, y));
                if (GImGui->HoveredId == item)
                {
                    Press(0);
                    Frame(); // the opening runs after the widgets
                    return true;
                }
            }
            return false;
        }

        // Every dock but "Main" closed, as its tab closes it.
        void CloseAllButMain()
        {
            std::vector<EDITOR::HeldWindow> others;
            for (const EDITOR::Dock& dock : editor.docks)
                if (dock.name != "Main")
                    for (const auto& window : dock.windows)
                        others.push_back({dock.name, window});
            editor.CloseWindows(others);
            Frame();
        }
        // Every window, in whichever dock, whose document is the file.
        std::vector<EDITOR::HeldWindow> DocumentsOf(const fs::path& file)
        {
            std::vector<EDITOR::HeldWindow> found;
            for (const EDITOR::Dock& dock : editor.docks)
                for (const auto& window : dock.windows)
                {
                    std::error_code ec;
                    if (const auto shown = window->DocumentFile(); shown && fs::equivalent(*shown, file, ec))
                        found.push_back({dock.name, window});
                }
            return found;
        }
        std::size_t WindowCount() const
        {
            std::size_t count = 0;
            for (const EDITOR::Dock& dock : editor.docks)
                count += dock.windows.size();
            return count;
        }
        // The window's region (or a region inside it) has the keyboard.
        static bool HasKeyboard(const EDITOR::HeldWindow& held)
        {
            const ImGuiWindow* focused = GImGui->NavWindow;
            const std::string region = "##" + held.dock + "/Centre/" + held.window->name + "_";
            return focused != nullptr && std::string(focused->Name).rfind(region, 0) == 0;
        }

        // What each dock's tab says, by the tab's id.
        static std::map<ImGuiID, std::string> DockTabs()
        {
            std::map<ImGuiID, std::string> tabs;
            const ImGuiWindow* host = ImGui::FindWindowByName("##Editor");
            ImGuiTabBar* bar = host == nullptr ? nullptr : GImGui->TabBars.GetByKey(ImHashStr("##Docks", 0, host->ID));
            if (bar != nullptr)
                for (const ImGuiTabItem& tab : bar->Tabs)
                {
                    const std::string label = bar->GetTabName(&tab);
                    tabs[tab.ID] = label.substr(0, label.find("###"));
                }
            return tabs;
        }
    };

    struct Way
    {
        const char* name;
        std::function<bool(Session&, const std::string& path)> open;
    };
    const Way DoubleClick{"a double-click on its tile",
                          [](Session& s, const std::string& p) { return s.DoubleClick(p); }};
    const Way AssetOptions{"its tile's Asset Options, Open In AssetWindow",
                           [](Session& s, const std::string& p) { return s.OpenInAssetWindow(p); }};
    const Way MainLayout{"the editor's first layout", [](Session&, const std::string&) { return true; }};
} // namespace OpenAssetGlTestsLocal

class OpenAssetGl : public ShippedEditorTest
{
};

// Every kind of window, opened by every way there is, then opened again by every way: the second
// opening adds no window, and the one document of the file comes forward with the keyboard.
TEST_F(OpenAssetGl, AFileOpenAlreadyIsBroughtForwardAndNeverOpenedTwice)
{
    using namespace OpenAssetGlTestsLocal;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    Session session;
    const struct
    {
        const char* file; // as the browser names it
        std::vector<Way> firstWays;
    } kinds[] = {
        {".\\Content\\Scenes\\MainScene.json", {MainLayout}}, // Main's level editor
        {".\\Content\\Scenes\\Cellar.json", {DoubleClick, AssetOptions}},
        {".\\Content\\BehaviorTrees\\GuardPatrol.json", {DoubleClick, AssetOptions}},
        {".\\Content\\Shapes\\Boulder.json", {DoubleClick, AssetOptions}},
        {".\\Content\\Particles\\Sparks.json", {DoubleClick, AssetOptions}},
        {".\\Content\\Archetypes\\Torch.json", {DoubleClick, AssetOptions}}, // an asset window
        {".\\Content\\Textures\\Stone.json", {DoubleClick, AssetOptions}},   // a texture's asset window
    };
    for (const auto& kind : kinds)
        for (const Way& first : kind.firstWays)
            for (const Way& again : {DoubleClick, AssetOptions})
            {
                SCOPED_TRACE(std::string(kind.file) + ", opened by " + first.name + ", then by " + again.name);
                const auto file = Platform::ContentPath(kind.file);
                ASSERT_TRUE(file.has_value());
                session.BrowseTo(kind.file);
                ASSERT_TRUE(first.open(session, kind.file));
                session.Frame(3);
                const auto opened = session.DocumentsOf(*file);
                ASSERT_EQ(opened.size(), 1u);
                const std::size_t docks = session.editor.docks.size(), windows = session.WindowCount();

                // Main's browser in front, as when the user goes back to it to open the file again.
                session.BrowseTo(kind.file);
                ASSERT_EQ(session.view.shownDock, "Main");
                ASSERT_FALSE(Session::HasKeyboard(opened[0]));
                ASSERT_TRUE(again.open(session, kind.file));
                session.Frame(3);
                const auto shown = session.DocumentsOf(*file);
                EXPECT_EQ(shown.size(), 1u) << "the file is held as two documents";
                ASSERT_FALSE(shown.empty());
                EXPECT_EQ(shown[0].window, opened[0].window);
                EXPECT_EQ(session.editor.docks.size(), docks);
                EXPECT_EQ(session.WindowCount(), windows);
                EXPECT_EQ(session.view.shownDock, shown[0].dock);
                EXPECT_TRUE(Session::HasKeyboard(shown[0]))
                    << (GImGui->NavWindow != nullptr ? GImGui->NavWindow->Name : "no window") << " has the keyboard";

                session.CloseAllButMain();
            }
}

// A scene, an archetype and a texture description all named Crate.json: each opens in a dock of its
// own, and the tabs say which folder each is in. A tab keeps its id as its title changes, also when
// one of the files is renamed.
TEST_F(OpenAssetGl, FilesOfOneNameOpenInDocksOfTheirOwnWhoseTabsTellThemApart)
{
    using namespace OpenAssetGlTestsLocal;
    TestSupport::WriteFile(content->Path() / "Content" / "Scenes" / "Crate.json",
                           R"({"Type": "ScenePreset", "Data": {}})");
    AssetDatabase::Get().AddFile(".\\content\\scenes\\crate.json", "ScenePreset");
    Session session;
    const std::string scene = ".\\Content\\Scenes\\Crate.json", archetype = ".\\Content\\Archetypes\\Crate.json",
                      texture = ".\\Content\\Textures\\Crate.json";
    const auto openByDoubleClick = [&](const std::string& path)
    {
        session.BrowseTo(path);
        ASSERT_TRUE(session.DoubleClick(path));
        session.Frame(3);
    };
    const auto titles = [&]
    {
        std::vector<std::string> said;
        for (const auto& [id, title] : Session::DockTabs())
            said.push_back(title);
        std::sort(said.begin(), said.end());
        return said;
    };
    const auto idOf = [](const std::string& title)
    {
        for (const auto& [id, said] : Session::DockTabs())
            if (said == title)
                return id;
        return ImGuiID(0);
    };

    openByDoubleClick(scene);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Crate.json", "Main"}));
    const ImGuiID sceneTab = idOf("Crate.json");
    openByDoubleClick(archetype);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Crate.json (Archetypes)", "Crate.json (Scenes)", "Main"}));
    EXPECT_EQ(idOf("Crate.json (Scenes)"), sceneTab);
    openByDoubleClick(texture);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Crate.json (Archetypes)", "Crate.json (Scenes)",
                                                  "Crate.json (Textures)", "Main"}));
    const ImGuiID textureTab = idOf("Crate.json (Textures)");

    // Each file in its own dock, the dock's one document.
    for (const std::string& path : {scene, archetype, texture})
    {
        SCOPED_TRACE(path);
        const auto documents = session.DocumentsOf(*Platform::ContentPath(path));
        ASSERT_EQ(documents.size(), 1u);
        const EDITOR::Dock* dock = session.editor.FindDock(documents[0].dock);
        ASSERT_NE(dock, nullptr);
        EXPECT_NE(dock->name, "Main");
        EXPECT_EQ(std::count_if(dock->windows.begin(), dock->windows.end(),
                                [](const auto& window)
                                { return EDITOR::PaneOf(window->name) == EDITOR::Pane::Centre; }),
                  1);
    }

    // The archetype renamed: its tab says its new name; the other two still share theirs.
    ASSERT_TRUE(EDITOR::ContentFiles::Rename(archetype, "Box"));
    session.Frame(2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Box.json", "Crate.json (Scenes)", "Crate.json (Textures)", "Main"}));
    EXPECT_EQ(idOf("Crate.json (Scenes)"), sceneTab);
    EXPECT_EQ(idOf("Crate.json (Textures)"), textureTab);
}
