#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "ai/NavMeshBake.h"
#include "ai/PathFinding.h"
#include "app/Program.h"
#include "engine/ecs/EntityManager.h"
#include "physics/Collider.h"
#include "support/TestScene.h"

namespace NavBenchLocal
{
    constexpr float Grid = 50.0f;
    constexpr int Columns = 200;
    constexpr int Rows = 60;

    struct Box
    {
        glm::vec2 centre, half;
        ECS::ColliderLayer layer;
    };

    // A 200 x 60-cell level (10,000 x 3,000 units): a floor along the bottom and 299 ledges,
    // blocks and walls scattered above it, on the Ground, Wall and Obstacle layers.
    std::vector<Box> Level()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(100.0f, Columns * Grid - 100.0f), y(150.0f, Rows * Grid - 150.0f);
        std::uniform_real_distribution<float> width(40.0f, 200.0f), height(15.0f, 60.0f);
        const ECS::ColliderLayer layers[] = {ECS::Ground, ECS::Ground, ECS::Wall, ECS::Obstacle};
        std::vector<Box> boxes{{{Columns * Grid / 2, 20.0f}, {Columns * Grid / 2, 20.0f}, ECS::Ground}};
        for (int i = 1; i < 300; ++i)
            boxes.push_back({{x(random), y(random)}, {width(random), height(random)}, layers[i % 4]});
        return boxes;
    }

    // The level as a scene preset, as the editor bakes it.
    struct PresetLevel
    {
        PresetLevel()
        {
            Program::Prepare();
            for (const Box& box : Level())
                scene.AddBox(box.centre, box.half, box.layer);
        }

        ECS::NavMeshComponent Bake(AI::BakeThreads threads)
        {
            ECS::NavMeshComponent mesh;
            ECS::BakeNavigationMesh(mesh, area.get(), &scene.preset, threads);
            return mesh;
        }

        TestSupport::PresetScene scene;
        const std::unique_ptr<ECS::Transform> area =
            TestSupport::MakeTransform({0.0f, 0.0f}, {Columns * Grid, Rows * Grid});
    };

    void BakeLevel(benchmark::State& state, AI::BakeThreads threads)
    {
        PresetLevel level;
        std::size_t nodes = 0, links = 0;
        for (auto _ : state)
        {
            ECS::NavMeshComponent mesh = level.Bake(threads);
            nodes = mesh.Data.size();
            benchmark::DoNotOptimize(mesh.Data.data());
            links = 0;
            for (const ECS::NavNode& node : mesh.Data)
                links += node.Links.size();
        }
        state.counters["nodes"] = static_cast<double>(nodes);
        state.counters["links"] = static_cast<double>(links);
    }

    // Row jobs on worker threads (the editor's bake). Aim: within 100 ms.
    void BM_NavBakeJobs(benchmark::State& state)
    {
        BakeLevel(state, AI::BakeThreads::Jobs);
    }

    // The same bake with every row on the calling thread, for comparison.
    void BM_NavBakeOneThread(benchmark::State& state)
    {
        BakeLevel(state, AI::BakeThreads::CallingThread);
    }

    // The baked level in the active world, and 1,000 walks between random floor and ledge cells
    // at least half the level apart, for a character of 30 x 60 units. One iteration is one
    // search: the copy on the main thread (PathSearch::Take) and the search itself. Aim: under 1 ms.
    void BM_NavSearch(benchmark::State& state)
    {
        PresetLevel level;
        const ECS::NavMeshComponent baked = level.Bake(AI::BakeThreads::Jobs);
        TestSupport::EmptyActiveWorld();
        for (const Box& box : Level())
            TestSupport::AddBox(box.centre, box.half, box.layer);
        const EntityID meshEntity = TestSupport::AddEntity({0.0f, 0.0f}, {Columns * Grid, Rows * Grid});
        EntityManager::AddComponent<ECS::NavMeshComponent>(EntityManager::Active(), meshEntity)->Data = baked.Data;

        std::vector<glm::vec2> ground;
        for (const ECS::NavNode& node : baked.Data)
            if (node.NodeType != ECS::NavNode::Air)
                ground.push_back(node.WorldCoordinates);
        std::mt19937 random(11);
        std::uniform_int_distribution<std::size_t> pick(0, ground.size() - 1);
        std::vector<std::pair<glm::vec2, glm::vec2>> pairs;
        while (pairs.size() < 1000)
        {
            const glm::vec2 a = ground[pick(random)], b = ground[pick(random)];
            if (std::abs(a.x - b.x) >= Columns * Grid / 2)
                pairs.emplace_back(a, b);
        }

        std::size_t index = 0, found = 0, points = 0;
        for (auto _ : state)
        {
            const auto& [from, to] = pairs[index++ % pairs.size()];
            const ECS::Path path = ECS::GetPathTo(from, to, {30, 60}, false);
            found += path.empty() ? 0 : 1;
            points += path.size();
            benchmark::DoNotOptimize(path.data());
        }
        state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
        state.counters["points"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kAvgIterations);
        TestSupport::EmptyActiveWorld();
    }
} // namespace
using namespace NavBenchLocal;

BENCHMARK(BM_NavBakeJobs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NavBakeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NavSearch)->Unit(benchmark::kMicrosecond)->Iterations(1000);
