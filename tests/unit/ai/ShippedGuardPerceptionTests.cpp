#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/PerceptionSystem.h"
#include "assets/SceneSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "unit/assets/ContentFixture.h"

// The entry scene's guard keeps watch: the player starts behind its back, unseen; in front of it
// the player is seen and a noise the player makes is heard.
TEST(ShippedGuardPerception, NoticesThePlayerInTheMainScene)
{
    AssetTests::ContentFixture content;
    content.CopyShipped({"Scenes/MainScene.json", "Archetypes/Torch.json", "Archetypes/Crate.json",
                         "Archetypes/StoneBlock.json", "BehaviorTrees/GuardPatrol.json"});
    content.StartAssets();
    SceneSystem& scenes = SceneSystem::Get();
    scenes.Startup();
    ASSERT_TRUE(scenes.LoadScene("MainScene"));
    scenes.SwitchScene("MainScene");
    scenes.PostUpdate();

    EntityManager& world = EntityManager::Active();
    std::vector<EntityID> watchers;
    for (EntityID id : ECS::View<ECS::PerceptionComponent>(world))
        watchers.push_back(id);
    ASSERT_EQ(watchers.size(), 1u);
    auto* perception = EntityGetComponent<ECS::PerceptionComponent>(world, watchers[0]);
    const EntityID player = EntityManager::FindEntityByName("Player");
    ASSERT_TRUE(world.IsLive(player));

    // The scene starts with the player behind the guard's back, out of its sight: no alarm.
    PerceptionSystem::Get().Step(1.0f / 60.0f);
    EXPECT_FALSE(perception->HasStimulus(player, ECS::SIGHT, ""));

    // Ahead of the guard, within its sight, the player is seen, and a step there is heard.
    const glm::vec3 guard = EntityGetComponent<ECS::Transform>(world, watchers[0])->globalPosition;
    auto* transform = EntityGetComponent<ECS::Transform>(world, player);
    transform->SetGlobalPosition({guard.x + 200.0f, guard.y, 0.0f});
    PerceptionSystem::Get().Step(1.0f / 60.0f);
    EXPECT_TRUE(perception->HasStimulus(player, ECS::SIGHT, ""));
    AI::ReportNoise(NoiseDef{player, {guard.x + 200.0f, guard.y}, 100.0f, 1.0f, "footstep"});
    EXPECT_TRUE(perception->HasStimulus(player, ECS::HEARING, "footstep"));

    std::vector<EntityID> live;
    for (EntityID id : ECS::View<>(world))
        live.push_back(id);
    for (EntityID id : live)
        if (world.IsLive(id))
            world.DestroyEntity(id);
    scenes.UnloadScene("MainScene");
}
