#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "BrowserContent.h"
#include "assets/AssetDatabase.h"
#include "editor/ContentBrowser.h"
#include "editor/ContentFiles.h"
#include "editor/OpenAsset.h"
#include "engine/reflection/Database.h"
#include "support/HeadlessImGui.h"

namespace fs = std::filesystem;
using namespace EDITOR;
using EditorTests::BrowserContent;
using Paths = std::vector<std::string>;

namespace
{
    constexpr int DeleteKey = 261; // GLFW's number, as the host's back end maps it

    // One browser drawn as the host draws it, in a window filling most of the display.
    class BrowserTest : public ::testing::Test
    {
    protected:
        BrowserTest()
        {
            ImGui::GetIO().KeyMap[ImGuiKey_Delete] = DeleteKey;
            Frame();
            Frame(); // a new window lays itself out first
        }

        void Draw()
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
            ImGui::Begin(browser.name.c_str());
            browser.DoDraw();
            ImGui::End();
        }
        void Frame()
        {
            gui.Frame([this] { Draw(); });
        }

        ImGuiWindow* Grid() const
        {
            for (ImGuiWindow* window : GImGui->Windows)
                if (std::string(window->Name).find("##ThisThing") != std::string::npos)
                    return window;
            return nullptr;
        }

        // The centre of the tile of an entry of the current folder (tiles are drawn in listing order).
        ImVec2 Tile(const std::string& path) const
        {
            const Paths entries = ContentFiles::ListFolder(browser.CurrentFolder());
            const auto index = static_cast<float>(std::find(entries.begin(), entries.end(), path) - entries.begin());
            const ImVec2 start = Grid()->DC.CursorStartPos;
            const float step = 175.0f + ImGui::GetStyle().ItemSpacing.x;
            return ImVec2(start.x + index * step + 87.0f, start.y + 87.0f);
        }
        ImVec2 EmptySpace() const { return ImVec2(Grid()->DC.CursorStartPos.x + 40.0f, 700.0f); }

        void Click(ImVec2 at, bool ctrl = false)
        {
            ImGui::GetIO().KeyCtrl = ctrl;
            gui.Click(at.x, at.y, [this] { Draw(); });
            ImGui::GetIO().KeyCtrl = false;
        }
        // Longer than a double click takes.
        void Pause()
        {
            for (int frame = 0; frame < 30; ++frame)
                Frame();
        }
        void DoubleClick(ImVec2 at)
        {
            Click(at);
            Click(at);
            Frame(); // the opening runs after the widgets
        }
        void RightClick(ImVec2 at)
        {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = at;
            Frame();
            io.MouseDown[1] = true;
            Frame();
            io.MouseDown[1] = false;
            Frame();
        }

        bool PopupOpen(const char* popup) const
        {
            const ImGuiID id = ImHashStr(popup, 0, Grid()->ID);
            return std::any_of(GImGui->OpenPopupStack.begin(), GImGui->OpenPopupStack.end(),
                               [id](const ImGuiPopupData& data) { return data.PopupId == id; });
        }

        BrowserContent content;
        TestSupport::HeadlessImGui gui;
        ContentBrowser browser{""};
    };
} // namespace

TEST_F(BrowserTest, IsNamedAfterItsSuffixAndStartsAtTheContentFolder)
{
    EXPECT_EQ(browser.name, "ContentBrowser##");
    EXPECT_EQ(ContentBrowser("main.json").name, "ContentBrowser##main.json");
    EXPECT_EQ(browser.history, Paths{".\\Content"});
    EXPECT_TRUE(browser.hostFlag);
}

TEST_F(BrowserTest, HistoryMovesWithinItsBoundsAndOpeningDropsTheForwardPart)
{
    browser.GoBack();
    EXPECT_EQ(browser.historyIndex, 0u);
    browser.OpenFolder(".\\Content\\Scenes");
    browser.OpenFolder(".\\Content\\Scenes\\Deep");
    browser.GoForward();
    EXPECT_EQ(browser.CurrentFolder(), ".\\Content\\Scenes\\Deep");
    browser.GoBack();
    browser.GoBack();
    browser.GoBack();
    EXPECT_EQ(browser.CurrentFolder(), ".\\Content");
    browser.GoForward();
    browser.OpenFolder(".\\Content\\Textures");
    EXPECT_EQ(browser.history, (Paths{".\\Content", ".\\Content\\Scenes", ".\\Content\\Textures"}));
    EXPECT_EQ(browser.historyIndex, 2u);
}

TEST_F(BrowserTest, ClicksSelectCtrlClicksAddAndEmptySpaceClears)
{
    const std::string scenes = ".\\Content\\Scenes", notes = ".\\Content\\Notes";
    Click(Tile(scenes));
    EXPECT_EQ(browser.selection, Paths{scenes});
    Click(Tile(notes));
    EXPECT_EQ(browser.selection, Paths{notes});
    Click(Tile(scenes), true);
    Pause(); // two quick clicks would be a double click
    Click(Tile(scenes), true);
    EXPECT_EQ(browser.selection, (Paths{notes, scenes, scenes}));
    browser.renameBuffer = "typed";
    Click(EmptySpace());
    EXPECT_TRUE(browser.selection.empty());
    EXPECT_TRUE(browser.renameBuffer.empty());
}

TEST_F(BrowserTest, DoubleClickOpensFoldersAndTheBackArrowReturns)
{
    Click(Tile(".\\Content\\Notes"));
    DoubleClick(Tile(".\\Content\\Scenes"));
    EXPECT_EQ(browser.CurrentFolder(), ".\\Content\\Scenes");
    EXPECT_TRUE(browser.selection.empty());

    // Without an OpenGL context the arrows stand in for the icons; the back arrow is the first item.
    browser.selection = {".\\Content\\Scenes\\Main.json"};
    ImGuiWindow* host = ImGui::FindWindowByName(browser.name.c_str());
    const float half = ImGui::GetFrameHeight() * 0.5f;
    Click(ImVec2(host->DC.CursorStartPos.x + half, host->DC.CursorStartPos.y + half));
    EXPECT_EQ(browser.CurrentFolder(), ".\\Content");
    EXPECT_TRUE(browser.selection.empty());
}

TEST_F(BrowserTest, DoubleClickOnAScriptHandsItToTheCodeEditor)
{
    TestSupport::ScopedEnvironment visual("VISUAL", "my-editor --reuse");
    std::vector<Paths> launched;
    SetProgramLauncher(
        [&](const Paths& arguments)
        {
            launched.push_back(arguments);
            return 0;
        });
    browser.OpenFolder(".\\Content\\Scripts");
    Frame();
    DoubleClick(Tile(".\\Content\\Scripts\\Gate.lua"));
    SetProgramLauncher(nullptr);

    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (Paths{"my-editor", "--reuse", fs::absolute("Content/Scripts/Gate.lua").string()}));
}

TEST_F(BrowserTest, RightClicksOpenTheAssetOptionsOnATileAndAddItemElsewhere)
{
    Click(Tile(".\\Content\\Notes"));
    RightClick(Tile(".\\Content\\Scenes"));
    EXPECT_TRUE(PopupOpen("AssetOptions"));
    EXPECT_FALSE(PopupOpen("Add Item"));
    EXPECT_EQ(browser.selection, Paths{".\\Content\\Scenes"}); // an unselected tile becomes the selection

    Click(EmptySpace()); // closes the popup
    RightClick(EmptySpace());
    EXPECT_TRUE(PopupOpen("Add Item"));
    EXPECT_FALSE(PopupOpen("AssetOptions"));
}

TEST_F(BrowserTest, DeleteAsksOnlyWhileTheBrowserIsHoveredWithASelection)
{
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(1800.0f, 1000.0f); // outside the browser
    browser.selection = {".\\Content\\Notes\\LICENSE"};
    gui.Press(DeleteKey, [this] { Draw(); });
    EXPECT_FALSE(PopupOpen("Delete?"));

    io.MousePos = EmptySpace();
    browser.selection.clear();
    gui.Press(DeleteKey, [this] { Draw(); });
    EXPECT_FALSE(PopupOpen("Delete?"));

    browser.selection = {".\\Content\\Notes\\LICENSE"};
    gui.Press(DeleteKey, [this] { Draw(); });
    EXPECT_TRUE(PopupOpen("Delete?"));
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Notes/LICENSE")); // nothing goes before OK
}

TEST_F(BrowserTest, SelectionCommandsKeepTheDatabaseInStep)
{
    const std::string grass = ".\\Content\\Textures\\grass.png.json", png = ".\\Content\\Textures\\grass.png";
    browser.selection = {grass, png, grass};
    browser.SetGlobalOnSelection(true);
    EXPECT_TRUE(AssetDatabase::Get().IsGlobal(".\\content\\textures\\grass.png.json"));
    EXPECT_TRUE(AssetDatabase::Get().IsGlobal(".\\content\\textures\\grass.png"));
    EXPECT_FALSE(browser.saved); // saving the browser writes the flags
    browser.Save();
    EXPECT_TRUE(browser.saved);
    EXPECT_NE(content.DatabaseText().find("\"Global\": true"), std::string::npos);

    browser.DuplicateSelection(); // the path selected twice is copied once
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Textures/grass.png_Copy.json"));
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Textures/grass_Copy.png"));

    browser.selection = {grass, ".\\Content\\Empty"};
    browser.RenameSelection("meadow"); // one entry only
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Textures/grass.png.json"));
    browser.selection = {grass};
    browser.RenameSelection("meadow");
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Textures/meadow.json"));
    EXPECT_EQ(BrowserContent::TypeOf(".\\content\\textures\\meadow.json"), "Texture");
    EXPECT_TRUE(browser.selection.empty());

    browser.selection = {".\\Content\\Empty", ".\\Content\\Textures\\meadow.json", ".\\Content\\Scenes"};
    browser.DeleteSelection();
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Empty"));
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Textures/meadow.json"));
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Scenes/Main.json")); // not empty
    EXPECT_EQ(content.DatabaseText().find("meadow.json"), std::string::npos);
}

TEST_F(BrowserTest, AddItemCreatesAssetsAndOneNewFolderInTheCurrentFolder)
{
    const Paths found = ContentBrowser::SearchTypes("scenepre");
    EXPECT_NE(std::find(found.begin(), found.end(), "ScenePreset"), found.end());
    for (const std::string& type : ContentBrowser::SearchTypes(""))
        EXPECT_FALSE(Reflection::Database::GetTypeByName(type).isPointer) << type;

    browser.OpenFolder(".\\Content\\Scenes");
    browser.CreateAsset("ScenePreset");
    browser.CreateAsset("ScenePreset");
    EXPECT_EQ(BrowserContent::TypeOf(".\\content\\scenes\\newscenepreset.json"), "ScenePreset");
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Scenes/NewScenePreset_1.json"));
    browser.AddFolder();
    browser.AddFolder();
    EXPECT_TRUE(fs::is_directory(content.Root() / "Content/Scenes/New_Folder"));
    EXPECT_EQ(std::distance(fs::directory_iterator(content.Root() / "Content/Scenes"), fs::directory_iterator()), 4);
}
