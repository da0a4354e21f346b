#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "ai/MoveToNode.h"
#include "ai/NavMeshBake.h"
#include "ai/PathFinding.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "assets/SceneSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

// The cellar's walker with the shipped scene, mesh and tree: it walks, jumps and drops to each of
// its four points in turn, resting on the surface there, and the stored mesh is what a bake of the
// cellar gives today.
TEST(ShippedWalker, VisitsItsPointsAlongTheCellarsBakedMesh)
{
    const std::string source = MARROWFEN_SOURCE_DIR;
    AssetTests::ContentFixture content;
    content.Write("Content/Scenes/Cellar.json", TestSupport::ReadFile(source + "/Content/Scenes/Cellar.json"));
    content.Write("Content/BehaviorTrees/WalkerRoute.json",
                  TestSupport::ReadFile(source + "/Content/BehaviorTrees/WalkerRoute.json"));
    for (const char* script : {"LogicNodes.lua", "BehaviorConditions.lua", "BehaviorServices.lua"})
        content.Write(std::string("Content/Scripts/") + script,
                      TestSupport::ReadFile(source + "/Content/Scripts/" + script));
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    content.StartAssets();
    SceneSystem& scenes = SceneSystem::Get();
    scenes.Startup();
    ASSERT_TRUE(scenes.LoadScene("Cellar"));
    scenes.SwitchScene("Cellar");
    scenes.PostUpdate();
    BehaviorSystem& system = BehaviorSystem::Get();
    ASSERT_TRUE(system.Startup());

    EntityManager& world = EntityManager::Active();
    const EntityID walker = EntityManager::FindEntityByName("Walker");
    const EntityID navEntity = EntityManager::FindEntityByName("Nav Mesh");
    ASSERT_TRUE(world.IsLive(walker));
    ASSERT_TRUE(world.IsLive(navEntity));

    // The stored mesh is a fresh bake of the scene's colliders.
    const auto* stored = EntityGetComponent<ECS::NavMeshComponent>(world, navEntity);
    ASSERT_NE(stored, nullptr);
    ASSERT_GT(stored->Data.size(), 100u);
    {
        auto* preset = static_cast<ECS::ScenePreset*>(AssetManager::Get().GetAsset("cellar.json"));
        ASSERT_NE(preset, nullptr);
        ECS::NavMeshComponent fresh;
        fresh.GridSize = stored->GridSize;
        ECS::Transform area(*EntityGetComponent<ECS::Transform>(world, navEntity));
        ECS::BakeNavigationMesh(fresh, &area, preset);
        ASSERT_EQ(fresh.Data.size(), stored->Data.size());
        for (std::size_t i = 0; i < fresh.Data.size(); ++i)
        {
            EXPECT_EQ(fresh.Data[i].Coordinates, stored->Data[i].Coordinates);
            EXPECT_EQ(fresh.Data[i].NodeType, stored->Data[i].NodeType);
            EXPECT_EQ(fresh.Data[i].Links.size(), stored->Data[i].Links.size());
        }
    }

    // Resting by its first point, the walker's way to the second leaves the floor's next cell with
    // a jump across the gap and up to the high ledge, not a walk through the air.
    {
        const glm::vec2 size(EntityGetComponent<ECS::Transform>(world, walker)->globalScale);
        const ECS::Path path = ECS::GetPathTo({-540, -242}, {0, -122}, size, false);
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path[0].second, ECS::NavNode::Link::Jump);
        EXPECT_GT(path[1].first.x - path[0].first.x, 300.0f);
        EXPECT_GT(path[1].first.y - path[0].first.y, 100.0f);
    }

    // Each point is where the walker (48 units from its centre to its feet) stands on a surface: the
    // west ledge, the high ledge, the floor and the east ledge, whose tops are at these heights.
    const std::vector<glm::vec2> points = {{-500, -242}, {0, -122}, {800, -362}, {540, -202}};
    const std::vector<float> surfaces = {-290.0f, -170.0f, -410.0f, -250.0f};
    std::vector<bool> visited(points.size(), false);
    std::vector<int> near(points.size(), 0); // consecutive frames near each point
    float highest = -1e9f;
    glm::vec3 at = EntityGetComponent<ECS::Transform>(world, walker)->position, last = at;
    int rests = 0; // frames standing still by a point
    BehaviorTree::SetStepSource([] { return 1.0f / 30.0f; });
    TestSupport::LogCapture log;
    for (int frame = 0; frame < 30 * 60; ++frame)
    {
        system.Update();
        MoveToNode::WaitForAllSearches(); // a search per frame at most: keep the test deterministic
        TransformSystem::Get().Update();
        last = at;
        at = EntityGetComponent<ECS::Transform>(world, walker)->position;
        highest = std::max(highest, at.y);
        // It rests 0.8 s (24 frames) at each point, a cell or so short of it (a path ends on the
        // cell before the goal's); passing by in a jump does not count.
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            near[i] = glm::length(glm::vec2(at) - points[i]) < 65.0f ? near[i] + 1 : 0;
            if (near[i] >= 20)
                visited[i] = true;
            // Standing still by a point, it stands on the surface there (to the unit: the surfaces
            // lie one unit below the mesh's cells).
            if (near[i] > 0 && at == last)
            {
                ++rests;
                EXPECT_NEAR(at.y - 48.0f, surfaces[i], 1.0f) << "resting by point " << i << " at x " << at.x;
            }
        }
    }
    BehaviorTree::SetStepSource({});
    EXPECT_THAT(visited, ::testing::Each(true));
    EXPECT_GT(rests, 4 * 20);
    EXPECT_GT(highest, -122.0f + 40.0f); // the jump up to the high ledge arcs above it
    EXPECT_THAT(log.Texts(), ::testing::IsEmpty());

    system.Shutdown();
    for (EntityID id : ECS::View<>(world))
        world.DestroyEntity(id);
    scenes.UnloadScene("Cellar");
    AssetManager::Get().Shutdown();
    ScriptingSystem::Get().Shutdown();
}
