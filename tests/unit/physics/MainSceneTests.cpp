#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../assets/ContentFixture.h"
#include "PhysicsWorld.h"
#include "assets/SceneSystem.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "support/TestSupport.h"

// The game's own entry scene: its crates fall, land on the floor and come to rest between the walls.
TEST_F(PhysicsWorld, MainSceneCratesFallLandAndRest)
{
    AssetTests::ContentFixture content;
    const std::string source = MARROWFEN_SOURCE_DIR;
    content.Write("Content/Scenes/MainScene.json", TestSupport::ReadFile(source + "/Content/Scenes/MainScene.json"));
    for (const char* archetype : {"Torch.json", "Crate.json", "StoneBlock.json"})
        content.Write(std::string("Content/Archetypes/") + archetype,
                      TestSupport::ReadFile(source + "/Content/Archetypes/" + archetype));
    content.StartAssets();
    SceneSystem& scenes = SceneSystem::Get();
    scenes.Startup();
    ASSERT_TRUE(scenes.LoadScene("MainScene"));
    scenes.SwitchScene("MainScene");
    scenes.PostUpdate();

    std::vector<EntityID> crates;
    for (EntityID id : ECS::View<ECS::Physics, ECS::Collider>(world))
        crates.push_back(id);
    ASSERT_GE(crates.size(), 3u);
    const EntityID floor = EntityManager::FindEntityByName("Floor");
    ASSERT_TRUE(world.IsLive(floor));
    const float floorTop = PositionOf(floor).y + TransformOf(floor).scale.y;
    std::vector<float> startHeights;
    for (EntityID crate : crates)
        startHeights.push_back(PositionOf(crate).y);

    Step(300);
    // Resting contacts keep bodies 0.1 deep plus a step of gravity; a crate with another on top
    // is also pushed down by its share of that contact, so allow a little more.
    const float restingDepth = 2.0f;
    for (std::size_t i = 0; i < crates.size(); ++i)
    {
        const EntityID crate = crates[i];
        SCOPED_TRACE(EntityGetComponent<ECS::NameComponent>(world, crate)->name);
        const auto* body = EntityGetComponent<ECS::Physics>(world, crate);
        const glm::vec2 p = PositionOf(crate);
        const glm::vec2 half = TransformOf(crate).scale;
        EXPECT_LT(p.y, startHeights[i]);
        EXPECT_TRUE(body->isGrounded);
        EXPECT_GE(p.y - half.y, floorTop - restingDepth); // on the floor or on another crate
        EXPECT_GT(p.x - half.x, -720.0f);                        // between the walls
        EXPECT_LT(p.x + half.x, 720.0f);
        // At rest: the next step lifts it back exactly as far as gravity lowers it.
        const glm::vec2 before = p;
        Step();
        EXPECT_NEAR(PositionOf(crate).y, before.y, 0.01f);
        EXPECT_NEAR(PositionOf(crate).x, before.x, 0.01f);
    }
    scenes.UnloadScene("MainScene");
}
