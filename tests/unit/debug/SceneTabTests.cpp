/*
 * Checks which assets the scene tab lists, the status it reports for them and the order it sorts
 * them in. The fixture writes content to disk, starts the assets, then brings SceneSystem into a
 * known mix of states before a test builds its tab. SceneSystem and the active EntityManager
 * outlive a single test, so the destructor empties them for the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui.h>

#include "assets/SceneSystem.h"
#include "debug/SceneTab.h"
#include "engine/ecs/EntityManager.h"
#include "support/HeadlessImGui.h"
#include "unit/assets/ContentFixture.h"
#include "unit/assets/SceneJson.h"

namespace SceneTabTestsLocal
{
    // Written in the form the tab holds paths, lower case with backslashes, so the file created as
    // Content/Scenes/Level1.json is expected as level1.json.
    constexpr const char* A = ".\\content\\scenes\\a.json";
    constexpr const char* B = ".\\content\\scenes\\b.json";
    constexpr const char* C = ".\\content\\scenes\\c.json";
    constexpr const char* Level1 = ".\\content\\scenes\\level1.json";

    // Scenes a (active), b (loaded), c and Level1 (unloaded), beside an archetype and a raw file.
    class SceneTabTest : public ::testing::Test
    {
    protected:
        SceneTabTest()
        {
            using namespace SceneJson;
            for (const char* name : {"a", "b", "c", "Level1"})
                content.Write(std::string("Content/Scenes/") + name + ".json", Scene({Archetype(name, {})}).dump());
            content.Write("Content/Archetypes/Torch.json", Archetype("Torch", {}).dump());
            content.Write("Content/Scenes/notes.txt", "not a scene");
            content.StartAssets();
            SceneSystem& scenes = SceneSystem::Get();
            scenes.Startup();
            scenes.LoadScene("a");
            scenes.LoadScene("b");
            scenes.SwitchScene("a");
            scenes.PostUpdate();
        }

        ~SceneTabTest() override
        {
            SceneSystem& scenes = SceneSystem::Get();
            // Takes the new front each round, since unloading changes the list that a range loop
            // would be walking.
            while (!scenes.LoadedScenes().empty())
                scenes.UnloadScene(scenes.LoadedScenes().front().name);
            scenes.currentScene.clear();
            EntityManager& active = EntityManager::Active();
            for (std::size_t i = 0; i < active.Records().size(); ++i)
                active.DestroyEntity(active.Records()[i].id);
        }

        AssetTests::ContentFixture content;
    };
}
using namespace SceneTabTestsLocal;

TEST_F(SceneTabTest, ListsOnlySceneAssetsWithTheirStatus)
{
    SceneTab tab;
    std::vector<std::string> sorted = tab.scenePaths;
    // Sorted here because only the contents matter; the tab's own order is tested below.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{A, B, C, Level1}));

    EXPECT_EQ(SceneTab::StatusOf(A), SceneTab::Active);
    EXPECT_EQ(SceneTab::StatusOf(B), SceneTab::Loaded);
    EXPECT_EQ(SceneTab::StatusOf(C), SceneTab::Unloaded);

    TestSupport::HeadlessImGui gui;
    const std::string text = gui.CaptureText([&] { tab.DrawTab(); });
    for (const char* shown : {"Active Scene:", "Active", "Loaded", "Unloaded", "Switch", "Load", "level1.json"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
}

TEST_F(SceneTabTest, SortingByStatusPutsTheActiveSceneLastAndTiesFromZToA)
{
    SceneTab tab;
    tab.SortByStatus(true);
    // Ascending runs unloaded, loaded, active. Level1 comes before C in both directions, so the
    // flag reverses the statuses but not the Z to A order of ties.
    EXPECT_EQ(tab.scenePaths, (std::vector<std::string>{Level1, C, B, A}));
    tab.SortByStatus(false);
    EXPECT_EQ(tab.scenePaths, (std::vector<std::string>{A, B, Level1, C}));
}
