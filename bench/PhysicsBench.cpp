#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "physics/Collider.h"
#include "physics/Collision.h"

namespace
{
    // Boxes stacked in columns, each resting 0.1 into the one below, columns 1 unit apart.
    struct Pile
    {
        std::vector<ECS::Collider> colliders;
        std::vector<Collision::Pose> poses;
    };

    Pile MakePile(int count)
    {
        Pile pile;
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i)
        {
            ECS::Collider collider;
            collider.colliderShape = ECS::Square;
            collider.colliderLayer = ECS::Ground;
            collider.layersToCheck.layersToCheck = ECS::Ground;
            pile.colliders.push_back(collider);
            const float x = static_cast<float>(i % columns) * 17.0f;
            const float y = static_cast<float>(i / columns) * 15.9f;
            pile.poses.push_back(Collision::Pose{{x, y, 0.0f}, {8.0f, 8.0f}, 0.0f});
        }
        return pile;
    }

    void NarrowPhase(benchmark::State& state)
    {
        Pile pile = MakePile(static_cast<int>(state.range(0)));
        const std::size_t n = pile.colliders.size();
        for (auto _ : state)
        {
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = 0; b < n; ++b)
                    if (a != b)
                        benchmark::DoNotOptimize(
                            Collision::TestShapes(pile.colliders[a], pile.poses[a], pile.colliders[b], pile.poses[b]));
        }
        state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(n * (n - 1)),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    }

    void AxisAlignedFloor(benchmark::State& state)
    {
        Pile pile = MakePile(static_cast<int>(state.range(0)));
        const std::size_t n = pile.colliders.size();
        for (auto _ : state)
        {
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = 0; b < n; ++b)
                {
                    if (a == b)
                        continue;
                    const auto& pa = pile.poses[a];
                    const auto& pb = pile.poses[b];
                    const bool overlap = std::fabs(pa.position.x - pb.position.x) < pa.scale.x + pb.scale.x &&
                                         std::fabs(pa.position.y - pb.position.y) < pa.scale.y + pb.scale.y;
                    benchmark::DoNotOptimize(overlap);
                }
        }
        state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(n * (n - 1)),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    }
}

BENCHMARK(NarrowPhase)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(AxisAlignedFloor)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
