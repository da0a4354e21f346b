/*
 * Drives an asset window through ImGui frames and clicks, then compares the archetype in memory,
 * the window's saved flag and the JSON on disk. The fixture writes a barrel archetype and a red
 * tag preset, starts the assets and makes its own editor the active one. Tests draw the component
 * list in a host window, find buttons by recomputing their ImGui ids, and call Save to see what
 * reaches the file. The popup's choices are static, so they last from one click to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "assets/Archetype.h"
#include "assets/AssetManager.h"
#include "editor/AssetWindow.h"
#include "editor/Editor.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"
#include "unit/assets/SceneJson.h"

using EDITOR::AssetWindow;

namespace AssetWindowTestsLocal
{
    const std::string BarrelPath = ".\\content\\archetypes\\barrel.json";
    const std::string RedPath = ".\\content\\parts\\red.json";

    class AssetWindowTest : public ::testing::Test, public AssetTests::ContentFixture
    {
    protected:
        AssetWindowTest()
        {
            Write("EditorAssets/Placeholder.json", R"({"Type":"Texture","Data":{}})");
            Write("Content/Parts/Red.json",
                  SceneJson::Env("Tag", {{"text", SceneJson::Env(SceneJson::NameOf<std::string>(), "Red")}}).dump());
            Write("Content/Archetypes/Barrel.json", SceneJson::Archetype("Barrel", {SceneJson::Transform(1.0f, 2.0f)}).dump());
            StartAssets();
            // Set before a window is built, because opening and closing one changes the active
            // editor's OpenAssets.
            EDITOR::Editor::SetActive(&editor);
            // Static state: a choice left by an earlier test would otherwise carry over.
            AssetWindow::AddPopup() = {false, Reflection::Hashing::TypeHash<ECS::Component>(), {}};
        }
        // Runs before the editor member is destroyed, so the active pointer is not left dangling.
        ~AssetWindowTest() override { EDITOR::Editor::SetActive(nullptr); }

        // The archetype's component list drawn as the inspector draws it, inside a host window.
        std::function<void()> Members(AssetWindow& window, ECS::Archetype& archetype)
        {
            // Captures by reference, so the window and the archetype must outlive the returned
            // function.
            return [&window, &archetype] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                // Matches the 500 by 400 area passed to ClickItem.
                ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f));
                ImGui::Begin("Host");
                window.DrawMember(&archetype, &window.saved);
                ImGui::End();
            };
        }

        ImGuiID HostItem(const char* label, const void* scope = nullptr)
        {
            // Needs a frame drawn first, as the window does not exist before then. With a scope,
            // the pointer is hashed into the window's id and the label into that, as PushID
            // followed by the label would do; this tells the "X" buttons of several components
            // apart.
            ImGuiWindow* host = ImGui::FindWindowByName("Host");
            return scope == nullptr ? host->GetID(label) : ImHashStr(label, 0, host->GetID(scope));
        }

        // Opens the "Add" popup and presses its own "Add" button.
        void AddThroughPopup(AssetWindow& window, ECS::Archetype& archetype)
        {
            // A failed ASSERT in here leaves only this helper, not the test that called it.
            const auto body = Members(window, archetype);
            gui.Frame(body);
            ASSERT_TRUE(gui.ClickItem(HostItem("Add"), body, 500.0f, 400.0f));
            ASSERT_FALSE(GImGui->OpenPopupStack.empty());
            ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
            ASSERT_NE(popup, nullptr);
            // Both buttons are labelled "Add"; hashing from the popup window gives this one an id
            // of its own.
            ASSERT_TRUE(gui.ClickItem(popup->GetID("Add"), body, 500.0f, 400.0f));
        }

        // Reads the file again, so it shows what Save wrote and not what memory holds.
        nlohmann::json Stored() const
        {
            return nlohmann::json::parse(TestSupport::ReadFile(Root() / "Content/Archetypes/Barrel.json"));
        }

        EDITOR::Editor editor;
        TestSupport::HeadlessImGui gui;
    };
}
using namespace AssetWindowTestsLocal;

TEST_F(AssetWindowTest, OpeningAndClosingFollowTheOpenAssets)
{
    auto window = std::make_shared<AssetWindow>(BarrelPath);
    EXPECT_EQ(window->typeName, "Archetype");
    ASSERT_NE(window->asset, nullptr);
    EXPECT_EQ(editor.preferences.OpenAssets, std::vector<std::string>{BarrelPath});
    window->OnClose();
    EXPECT_TRUE(editor.preferences.OpenAssets.empty());
}

TEST_F(AssetWindowTest, RemovingAndAddingComponentsMarkTheWindowUnsavedUntilSaved)
{
    AssetWindow window(BarrelPath);
    auto& barrel = *static_cast<ECS::Archetype*>(window.asset);
    ASSERT_EQ(barrel.components.size(), 1u);
    ASSERT_TRUE(window.saved);

    // Removing the only component.
    const auto body = Members(window, barrel);
    gui.Frame(body);
    ASSERT_TRUE(gui.ClickItem(HostItem("X", barrel.components[0]), body, 500.0f, 400.0f));
    EXPECT_TRUE(barrel.components.empty());
    EXPECT_FALSE(window.saved);
    window.Save();
    EXPECT_TRUE(window.saved);
    EXPECT_TRUE(Stored()["Data"]["components"]["Data"].empty());

    // Adding a new component of the chosen type.
    AssetWindow::AddPopup().chosen = Reflection::Hashing::TypeHash<ECS::Transform>();
    AddThroughPopup(window, barrel);
    ASSERT_EQ(barrel.components.size(), 1u);
    ASSERT_NE(barrel.GetComponent<ECS::Transform>(), nullptr);
    EXPECT_EQ(barrel.GetComponent<ECS::Transform>()->scale, glm::vec2(1.0f, 1.0f)) << "as the level editor's Add";
    EXPECT_FALSE(window.saved);
    window.Save();
    EXPECT_EQ(Stored()["Data"]["components"]["Data"].size(), 1u);

    // A type the archetype already has changes nothing, yet the window shows unsaved.
    AddThroughPopup(window, barrel);
    EXPECT_EQ(barrel.components.size(), 1u);
    EXPECT_FALSE(window.saved);

    // A preset is shared, not copied.
    AssetWindow::AddPopup().preset = true;
    AssetWindow::AddPopup().presetPath = "red.json";
    AddThroughPopup(window, barrel);
    ASSERT_EQ(barrel.components.size(), 2u);
    EXPECT_EQ(barrel.components[1], AssetManager::Get().GetAsset(RedPath));
    // Index 1 is the preset; the Transform at 0 is the archetype's own and is not listed.
    EXPECT_EQ(barrel.sharedPositions, std::vector<std::uint64_t>{1});
}

TEST_F(AssetWindowTest, PresetsShowTheirNameAndOwnComponentsOpenInTheInspector)
{
    AssetWindow window(BarrelPath);
    ECS::Archetype archetype;
    archetype.AddComponent(ECS::ComponentId<ECS::Transform>());
    ASSERT_EQ(archetype.AddAssetComponent("red.json"), 1);
    const std::string shown = gui.CaptureText([&] { window.DrawMember(&archetype, &window.saved); });
    EXPECT_NE(shown.find("Preset: " + RedPath), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Preset: Embedded"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Transform"), std::string::npos) << shown;
    // Opened, its Transform's parent reads as the level editor shows it: "None", not the id's bits.
    const std::string opened = gui.CaptureText([&] { window.DrawMember(&archetype, &window.saved); }, 3);
    const std::size_t parent = opened.find("parent");
    ASSERT_NE(parent, std::string::npos) << opened;
    // Skips the six letters of "parent" and requires the next visible text to be "None", so a
    // "None" further on does not satisfy it.
    EXPECT_EQ(opened.find("None", parent), opened.find_first_not_of(" \n", parent + 6)) << opened;
    EXPECT_EQ(opened.find(std::to_string(EntityID::InvalidValue)), std::string::npos) << opened;

    // Removing the first component keeps the preset listed as shared at its new position.
    const auto body = Members(window, archetype);
    gui.Frame(body);
    ASSERT_TRUE(gui.ClickItem(HostItem("X", archetype.components[0]), body, 500.0f, 400.0f));
    // With the Transform gone the preset moves from index 1 to 0, and its entry must follow or it
    // would point past the end.
    EXPECT_EQ(archetype.sharedPositions, std::vector<std::uint64_t>{0});
}

TEST_F(AssetWindowTest, AnAssetThatDoesNotLoadIsShownAsSuchAndNeverCountsAsSaved)
{
    AssetWindow window(".\\content\\archetypes\\missing.json");
    EXPECT_EQ(window.asset, nullptr);
    gui.Frame([&] {
        ImGui::Begin("Host");
        window.DoDraw();
        ImGui::End();
    });
    window.MarkDirty();
    // There is no asset to write, so Save must leave the flag false.
    window.Save();
    EXPECT_FALSE(window.saved);
}
