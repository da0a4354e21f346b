#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <box2d/box2d.h>

#include "engine/Engine.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/Collider.h"
#include "physics/Collision.h"
#include "physics/CollisionSystem.h"
#include "physics/Physics.h"
#include "physics/PhysicsSystem.h"
#include "support/TestScene.h"

namespace PhysicsBenchLocal
{
    constexpr float HalfSize = 8.0f;

    // Boxes stacked in columns 1 unit apart, each column standing on a floor.
    glm::vec2 PilePosition(int i, int columns)
    {
        return {static_cast<float>(i % columns) * (2.0f * HalfSize + 1.0f),
                HalfSize + static_cast<float>(i / columns) * (2.0f * HalfSize - 0.1f)};
    }

    int Columns(int count) { return static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))); }

    // The bare floor: an axis-aligned box overlap over the same ordered pairs.
    double FloorNanosecondsPerPair(const std::vector<glm::vec2>& centres, const std::vector<glm::vec2>& halves)
    {
        const std::size_t n = centres.size();
        const int rounds = std::max<int>(1, static_cast<int>(4'000'000 / (n * n)));
        std::size_t overlaps = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < rounds; ++round)
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = 0; b < n; ++b)
                {
                    if (a == b)
                        continue;
                    const bool overlap = std::fabs(centres[a].x - centres[b].x) < halves[a].x + halves[b].x &&
                                         std::fabs(centres[a].y - centres[b].y) < halves[a].y + halves[b].y;
                    overlaps += overlap;
                }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(overlaps);
        return std::chrono::duration<double, std::nano>(elapsed).count() / (static_cast<double>(rounds) * n * (n - 1));
    }

    // The same pile in Box2D, one unit of ours to 1/16 m so boxes are 1 m wide, as that library is
    // tuned for; the usual 8 velocity and 3 position iterations at 60 steps per second. Sleeping
    // is off: the engine has none, and a sleeping pile would measure nothing.
    class Box2DPile
    {
    public:
        explicit Box2DPile(int count) : world(b2Vec2(0.0f, -10.0f))
        {
            constexpr float toMetres = 1.0f / 16.0f;
            world.SetAllowSleeping(false);
            const int columns = Columns(count);
            const float width = static_cast<float>(columns) * (2.0f * HalfSize + 1.0f);
            b2BodyDef groundDef;
            groundDef.position.Set(width * 0.5f * toMetres, -10.0f * toMetres);
            b2PolygonShape groundShape;
            groundShape.SetAsBox(width * toMetres, 10.0f * toMetres);
            world.CreateBody(&groundDef)->CreateFixture(&groundShape, 0.0f);
            b2PolygonShape boxShape;
            boxShape.SetAsBox(HalfSize * toMetres, HalfSize * toMetres);
            for (int i = 0; i < count; ++i)
            {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                const glm::vec2 p = PilePosition(i, columns) * toMetres;
                def.position.Set(p.x, p.y);
                world.CreateBody(&def)->CreateFixture(&boxShape, 1.0f);
            }
        }
        void Step() { world.Step(1.0f / 60.0f, 8, 3); }

    private:
        b2World world;
    };

    void StartSystemsOnce()
    {
        static const bool started = [] {
            CollisionSystem::Get().Startup();
            PhysicsSystem::Get().Startup();
            Time::SetTimeScale(1.0f);
            return true;
        }();
        benchmark::DoNotOptimize(started);
    }

    // The pile's names for the shared scene helpers (the world passed is the active one).
    void ClearActiveWorld() { TestSupport::EmptyActiveWorld(); }

    EntityID AddBox(EntityManager&, glm::vec2 position, glm::vec2 half, ECS::ColliderLayer layer, std::int32_t mask)
    {
        const EntityID id = TestSupport::AddEntity(position, half);
        TestSupport::AddSquareCollider(id, layer).layersToCheck.layersToCheck = mask;
        return id;
    }

    // One fixed step of the collision and physics systems over a settled pile of box colliders
    // (every box checks every other box and the floor), against Box2D's step of the same pile and
    // against a bare axis-aligned overlap loop over every ordered pair.
    void CollisionAndPhysicsStep(benchmark::State& state)
    {
        StartSystemsOnce();
        ClearActiveWorld();
        EntityManager& world = EntityManager::Active();
        const int count = static_cast<int>(state.range(0));
        const int columns = Columns(count);
        const float width = static_cast<float>(columns) * (2.0f * HalfSize + 1.0f);
        AddBox(world, {width * 0.5f, -10.0f}, {width, 10.0f}, ECS::Ground, 0);
        for (int i = 0; i < count; ++i)
        {
            const EntityID box = AddBox(world, PilePosition(i, columns), {HalfSize, HalfSize}, ECS::Player,
                                        ECS::Ground | ECS::Player);
            EntityManager::AddComponent<ECS::Physics>(world, box);
        }
        for (int settle = 0; settle < 30; ++settle)
        {
            CollisionSystem::Get().FixedUpdate();
            PhysicsSystem::Get().FixedUpdate();
        }

        Box2DPile pile(count);
        for (int settle = 0; settle < 30; ++settle)
            pile.Step();

        // The two steps take turns, each timed on its own, so a load that comes and goes on a shared
        // machine weighs on both sides of the ratio alike.
        using Clock = std::chrono::steady_clock;
        Clock::duration elapsed{};
        Clock::duration box2d{};
        for (auto _ : state)
        {
            const auto start = Clock::now();
            CollisionSystem::Get().FixedUpdate();
            PhysicsSystem::Get().FixedUpdate();
            const auto middle = Clock::now();
            pile.Step();
            const auto end = Clock::now();
            elapsed += middle - start;
            box2d += end - middle;
            state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        }

        const double colliders = count + 1.0;
        const double pairs = colliders * (colliders - 1.0);
        const double perPair = std::chrono::duration<double, std::nano>(elapsed).count() /
                               (static_cast<double>(state.iterations()) * pairs);
        std::vector<glm::vec2> centres, halves;
        const ECS::View<ECS::Collider, ECS::Transform> view(world);
        for (EntityID id : view)
        {
            const auto* transform = view.Get<ECS::Transform>(id);
            centres.push_back({transform->globalPosition.x, transform->globalPosition.y});
            halves.push_back(transform->globalScale);
        }
        const double floor = FloorNanosecondsPerPair(centres, halves);
        state.counters["ns_per_pair"] = perPair;
        state.counters["floor_ns_per_pair"] = floor;
        state.counters["ratio"] = perPair / floor;
        state.counters["box2d_ms_per_step"] =
            std::chrono::duration<double, std::milli>(box2d).count() / static_cast<double>(state.iterations());
        state.counters["ratio_to_box2d"] = std::chrono::duration<double>(elapsed).count() /
                                           std::chrono::duration<double>(box2d).count();
        ClearActiveWorld();
    }

    // The pair test alone over the same kind of pile, without the world around it.
    void NarrowPhasePairTest(benchmark::State& state)
    {
        const int count = static_cast<int>(state.range(0));
        const int columns = Columns(count);
        std::vector<ECS::Collider> colliders(count);
        std::vector<Collision::Pose> poses;
        std::vector<glm::vec2> centres, halves;
        for (int i = 0; i < count; ++i)
        {
            colliders[i].colliderShape = ECS::Square;
            const glm::vec2 p = PilePosition(i, columns);
            poses.push_back(Collision::Pose{{p, 0.0f}, {HalfSize, HalfSize}, 0.0f});
            centres.push_back(p);
            halves.push_back({HalfSize, HalfSize});
        }
        const std::size_t n = colliders.size();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = 0; b < n; ++b)
                    if (a != b)
                        benchmark::DoNotOptimize(Collision::TestShapes(colliders[a], poses[a], colliders[b], poses[b]));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double perPair = std::chrono::duration<double, std::nano>(elapsed).count() /
                               (static_cast<double>(state.iterations()) * static_cast<double>(n * (n - 1)));
        const double floor = FloorNanosecondsPerPair(centres, halves);
        state.counters["ns_per_pair"] = perPair;
        state.counters["floor_ns_per_pair"] = floor;
        state.counters["ratio"] = perPair / floor;
    }
}
using namespace PhysicsBenchLocal;

// A fixed number of steps: both piles change as they run (Box2D's steps grow dearer over the first
// thousand), so each side is timed over the same steps from the same start, whatever its speed.
BENCHMARK(CollisionAndPhysicsStep)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NarrowPhasePairTest)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
