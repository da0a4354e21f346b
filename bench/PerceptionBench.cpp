#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ai/PerceptionSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/View.h"
#include "physics/Collider.h"
#include "support/TestScene.h"

namespace PerceptionBenchLocal
{
    // An entity at a random place in [0, extent] squared, turned by a random angle (drawn in that order).
    EntityID Place(std::mt19937& random, float extent, glm::vec2 scale)
    {
        std::uniform_real_distribution<float> coordinate(0.0f, extent);
        std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
        const float x = coordinate(random);
        const float y = coordinate(random);
        return TestSupport::AddEntity({x, y}, scale, angle(random));
    }

    // 100 perceivers (a 90 degree cone, sight 400, lose sight 600) and 100 tagged targets scattered
    // over a 2000 x 2000 field among 500 square colliders, a fifth of them walls and a fifth ground.
    // One iteration is one frame: every pair in range and cone costs a line-of-sight ray cast,
    // whether the target is new (sight) or held (ageing). Aim: under 50 us per perceiver.
    void BM_PerceptionFrame(benchmark::State& state)
    {
        TestSupport::EmptyActiveWorld();
        std::mt19937 random(17);
        EntityManager& world = EntityManager::Active();
        const ECS::ColliderLayer layers[] = {ECS::Ground, ECS::Wall, ECS::Enemy, ECS::Pickup, ECS::Obstacle};
        for (int i = 0; i < 500; ++i)
            TestSupport::AddSquareCollider(Place(random, 2000.0f, {20.0f, 20.0f}), layers[i % 5]);
        constexpr int Perceivers = 100;
        for (int i = 0; i < Perceivers; ++i)
        {
            auto* perception =
                EntityManager::AddComponent<ECS::PerceptionComponent>(world, Place(random, 2000.0f, {1.0f, 1.0f}));
            perception->HasSight = true;
            perception->SightAngle = 90.0f;
            perception->SightDistance = 400.0f;
            perception->LoseSightDistance = 600.0f;
        }
        for (int i = 0; i < 100; ++i)
            EntityManager::AddComponent<ECS::Tag>(world, Place(random, 2000.0f, {1.0f, 1.0f}))->text = "target";

        PerceptionSystem& perception = PerceptionSystem::Get();
        for (auto _ : state)
            perception.Step(1.0f / 60.0f);

        std::size_t held = 0;
        for (EntityID id : ECS::View<ECS::PerceptionComponent>(world))
            held += EntityGetComponent<ECS::PerceptionComponent>(world, id)->Stimuli.size();
        if (held == 0)
            state.SkipWithError("nobody saw anything");
        state.counters["seen"] = static_cast<double>(held);
        state.counters["per_perceiver"] = benchmark::Counter(static_cast<double>(state.iterations()) * Perceivers,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        TestSupport::EmptyActiveWorld();
    }
    BENCHMARK(BM_PerceptionFrame)->Unit(benchmark::kMicrosecond);
} // namespace
