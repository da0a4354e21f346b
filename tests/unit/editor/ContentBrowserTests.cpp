#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "BrowserContent.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/ContentBrowser.h"
#include "editor/ContentFiles.h"
#include "editor/OpenAsset.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"
#include "support/ContentBrowserDriver.h"
#include "support/HeadlessImGui.h"

namespace fs = std::filesystem;
using namespace EDITOR;
using EditorTests::BrowserContent;
using Paths = std::vector<std::string>;

namespace ContentBrowserTestsLocal
{
    constexpr int DeleteKey = 261; // GLFW's number, as the host's back end maps it

    // One browser drawn as the host draws it.
    class BrowserTest : public ::testing::Test
    {
    protected:
        BrowserTest() { ImGui::GetIO().KeyMap[ImGuiKey_Delete] = DeleteKey; }

        BrowserContent content;
        TestSupport::HeadlessImGui gui;
        ContentBrowser browser{""};
        TestSupport::ContentBrowserDriver driver{gui, browser};
    };
} // namespace
using namespace ContentBrowserTestsLocal;

TEST_F(BrowserTest, IsNamedAfterItsSuffixAndStartsAtTheContentFolder)
{
    EXPECT_EQ(browser.name, "ContentBrowser##");
    EXPECT_EQ(ContentBrowser("main.json").name, "ContentBrowser##main.json");
    EXPECT_EQ(browser.history, Paths{".\\Content"});
    EXPECT_TRUE(browser.hostFlag);
}

// The folder tree names folders and files by their own names, in room for them from the start.
TEST_F(BrowserTest, TheFolderTreeShowsNamesNotPaths)
{
    const std::string shown = gui.CaptureText([this] { browser.DoDraw(); });
    EXPECT_NE(shown.find("Content\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(".\\Content"), shown.rfind(".\\Content")) << "only the navigation row names the path: " << shown;
    ImGuiWindow* tree = nullptr;
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).find("##ContentBrowserSidebar") != std::string::npos)
            tree = window;
    ASSERT_NE(tree, nullptr);
    EXPECT_GE(tree->Size.x, 150.0f);
}

// A click on a folder of the tree opens its node and shows its files in the tiles, as a double click
// on its tile does; the way back leads to the folder shown before.
TEST_F(BrowserTest, AFolderClickedInTheTreeShowsItsFilesInTheTiles)
{
    const ImGuiWindow* tree = nullptr;
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).find("##ContentBrowserSidebar") != std::string::npos)
            tree = window;
    ASSERT_NE(tree, nullptr);
    const auto draw = [this] { driver.Draw(); };
    const ImGuiID root = ImHashStr("Content##.\\Content", 0, tree->ID);
    ASSERT_TRUE(gui.ClickItem(root, draw, 180.0f, 120.0f));
    EXPECT_EQ(browser.history, Paths{".\\Content"}) << "the folder shown already";
    const ImGuiID scenes = ImHashStr("Scenes##.\\Content\\Scenes", 0, root);
    ASSERT_TRUE(gui.ClickItem(scenes, draw, 180.0f, 200.0f)) << "the root's node opened";
    driver.Frame();
    EXPECT_EQ(browser.CurrentFolder(), ".\\Content\\Scenes");
    // Its tile is there to be picked: what the grid shows is that folder's.
    driver.Click(driver.Tile(".\\Content\\Scenes\\Main.json"));
    EXPECT_EQ(browser.selection, Paths{".\\Content\\Scenes\\Main.json"});
    browser.GoBack();
    EXPECT_EQ(browser.CurrentFolder(), ".\\Content");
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
    driver.Click(driver.Tile(scenes));
    EXPECT_EQ(browser.selection, Paths{scenes});
    driver.Click(driver.Tile(notes));
    EXPECT_EQ(browser.selection, Paths{notes});
    driver.Click(driver.Tile(scenes), true);
    driver.Pause(); // two quick clicks would be a double click
    driver.Click(driver.Tile(scenes), true);
    EXPECT_EQ(browser.selection, (Paths{notes, scenes, scenes}));
    browser.renameBuffer = "typed";
    driver.Click(driver.EmptySpace());
    EXPECT_TRUE(browser.selection.empty());
    EXPECT_TRUE(browser.renameBuffer.empty());
}

TEST_F(BrowserTest, DoubleClickOpensFoldersAndTheBackArrowReturns)
{
    driver.Click(driver.Tile(".\\Content\\Notes"));
    driver.DoubleClick(driver.Tile(".\\Content\\Scenes"));
    EXPECT_EQ(browser.CurrentFolder(), ".\\Content\\Scenes");
    EXPECT_TRUE(browser.selection.empty());

    // Without an OpenGL context the arrows stand in for the icons; the back arrow is the first item.
    browser.selection = {".\\Content\\Scenes\\Main.json"};
    driver.Click(driver.BackArrow());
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
    driver.Frame();
    driver.DoubleClick(driver.Tile(".\\Content\\Scripts\\Gate.lua"));
    SetProgramLauncher(nullptr);

    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (Paths{"my-editor", "--reuse", fs::absolute("Content/Scripts/Gate.lua").string()}));
}

TEST_F(BrowserTest, RightClicksOpenTheAssetOptionsOnATileAndAddItemElsewhere)
{
    driver.Click(driver.Tile(".\\Content\\Notes"));
    driver.RightClick(driver.Tile(".\\Content\\Scenes"));
    EXPECT_TRUE(driver.PopupOpen("AssetOptions"));
    EXPECT_FALSE(driver.PopupOpen("Add Item"));
    EXPECT_EQ(browser.selection, Paths{".\\Content\\Scenes"}); // an unselected tile becomes the selection

    driver.Click(driver.EmptySpace()); // closes the popup
    driver.RightClick(driver.EmptySpace());
    EXPECT_TRUE(driver.PopupOpen("Add Item"));
    EXPECT_FALSE(driver.PopupOpen("AssetOptions"));
}

TEST_F(BrowserTest, DeleteAsksOnlyWhileTheBrowserIsHoveredWithASelection)
{
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(1800.0f, 1000.0f); // outside the browser
    browser.selection = {".\\Content\\Notes\\LICENSE"};
    gui.Press(DeleteKey, [this] { driver.Draw(); });
    EXPECT_FALSE(driver.PopupOpen("Delete?"));

    io.MousePos = driver.EmptySpace();
    browser.selection.clear();
    gui.Press(DeleteKey, [this] { driver.Draw(); });
    EXPECT_FALSE(driver.PopupOpen("Delete?"));

    browser.selection = {".\\Content\\Notes\\LICENSE"};
    gui.Press(DeleteKey, [this] { driver.Draw(); });
    EXPECT_TRUE(driver.PopupOpen("Delete?"));
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Notes/LICENSE")); // nothing goes before OK
}

// The question names the files that would lose the asset: the texture asset uses its image. A script
// that names it is listed by its line, and a saved script field by its entity, as nothing else would
// tell their author.
TEST_F(BrowserTest, DeleteNamesTheFilesThatUseWhatItDeletes)
{
    content.Write("Content/Scripts/Field.lua", "-- grassy\nlocal GROUND = \"grass.png\"\n");
    content.Write("Content/Archetypes/Lawn.json",
                  R"({"Type": "Archetype", "Data": {"name": {"Data": "Lawn"}, "components": {"Data": [)"
                  R"({"Type": "ScriptComponent", "Data": {"Data": {"Type": "ScriptData", "Data": )"
                  R"({"ground": {"Type": "string", "Data": "Grass"}}}}}]}}})");
    browser.OpenFolder(".\\Content\\Textures");
    ImGui::GetIO().MousePos = driver.EmptySpace();
    browser.selection = {".\\Content\\Textures\\grass.png"};
    gui.Press(DeleteKey, [this] { driver.Draw(); });
    EXPECT_TRUE(driver.PopupOpen("Delete?"));
    EXPECT_EQ(browser.DeleteUsers(), Paths{".\\Content\\Textures\\grass.png.json"});
    EXPECT_EQ(browser.DeleteScriptLines(), (Paths{".\\Content\\Scripts\\Field.lua:2: local GROUND = \"grass.png\"",
                                               ".\\Content\\Archetypes\\Lawn.json: \"Lawn\": ground = \"Grass\""}));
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
    TestSupport::LogCapture log;
    browser.RenameSelection("meadow"); // one entry only, and the user is told so
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Textures/grass.png.json"));
    EXPECT_EQ(browser.renameRefusal, "Cannot rename: select one file, not 2");
    EXPECT_TRUE(log.Contains("[Warning]: Cannot rename: select one file, not 2"));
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

// A refused rename keeps the asset options open with the reason beside the name field; a rename
// that is done closes them.
TEST_F(BrowserTest, ARefusedRenameStaysOpenWithItsReason)
{
    browser.OpenFolder(".\\Content\\Textures");
    driver.Frame();
    driver.RightClick(driver.Tile(".\\Content\\Textures\\grass.png.json"));
    ASSERT_TRUE(driver.PopupOpen("AssetOptions"));

    browser.RenameSelection("a/b");
    driver.Frame();
    driver.Frame();
    EXPECT_TRUE(driver.PopupOpen("AssetOptions"));
    EXPECT_NE(browser.renameRefusal.find("not a plain file name"), std::string::npos) << browser.renameRefusal;
    EXPECT_EQ(browser.selection, Paths{".\\Content\\Textures\\grass.png.json"});

    browser.RenameSelection("meadow");
    driver.Frame();
    driver.Frame();
    EXPECT_FALSE(driver.PopupOpen("AssetOptions"));
    EXPECT_TRUE(browser.renameRefusal.empty());
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Textures/meadow.json"));
}

TEST_F(BrowserTest, AddItemCreatesAssetsAndOneNewFolderInTheCurrentFolder)
{
    const Paths found = ContentBrowser::SearchTypes("scenepre");
    EXPECT_NE(std::find(found.begin(), found.end(), "ScenePreset"), found.end());
    EXPECT_TRUE(ContentBrowser::SearchTypes("vector").empty());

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


// Add Item offers what it can make, under the names users know: every offered type is built, written
// and loaded back as an asset of that type without a complaint; what cannot be built (a family's
// base, a part of a scene's file), what is of no use alone (a curve of numbers) and a script, which
// is made from its Lua file, are not offered.
TEST_F(BrowserTest, AddItemOffersOnlyWhatItCanBuildByDisplayName)
{
    const Paths offered = ContentBrowser::SearchTypes("");
    for (const char* wanted : {"ScenePreset", "Archetype", "BehaviorTree", "Texture", "Shader", "ShapeData",
                               "Transform", "ParticleEmitter", "Selector"})
        EXPECT_TRUE(std::find(offered.begin(), offered.end(), wanted) != offered.end()) << wanted;
    for (const char* refused : {"ECS::ScenePreset::Folder", "SimpleAnimCurve_uint64_t", "Range_float", "vec2",
                                "BehaviorNode", "CompositeNode", "Component", "Script", "ScriptData"})
        EXPECT_TRUE(std::find(offered.begin(), offered.end(), refused) == offered.end()) << refused;

    browser.OpenFolder(".\\Content\\Empty");
    for (const std::string& type : offered)
    {
        EXPECT_EQ(type.find_first_of(":<>*"), std::string::npos) << "not a display name: " << type;
        TestSupport::LogCapture log;
        browser.CreateAsset(type);
        const std::string file = "New" + type + ".json";
        ASSERT_TRUE(fs::exists(content.Root() / "Content/Empty" / file)) << type;
        EXPECT_EQ(BrowserContent::TypeOf(".\\Content\\Empty\\" + file), type);
        void* asset = AssetManager::Get().GetAsset(".\\content\\empty\\" + Platform::ToLowerAscii(file));
        EXPECT_NE(asset, nullptr) << type;
        for (const std::string& entry : log.Texts())
            EXPECT_EQ(entry.rfind("[Message]", 0), 0u) << type << ": " << entry;
    }
}
