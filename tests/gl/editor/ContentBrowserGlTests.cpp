/*
 * Drives a content browser by simulated clicks over real textures and checks which GL textures its
 * grid draws and which editor windows open. Files are put in place first and then scanned into the
 * asset database; an active Editor receives the docks that double clicks open. The driver moves
 * the browser between folders, and the grid's draw list is read after a frame has drawn the folder
 * in question. Expected textures come from the icon table or the asset manager and are compared by
 * GL name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <imgui.h>
#include <imgui_internal.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "editor/BehaviorTreeEditor.h"
#include "editor/ContentBrowser.h"
#include "editor/Editor.h"
#include "editor/EditorIcons.h"
#include "editor/ShapeWindow.h"
#include "support/ContentBrowserDriver.h"
#include "support/GlContext.h"
#include "support/HeadlessImGui.h"
#include "support/ShippedContentSession.h"

namespace fs = std::filesystem;
using namespace EDITOR;

namespace
{
    // The texture names the grid's draw list shows.
    std::vector<ImTextureID> GridTextures(ImGuiWindow* grid)
    {
        // One entry for each draw command, in drawing order, so a texture can appear more than
        // once; callers only search for an id. The list describes the last drawn frame.
        std::vector<ImTextureID> textures;
        for (const ImDrawCmd& command : grid->DrawList->CmdBuffer)
            textures.push_back(command.TextureId);
        return textures;
    }

    // Reads the texture's GL name at the time of the call, so the pointer must be non-null and
    // still loaded.
    ImTextureID IdOf(const Texture* texture)
    {
        return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->tex));
    }
} // namespace

// The shipped content, the shipped editor icons and a shape: the browser shows the icons and the
// textures themselves, and double clicks open a behaviour tree and a shape in their editors.
TEST(ContentBrowserGl, OpensShippedTreesAndShapesInTheirEditorsWithIconsShown)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    TestSupport::ShippedContentSession session({"BehaviorTrees", "Textures", "RawAssets"});
    fs::copy(fs::path(MARROWFEN_SOURCE_DIR) / "EditorAssets", session.Path() / "EditorAssets",
             fs::copy_options::recursive);
    // Written before the scan below, which is what makes the shape known to the database. Its
    // empty Data is enough for a window to open on it.
    TestSupport::WriteFile(session.Path() / "Content/Shapes/Wedge.json", R"({"Type": "ShapeData", "Data": {}})");
    AssetDatabase::Get().ScanDirectory(".\\Content");
    AssetDatabase::Get().ScanDirectory(".\\EditorAssets");
    Editor editor;
    // The active editor is a local object, so the pointer is cleared again at the end of the test.
    Editor::SetActive(&editor);

    TestSupport::HeadlessImGui gui;
    ContentBrowser browser("");
    for (const char* icon :
         {BrowserIcons::Folder, BrowserIcons::DefaultAsset, BrowserIcons::EntityAsset, BrowserIcons::Script,
          BrowserIcons::RawAsset, BrowserIcons::Forward, BrowserIcons::Backward})
    {
        // Stops here when an icon is absent, since the next line reads through the pointer.
        ASSERT_NE(FindIcon(icon), nullptr) << icon;
        // Zero is GL's name for no texture, so any other value shows that the icon has one.
        EXPECT_NE(FindIcon(icon)->tex, 0u) << icon;
    }
    TestSupport::ContentBrowserDriver driver(gui, browser);
    const auto folderIcon = IdOf(FindIcon(BrowserIcons::Folder));
    const auto folders = GridTextures(driver.Grid());
    EXPECT_NE(std::find(folders.begin(), folders.end(), folderIcon), folders.end());

    // A texture asset's tile shows the texture itself.
    driver.DoubleClick(driver.Tile(".\\Content\\Textures"));
    ASSERT_EQ(browser.CurrentFolder(), ".\\Content\\Textures");
    // One more frame in the new folder, so that the draw list read below holds its tiles.
    driver.Frame();
    const auto* crate = static_cast<const Texture*>(AssetManager::Get().GetAsset(".\\content\\textures\\crate.json"));
    ASSERT_NE(crate, nullptr);
    const auto textures = GridTextures(driver.Grid());
    EXPECT_NE(std::find(textures.begin(), textures.end(), IdOf(crate)), textures.end());

    // The next folder's tile is in the parent folder, so the browser goes back before each change
    // of folder.
    driver.Click(driver.BackArrow());
    driver.DoubleClick(driver.Tile(".\\Content\\BehaviorTrees"));
    driver.DoubleClick(driver.Tile(".\\Content\\BehaviorTrees\\GuardPatrol.json"));
    driver.Click(driver.BackArrow());
    driver.DoubleClick(driver.Tile(".\\Content\\Shapes"));
    driver.DoubleClick(driver.Tile(".\\Content\\Shapes\\Wedge.json"));

    // Docks are found by the file's name with its letter case kept, unlike asset keys.
    Dock* tree = editor.FindDock("GuardPatrol.json");
    Dock* shape = editor.FindDock("Wedge.json");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(tree->windows.size(), 2u);
    // The tree's dock holds two windows, its graph editor first; the cast fails to null if another
    // kind stands there.
    const auto treeEditor = std::dynamic_pointer_cast<BehaviorTreeEditor>(tree->windows[0]);
    ASSERT_NE(treeEditor, nullptr);
    EXPECT_NE(treeEditor->tree, nullptr);
    // The same pointer, not an equal copy: the editor works on the object that the asset manager
    // holds.
    EXPECT_EQ(treeEditor->tree, AssetManager::Get().GetAsset(".\\content\\behaviortrees\\guardpatrol.json"));
    const auto shapeWindow = std::dynamic_pointer_cast<ShapeWindow>(shape->windows.at(0));
    ASSERT_NE(shapeWindow, nullptr);
    EXPECT_NE(shapeWindow->shape, nullptr);
    EXPECT_EQ(shapeWindow->shape, AssetManager::Get().GetAsset(".\\content\\shapes\\wedge.json"));
    Editor::SetActive(nullptr);
}

// A texture's tile keeps its icon in the icon table; once the asset manager no longer holds that
// texture (unloaded, reloaded into new storage, the session over), the table forgets it and the tile
// loads it again, never drawing from freed storage.
TEST(ContentBrowserGl, ATileNeverDrawsATextureTheAssetManagerNoLongerHolds)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    TestSupport::ShippedContentSession session({"Textures", "RawAssets"});
    AssetDatabase::Get().ScanDirectory(".\\Content");
    Editor editor;
    Editor::SetActive(&editor);
    TestSupport::HeadlessImGui gui;
    ContentBrowser browser("");
    TestSupport::ContentBrowserDriver driver(gui, browser);
    driver.DoubleClick(driver.Tile(".\\Content\\Textures"));
    // Draws the folder's tiles, which is what brings the crate's texture into the icon table.
    driver.Frame();
    const std::string key = ".\\content\\textures\\crate.json";
    // Without this the null check after the unload would also pass for an icon that was never
    // there.
    ASSERT_NE(FindIcon(key), nullptr);

    AssetManager::Get().UnloadAsset(key);
    // Asked before another frame is drawn, so a redraw cannot be what removed the entry.
    EXPECT_EQ(FindIcon(key), nullptr) << "the table still holds the unloaded texture";
    driver.Frame();
    // Not compared with the earlier pointer: new storage may happen to lie at the old address.
    // What counts is that the table and the manager agree.
    const auto* again = static_cast<const Texture*>(AssetManager::Get().GetAsset(key));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FindIcon(key), again);
    // The table alone does not prove what was drawn; the grid's own commands have to carry the
    // reloaded texture's name.
    const auto textures = GridTextures(driver.Grid());
    EXPECT_NE(std::find(textures.begin(), textures.end(), IdOf(again)), textures.end());
    Editor::SetActive(nullptr);
}
