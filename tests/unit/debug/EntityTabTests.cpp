/*
 * These tests check how the entity tab names its rows, keeps their order and lets the user drag
 * them. The fixture works on the program's active world, spawns entities there and draws the tab
 * in a headless ImGui context. Order is tested at two levels: by calling Refresh directly with a
 * scene name and comparing tab.shown, and by moving a simulated mouse over the drawn rows. Refresh
 * has to run, directly or through drawing, before tab.shown reflects a change in the world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "assets/SceneSystem.h"
#include "debug/EntityTab.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "support/HeadlessImGui.h"
#include "support/TestScene.h"

using TestSupport::HeadlessImGui;

namespace EntityTabTestsLocal
{
    // The active world emptied before and after each test.
    class EntityTabTest : public ::testing::Test
    {
    protected:
        EntityTabTest() { Clear(); }
        ~EntityTabTest() override { Clear(); }

        static void Clear() { TestSupport::EmptyActiveWorld(); }

        // Without a name the entity gets no NameComponent at all, rather than one with an empty
        // text. That is the case in which a row has to fall back to a numbered label.
        EntityID Spawn(const std::string& name = "")
        {
            const EntityID id = world.CreateEntity();
            if (!name.empty())
                EntityManager::AddComponent<ECS::NameComponent>(world, id)->name = name;
            return id;
        }

        // A fixed place and size make mouse coordinates repeatable. NoMove matters for the drag
        // test: otherwise a drag that starts on an empty spot would move the window itself.
        void Window()
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f));
            ImGui::Begin("Entities", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
            tab.DrawTab();
            ImGui::End();
        }

        EntityManager& world = EntityManager::Active();
        EntityTab tab;
        HeadlessImGui gui;
    };
}
using namespace EntityTabTestsLocal;

TEST(EntityTabNames, UnnamedRowsAreNumberedFromTheSecondOn)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", "unnamed entity "}, {"Guard", "Guard"}, {"", "unnamed entity 1"}, {"", "unnamed entity 2"}};
    // RowName counts the unnamed rows through this variable, so one counter must serve a whole
    // pass over the rows. It goes from 0 to 1 on the first row, stays there for "Guard", and ends
    // at 3.
    int unnamed = 0;
    for (const auto& [name, label] : rows)
        EXPECT_EQ(EntityTab::RowName(name, unnamed), label);
    EXPECT_EQ(unnamed, 3);
}

TEST_F(EntityTabTest, RowsShowNamesInTheTabsOrder)
{
    Spawn();
    Spawn("Guard");
    Spawn();
    Spawn();
    const std::string text = gui.CaptureText([this] { tab.DrawTab(); });
    // The line break tells the row without a number from "unnamed entity 1". Each search below
    // starts where the one before matched, so the labels must appear in this order, and one that
    // is not found makes the later ones fail too.
    const std::size_t first = text.find("unnamed entity \n");
    const std::size_t guard = text.find("Guard", first);
    const std::size_t second = text.find("unnamed entity 1", guard);
    const std::size_t third = text.find("unnamed entity 2", second);
    for (std::size_t at : {first, guard, second, third})
        EXPECT_NE(at, std::string::npos) << text;
}

TEST_F(EntityTabTest, TheUsersOrderSurvivesSpawnsAndDeathsUntilTheSceneChanges)
{
    const EntityID a = Spawn(), b = Spawn(), c = Spawn();
    tab.Refresh(world, "one.json");
    EXPECT_EQ(tab.shown, (std::vector<EntityID>{a, b, c}));

    tab.shown = {c, a, b}; // as a drag would leave it
    world.DestroyEntity(b);
    const EntityID d = Spawn();
    // The destroyed b drops out, c and a keep the user's order, and the new d goes to the end.
    tab.Refresh(world, "one.json");
    EXPECT_EQ(tab.shown, (std::vector<EntityID>{c, a, d}));

    tab.dragging = true;
    Spawn();
    tab.Refresh(world, "one.json");
    EXPECT_EQ(tab.shown, (std::vector<EntityID>{c, a, d})) << "no rebuild while a row is dragged";

    tab.dragging = false;
    tab.Refresh(world, "two.json");
    EXPECT_EQ(tab.scene, "two.json");
    ASSERT_EQ(tab.shown.size(), 4u);
    // The four rows are built anew from the world, which puts a first. Had the old order been
    // kept, c would be in front.
    EXPECT_EQ(tab.shown.front(), a) << "a new scene forgets the order";
}

TEST_F(EntityTabTest, DraggingTheThirdRowOverTheFirstMovesItToTheTop)
{
    const EntityID a = Spawn("Alpha"), b = Spawn("Beta"), c = Spawn("Gamma");
    SceneSystem::Get().currentScene = "";
    const auto window = [this] { Window(); };
    gui.Frame(window);
    // A row's id is the hash of "name##id", seeded with the window's id. The test computes the
    // same value to find a row in the hover map, so a change to the label format or a pushed id in
    // the tab breaks the lookup.
    const ImGuiID seed = ImHashStr("Entities", 0, 0); // the window's id
    const auto rowId = [&](const char* name, EntityID id)
    { return ImHashStr((std::string(name) + "##" + std::to_string(id.Id)).c_str(), 0, seed); };
    const auto map = gui.HoverMap(window, 500.0f, 120.0f);
    ASSERT_TRUE(map.count(rowId("Alpha", a)) && map.count(rowId("Gamma", c)));
    // Hover points are a row's top edge: the rows' middles lie a few pixels lower.
    const float x = map.at(rowId("Gamma", c)).first + 20.0f; // on the label, clear of the arrow
    const float from = map.at(rowId("Gamma", c)).second + 4.0f, to = map.at(rowId("Alpha", a)).second + 4.0f;

    ImGuiIO& io = ImGui::GetIO();
    // One frame with the mouse resting on the row comes before the press, so that ImGui already
    // knows what is hovered when the button goes down.
    io.MousePos = ImVec2(x, from);
    gui.Frame(window);
    io.MouseDown[0] = true;
    gui.Frame(window);
    // The mouse travels in eight equal steps, one frame each, and so crosses Beta on its way up
    // instead of jumping straight to Alpha.
    for (int step = 1; step <= 8; ++step)
    {
        io.MousePos = ImVec2(x + 2.0f, from + (to - from) * static_cast<float>(step) / 8.0f);
        gui.Frame(window);
    }
    gui.Frame(window);
    EXPECT_TRUE(tab.dragging);
    EXPECT_EQ(tab.shown, (std::vector<EntityID>{c, a, b})) << "moved while the button is held";

    io.MouseDown[0] = false;
    // Releasing the button must only end the drag: the order reached while it was held stays as it
    // is.
    gui.Frame(window);
    gui.Frame(window);
    EXPECT_FALSE(tab.dragging);
    EXPECT_EQ(tab.shown, (std::vector<EntityID>{c, a, b}));
}
