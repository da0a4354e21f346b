#include <gmock/gmock.h>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

// The guard of the game's entry scene with the shipped behaviour scripts: its tree walks it
// between its posts, turning at each, without a Lua error.
TEST(ShippedGuard, PatrolsBetweenItsPostsWithoutErrors)
{
    const std::string source = MARROWFEN_SOURCE_DIR;
    AssetTests::ContentFixture content;
    content.Write("Content/Scenes/MainScene.json", TestSupport::ReadFile(source + "/Content/Scenes/MainScene.json"));
    content.Write("Content/BehaviorTrees/GuardPatrol.json",
                  TestSupport::ReadFile(source + "/Content/BehaviorTrees/GuardPatrol.json"));
    for (const char* script : {"LogicNodes.lua", "BehaviorConditions.lua", "BehaviorServices.lua"})
        content.Write(std::string("Content/Scripts/") + script, TestSupport::ReadFile(source + "/Content/Scripts/" + script));
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    content.StartAssets();
    SceneSystem& scenes = SceneSystem::Get();
    scenes.Startup();
    ASSERT_TRUE(scenes.LoadScene("MainScene"));
    scenes.SwitchScene("MainScene");
    scenes.PostUpdate();
    BehaviorSystem& system = BehaviorSystem::Get();
    ASSERT_TRUE(system.Startup());
    // Each turn to the next post is counted.
    ScriptingSystem::RunChunk(R"(
        Turns = 0
        local nextPost = GuardNextPost.tick
        function GuardNextPost:tick(e, bb) Turns = Turns + 1; return nextPost(self, e, bb) end
    )");

    EntityManager& world = EntityManager::Active();
    const EntityID guard = EntityManager::FindEntityByName("Guard");
    ASSERT_TRUE(world.IsLive(guard));
    const auto* behavior = EntityGetComponent<ECS::BehaviorComponent>(world, guard);
    ASSERT_TRUE(behavior && behavior->Tree);

    BehaviorTree::SetStepSource([] { return 1.0f / 30.0f; });
    TestSupport::LogCapture log;
    for (int frame = 0; frame < 30 * 20; ++frame)
        system.Update();
    BehaviorTree::SetStepSource({});
    EXPECT_EQ(behavior->Tree->Owner, guard);
    EXPECT_GE(ScriptingSystem::EvaluateLua("return Turns").ToInteger(), 2) << ScriptingSystem::EvaluateLua("return Turns").ToInteger();
    EXPECT_THAT(log.Texts(), ::testing::IsEmpty());

    system.Shutdown();
    for (EntityID id : ECS::View<>(world))
        world.DestroyEntity(id);
    scenes.UnloadScene("MainScene");
    AssetManager::Get().Shutdown();
    ScriptingSystem::Get().Shutdown();
}
