#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "engine/math/MathTypes.h"
#include "FlatComparison.h"

// Each benchmark times the engine's way, then the same work over a flat array for as many
// iterations, and reports both and their ratio (engine / flat).
namespace EcsBenchLocal
{
    constexpr std::uint32_t Count = EntityManager::MaxEntities;

    using Bench::Clock;
    using Bench::ReportAgainstFlat;

    void CreateDestroy4096(benchmark::State& state)
    {
        EntityManager world;
        std::vector<EntityID> ids(Count);
        const auto start = Clock::now();
        for (auto _ : state)
        {
            for (std::uint32_t i = 0; i < Count; ++i)
                ids[i] = world.CreateEntity();
            for (std::uint32_t i = 0; i < Count; ++i)
                world.DestroyEntity(ids[i]);
            benchmark::ClobberMemory();
        }
        const auto engine = Clock::now() - start;

        // Flat: ids from a version array, freed by bumping the version.
        std::vector<std::uint32_t> versions(Count, 0);
        std::vector<std::uint64_t> flatIds(Count);
        ReportAgainstFlat(state, engine, 2.0 * Count, [&] {
            for (std::uint32_t i = 0; i < Count; ++i)
                flatIds[i] = (static_cast<std::uint64_t>(i) << 32) | versions[i];
            for (std::uint32_t i = 0; i < Count; ++i)
                versions[static_cast<std::uint32_t>(flatIds[i] >> 32)]++;
            benchmark::ClobberMemory();
        });
    }

    // A full world: every entity has a Transform and a Tag.
    struct FullWorld
    {
        FullWorld()
        {
            for (std::uint32_t i = 0; i < Count; ++i)
            {
                const EntityID id = world.CreateEntity();
                ids.push_back(id);
                EntityManager::AddComponent<ECS::Transform>(world, id)->position.x = static_cast<float>(i);
                EntityManager::AddComponent<ECS::Tag>(world, id)->text = (i % 3 == 0) ? "Enemy" : "Crate";
                transforms[i].position.x = static_cast<float>(i);
                tags[i].text = (i % 3 == 0) ? "Enemy" : "Crate";
            }
        }
        EntityManager world;
        std::vector<EntityID> ids;
        std::vector<ECS::Transform> transforms = std::vector<ECS::Transform>(Count);
        std::vector<ECS::Tag> tags = std::vector<ECS::Tag>(Count);
    };

    // The flat side of the view benchmarks: the same sum over parallel arrays, in its own function
    // so both sides are compiled alike (a local accumulator, one call per pass).
    [[gnu::noinline]] float FlatSum(const FullWorld& full)
    {
        float sum = 0.0f;
        for (std::uint32_t i = 0; i < Count; ++i)
            sum += full.transforms[i].position.x * static_cast<float>(full.tags[i].text.size());
        return sum;
    }

    // Sums position.x times the tag's length over every entity; walk is the engine's way of visiting them.
    void ViewAgainstFlat(benchmark::State& state, float (*walk)(EntityManager&))
    {
        static FullWorld full;
        const auto start = Clock::now();
        for (auto _ : state)
            benchmark::DoNotOptimize(walk(full.world));
        const auto engine = Clock::now() - start;
        ReportAgainstFlat(state, engine, Count, [&] { benchmark::DoNotOptimize(FlatSum(full)); });
    }

    [[gnu::noinline]] float ViewSum(EntityManager& world)
    {
        float sum = 0.0f;
        for (EntityID id : ECS::View<ECS::Transform, ECS::Tag>(world))
        {
            const ECS::Transform* t = EntityGetComponent<ECS::Transform>(world, id);
            const ECS::Tag* tag = EntityGetComponent<ECS::Tag>(world, id);
            sum += t->position.x * static_cast<float>(tag->text.size());
        }
        return sum;
    }

    // The same walk with the view's own typed access, which skips the per-call checks.
    [[gnu::noinline]] float ViewSumDirect(EntityManager& world)
    {
        float sum = 0.0f;
        const ECS::View<ECS::Transform, ECS::Tag> view(world);
        for (EntityID id : view)
            sum += view.Get<ECS::Transform>(id)->position.x * static_cast<float>(view.Get<ECS::Tag>(id)->text.size());
        return sum;
    }

    // A plain walk over every record with the view's mask test, and the view's typed access.
    [[gnu::noinline]] float RecordWalkSum(EntityManager& world)
    {
        float sum = 0.0f;
        const ECS::View<ECS::Transform, ECS::Tag> view(world);
        for (const EntityRecord& record : world.Records())
            if ((record.mask & view.mask) == view.mask)
                sum += view.Get<ECS::Transform>(record.id)->position.x *
                       static_cast<float>(view.Get<ECS::Tag>(record.id)->text.size());
        return sum;
    }

    // The dense view (every entity matches) against the record walk above: here "flat" is that walk.
    void ViewDenseAgainstRecordWalk(benchmark::State& state)
    {
        static FullWorld full;
        const auto start = Clock::now();
        for (auto _ : state)
            benchmark::DoNotOptimize(ViewSumDirect(full.world));
        const auto engine = Clock::now() - start;
        ReportAgainstFlat(state, engine, Count, [&] { benchmark::DoNotOptimize(RecordWalkSum(full.world)); });
    }

    void ViewTwoTypes(benchmark::State& state) { ViewAgainstFlat(state, &ViewSum); }
    void ViewTwoTypesDirect(benchmark::State& state) { ViewAgainstFlat(state, &ViewSumDirect); }

    // Every entity has a Transform, one in `range(0)` also a Tag: the view over both visits the
    // Tag's holders. Per match, against the matches' values packed in flat arrays.
    void ViewByDensity(benchmark::State& state)
    {
        const auto every = static_cast<std::uint32_t>(state.range(0));
        EntityManager world;
        std::vector<float> flatX;
        std::vector<std::size_t> flatLength;
        for (std::uint32_t i = 0; i < Count; ++i)
        {
            const EntityID id = world.CreateEntity();
            EntityManager::AddComponent<ECS::Transform>(world, id)->position.x = static_cast<float>(i);
            if (i % every == every / 2)
            {
                EntityManager::AddComponent<ECS::Tag>(world, id)->text = "Crate";
                flatX.push_back(static_cast<float>(i));
                flatLength.push_back(5);
            }
        }
        const auto start = Clock::now();
        for (auto _ : state)
        {
            float sum = 0.0f;
            const ECS::View<ECS::Transform, ECS::Tag> view(world);
            for (EntityID id : view)
                sum += view.Get<ECS::Transform>(id)->position.x * static_cast<float>(view.Get<ECS::Tag>(id)->text.size());
            benchmark::DoNotOptimize(sum);
        }
        const auto engine = Clock::now() - start;
        ReportAgainstFlat(state, engine, static_cast<double>(flatX.size()), [&] {
            float sum = 0.0f;
            for (std::size_t i = 0; i < flatX.size(); ++i)
                sum += flatX[i] * static_cast<float>(flatLength[i]);
            benchmark::DoNotOptimize(sum);
        });
    }

    void GetComponentById(benchmark::State& state)
    {
        static FullWorld full;
        // Random order, so neither side gets a free ride from the prefetcher.
        std::vector<EntityID> order = full.ids;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        std::vector<std::uint32_t> flatOrder(order.size());
        std::transform(order.begin(), order.end(), flatOrder.begin(), [](EntityID id) { return id.Index(); });

        float sum = 0.0f;
        const auto start = Clock::now();
        for (auto _ : state)
        {
            for (EntityID id : order)
                sum += EntityGetComponent<ECS::Transform>(full.world, id)->position.x;
            benchmark::DoNotOptimize(sum);
        }
        const auto engine = Clock::now() - start;
        ReportAgainstFlat(state, engine, Count, [&] {
            for (std::uint32_t index : flatOrder)
                sum += full.transforms[index].position.x;
            benchmark::DoNotOptimize(sum);
        });
    }

    // A binary tree of 4096 transforms in the active world: entity i's parent is (i - 1) / 2.
    void TransformHierarchy(benchmark::State& state)
    {
        EntityManager& world = EntityManager::Active();
        std::vector<ECS::Transform*> nodes;
        for (std::uint32_t i = 0; i < Count; ++i)
        {
            ECS::Transform* t = EntityManager::AddComponent<ECS::Transform>(world, world.CreateEntity());
            t->position = {1.0f, 0.5f, 0.0f};
            t->rotation = 0.01f * static_cast<float>(i % 7);
            nodes.push_back(t);
        }
        for (std::uint32_t i = 1; i < Count; ++i)
            ECS::Transform::SetParent(nodes[i], nodes[(i - 1) / 2]->owner);

        TransformSystem& system = TransformSystem::Get();
        const auto start = Clock::now();
        for (auto _ : state)
        {
            system.Update();
            benchmark::ClobberMemory();
        }
        const auto engine = Clock::now() - start;

        // Flat: the same values and the same derived results, parents before children in one array.
        struct FlatNode
        {
            glm::vec3 position;
            glm::vec2 scale;
            float rotation;
            std::uint32_t parent;
            glm::mat4 world;
            glm::vec3 globalPosition;
            glm::vec2 globalScale;
            float globalRotation;
        };
        std::vector<FlatNode> flat(Count);
        for (std::uint32_t i = 0; i < Count; ++i)
            flat[i] = {nodes[i]->position, nodes[i]->scale, nodes[i]->rotation, i == 0 ? 0u : (i - 1) / 2, {}, {},
                       {}, 0.0f};
        ReportAgainstFlat(state, engine, Count, [&] {
            for (std::uint32_t i = 0; i < Count; ++i)
            {
                FlatNode& q = flat[i];
                const glm::mat4 local = MFMath::ComposeTransform(q.position, q.scale, q.rotation);
                if (i == 0)
                {
                    q.world = local;
                    q.globalPosition = q.position;
                    q.globalScale = q.scale;
                    q.globalRotation = q.rotation;
                    continue;
                }
                const FlatNode& p = flat[q.parent];
                q.world = p.world * local;
                q.globalPosition = glm::vec3(p.world * glm::vec4(q.position, 1.0f));
                q.globalScale = q.scale * p.globalScale;
                const glm::vec4 v = glm::normalize(p.world * glm::vec4(std::cos(q.rotation), std::sin(q.rotation), 0, 0));
                q.globalRotation = std::atan2(v.y, v.x);
            }
            benchmark::ClobberMemory();
        });

        for (ECS::Transform* t : nodes)
            world.DestroyEntity(t->owner);
    }
}
using namespace EcsBenchLocal;

BENCHMARK(CreateDestroy4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewTwoTypes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewTwoTypesDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewDenseAgainstRecordWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewByDensity)->Arg(1)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(GetComponentById)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransformHierarchy)->Unit(benchmark::kMicrosecond);
