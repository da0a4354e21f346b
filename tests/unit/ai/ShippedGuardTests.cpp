#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "engine/Engine.h"
#include "engine/System.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace
{
    // Frames of one length through the engine's own loop, so that the trees and their Lua nodes see
    // the frame time (Time.deltaTime) as they do in the game.
    class Frames : public System
    {
    public:
        Frames(std::int64_t lengthNs, int count, std::function<void(int)> after)
            : System("Frames"), lengthNs(lengthNs), count(count), after(std::move(after))
        {
        }
        bool Startup() override { return true; }
        void Shutdown() override {}
        void Update() override
        {
            BehaviorSystem::Get().Update();
            after(++done);
            if (done == count)
                Engine::Quit();
        }
        std::int64_t Now() const { return done * lengthNs; }

    private:
        std::int64_t lengthNs;
        int count;
        std::function<void(int)> after;
        int done = 0;
    };
}

// The guard of the game's entry scene with the shipped behaviour scripts: its tree walks it between
// its posts, turning at each, without a Lua error, and at the same speed at any frame rate.
TEST(ShippedGuard, PatrolsBetweenItsPostsAtOneSpeedAtAnyFrameRate)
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
    BehaviorSystem& system = BehaviorSystem::Get();
    ASSERT_TRUE(system.Startup());
    // Each turn to the next post is counted.
    ScriptingSystem::RunChunk(R"(
        Turns = 0
        local nextPost = GuardNextPost.tick
        function GuardNextPost:tick(e, bb) Turns = Turns + 1; return nextPost(self, e, bb) end
    )");
    EntityManager& world = EntityManager::Active();

    // The walk from the first post to the second takes over two seconds: the first second is walking.
    for (const int rate : {60, 24, 8})
    {
        SCOPED_TRACE(std::to_string(rate) + " frames per second");
        ASSERT_TRUE(scenes.LoadScene("MainScene"));
        scenes.SwitchScene("MainScene");
        scenes.PostUpdate();
        ScriptingSystem::RunChunk("Turns = 0; GuardPosts.current = {}");
        const EntityID guard = EntityManager::FindEntityByName("Guard");
        ASSERT_TRUE(world.IsLive(guard));
        const auto* behavior = EntityGetComponent<ECS::BehaviorComponent>(world, guard);
        ASSERT_TRUE(behavior && behavior->Tree);
        const auto* transform = EntityGetComponent<ECS::Transform>(world, guard);

        // Where the guard stands after each frame. A frame's Time.deltaTime is the length of the frame
        // before it (the first has none).
        std::vector<float> xs;
        Engine::ResetForTests();
        Frames frames(1'000'000'000 / rate, rate * 20, [&](int) { xs.push_back(transform->position.x); });
        Engine::SetClock([&frames] { return frames.Now(); });
        Engine::AddSystem(&frames);
        TestSupport::LogCapture log;
        Engine::Run();
        Engine::ResetForTests();

        // A walk between the posts (520 units) takes over two seconds: the farthest the guard gets in
        // one second is the way it walks in a second.
        float farthest = 0.0f;
        for (std::size_t i = 0; i + rate < xs.size(); ++i)
            farthest = std::max(farthest, std::fabs(xs[i + rate] - xs[i]));
        EXPECT_NEAR(farthest, 240.0f, 0.5f); // four units a frame at 60 frames per second
        EXPECT_EQ(behavior->Tree->Owner, guard);
        EXPECT_GE(ScriptingSystem::EvaluateLua("return Turns").ToInteger(), 4);
        EXPECT_THAT(log.Texts(), ::testing::IsEmpty());
        for (EntityID id : ECS::View<>(world))
            world.DestroyEntity(id);
        scenes.UnloadScene("MainScene");
    }

    system.Shutdown();
    AssetManager::Get().Shutdown();
    ScriptingSystem::Get().Shutdown();
}
