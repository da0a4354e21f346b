/*
 * Runs the shipped guard and gate scripts on the real entry scene, but feeds them stimuli by hand
 * through PerceptionSystem::NotifyScript instead of stepping perception, so the outcome does not
 * hang on where the entities stand. Results are read from two places: the gate script's own table
 * and the captured log. The scripts have to be started by PreUpdate before the first stimulus is
 * sent.
 */
#include <gmock/gmock.h>

#include <string>

#include "ai/PerceptionComponent.h"
#include "ai/PerceptionSystem.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "physics/PhysicsScriptHooks.h"
#include "physics/TriggerSystem.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

// The guard of the game's entry scene with its shipped script: what it perceives of the player
// is logged with the post from its tree's blackboard, and seeing the player shuts the gate
// through the guard's trigger until it loses sight of them.
TEST(ShippedGuardWatch, SeeingThePlayerShutsTheGateUntilSightIsLost)
{
    const std::string source = MARROWFEN_SOURCE_DIR;
    AssetTests::ContentFixture content;
    for (const char* file : {"Scenes/MainScene.json", "BehaviorTrees/GuardPatrol.json", "Scripts/GuardWatch.lua",
                             "Scripts/GuardWatch.json", "Scripts/Gate.lua", "Scripts/Gate.json"})
        content.Write(std::string("Content/") + file, TestSupport::ReadFile(source + "/Content/" + file));
    InstallPhysicsScriptHooks();
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    content.StartAssets();
    SceneSystem& scenes = SceneSystem::Get();
    scenes.Startup();
    ASSERT_TRUE(TriggerSystem::Get().Startup());
    ASSERT_TRUE(scenes.LoadScene("MainScene"));
    scenes.SwitchScene("MainScene");
    scenes.PostUpdate();
    ScriptingSystem::Get().PreUpdate(); // starts the scripts

    EntityManager& world = EntityManager::Active();
    const EntityID guard = EntityManager::FindEntityByName("Guard");
    const EntityID player = EntityManager::FindEntityByName("Player");
    const EntityID gate = EntityManager::FindEntityByName("Gate");
    ASSERT_TRUE(world.IsLive(guard) && world.IsLive(player) && world.IsLive(gate));
    // Looks the component up and reads the table on every call, so each check sees what the
    // scripts have just written.
    const auto gateShut = [&]
    { return EntityGetComponent<ECS::ScriptComponent>(world, gate)->Data.table["shut"].ToBool(); };
    ASSERT_FALSE(gateShut());

    // Capturing begins after loading and script start, so only lines logged from here on count.
    TestSupport::LogCapture log;
    ECS::Stimulus seen;
    seen.instigator = player;
    seen.type = ECS::SIGHT;
    seen.successfulSense = true;
    PerceptionSystem::NotifyScript(guard, seen);
    EXPECT_TRUE(gateShut());
    ECS::Stimulus lost = seen;
    lost.successfulSense = false;
    PerceptionSystem::NotifyScript(guard, lost);
    EXPECT_FALSE(gateShut());
    // Only the player counts.
    seen.instigator = guard;
    // successfulSense is still true here, since only the copy was changed; a script that ignored
    // the instigator would shut the gate again.
    PerceptionSystem::NotifyScript(guard, seen);
    EXPECT_FALSE(gateShut());
    // ElementsAre wants exactly these lines in this order, so the guard's sighting of itself must
    // log nothing.
    EXPECT_THAT(log.Texts(),
                ::testing::ElementsAre("[Message]: Guard: spotted Player on the way to post 1 (sees 320 units)",
                                       "[Message]: Guard: lost sight of Player"));

    // Entities go while Lua is still running, because their script components hold Lua tables;
    // scripting shuts down last.
    for (EntityID id : ECS::View<>(world))
        world.DestroyEntity(id);
    scenes.UnloadScene("MainScene");
    AssetManager::Get().Shutdown();
    ScriptingSystem::Get().Shutdown();
}
