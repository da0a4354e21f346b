#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../assets/ContentFixture.h"
#include "PhysicsWorld.h"
#include "assets/SceneSystem.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"

namespace
{
    // The game's own entry scene, switched in, with the archetypes it builds on.
    bool SwitchToShippedMainScene(AssetTests::ContentFixture& content)
    {
        content.CopyShipped({"Scenes/MainScene.json", "Archetypes/Torch.json", "Archetypes/Crate.json",
                             "Archetypes/StoneBlock.json"});
        content.StartAssets();
        SceneSystem& scenes = SceneSystem::Get();
        scenes.Startup();
        if (!scenes.LoadScene("MainScene"))
            return false;
        scenes.SwitchScene("MainScene");
        scenes.PostUpdate();
        return true;
    }
}

// The game's own entry scene: its crates fall, land on the floor and come to rest between the walls.
TEST_F(PhysicsWorld, MainSceneCratesFallLandAndRest)
{
    AssetTests::ContentFixture content;
    ASSERT_TRUE(SwitchToShippedMainScene(content));
    SceneSystem& scenes = SceneSystem::Get();

    std::vector<EntityID> crates;
    for (EntityID id : ECS::View<ECS::Physics, ECS::Collider, ECS::NameComponent>(world))
        if (EntityGetComponent<ECS::NameComponent>(world, id)->name.rfind("Crate", 0) == 0)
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

// The entry scene's player is a body: it lands on the floor, and walking right (its script sets the
// velocity before every step) it is stopped by the gate while the gate is down and, with the gate
// up, passes under it to the hall's right wall.
TEST_F(PhysicsWorld, MainScenePlayerStandsOnTheFloorAndIsStoppedByTheGateAndTheWall)
{
    AssetTests::ContentFixture content;
    ASSERT_TRUE(SwitchToShippedMainScene(content));
    SceneSystem& scenes = SceneSystem::Get();
    // The crates have a test of their own; here they would only be pushed along.
    std::vector<EntityID> crates;
    for (EntityID id : ECS::View<ECS::NameComponent>(world))
        if (EntityGetComponent<ECS::NameComponent>(world, id)->name.rfind("Crate", 0) == 0)
            crates.push_back(id);
    for (EntityID id : crates)
        world.DestroyEntity(id);

    const EntityID player = EntityManager::FindEntityByName("Player");
    const EntityID floor = EntityManager::FindEntityByName("Floor");
    const EntityID gate = EntityManager::FindEntityByName("Gate");
    const EntityID wall = EntityManager::FindEntityByName("Right Wall");
    for (EntityID id : {player, floor, gate, wall})
        ASSERT_TRUE(world.IsLive(id));
    auto* body = EntityGetComponent<ECS::Physics>(world, player);
    ASSERT_NE(body, nullptr);
    const glm::vec2 half = TransformOf(player).scale;
    const float floorTop = PositionOf(floor).y + TransformOf(floor).scale.y;
    // A step ends with the move: a body resting on the floor is 0.1 inside it plus a step of gravity
    // (0.72), and one walking into a wall is inside it by a step's walk.
    const float resting = 1.0f, pressing = 400.0f / 60.0f + 0.1f;
    const auto walkRight = [&](int steps) {
        for (int i = 0; i < steps; ++i)
        {
            body->velocity.x = 400.0f;
            Step();
        }
    };

    Step(60);
    EXPECT_NEAR(PositionOf(player).y - half.y, floorTop, resting);
    EXPECT_TRUE(body->isGrounded);

    // Shut (Gate.lua drops it by the scene's 120 units), the gate reaches the floor.
    const glm::vec2 open = PositionOf(gate);
    MoveTo(gate, {open.x, open.y - 120.0f});
    ASSERT_LE(PositionOf(gate).y - TransformOf(gate).scale.y, floorTop);
    walkRight(300);
    EXPECT_NEAR(PositionOf(player).x + half.x, open.x - TransformOf(gate).scale.x, pressing);
    EXPECT_NEAR(PositionOf(player).y - half.y, floorTop, resting);

    // Up, it lets the player through to the wall.
    MoveTo(gate, open);
    ASSERT_GT(open.y - TransformOf(gate).scale.y, floorTop + 2.0f * half.y);
    walkRight(300);
    EXPECT_NEAR(PositionOf(player).x + half.x, PositionOf(wall).x - TransformOf(wall).scale.x, pressing);
    EXPECT_NEAR(PositionOf(player).y - half.y, floorTop, resting);
    EXPECT_TRUE(body->isGrounded);
    scenes.UnloadScene("MainScene");
}
