/*
 * Lays out a grid of colliders, prepares one set of rays as both C++ vectors and Lua tables, and
 * casts them from each side in turn. Each iteration runs a Lua chunk compiled beforehand, then the
 * equivalent C++ loop, and adds up the time of each. Scripting has to be started before the rays
 * are converted, because the Lua copies live in its state. The hit counts of the two sides are
 * compared at the end, so the ratio is not reported for casts that differ.
 */
#include <benchmark/benchmark.h>

#include <ctime>
#include <stdexcept>
#include <vector>

#include "app/Program.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "physics/Collider.h"
#include "physics/CollisionSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// Ray casts from Lua through `CollisionSystem.RayCast` against 500 colliders, against the same
// casts made from C++ in the same run. Both sides take thread CPU time, so the ratio holds on a
// busy machine.
namespace CollisionLuaBenchLocal
{
    constexpr int colliderCount = 500;
    constexpr int castsPerRound = 200;
    // 500 colliders in 25 columns make 20 rows, spanning x from 0 to 960 and y from 0 to 760.
    constexpr int columns = 25;
    constexpr float spacing = 40.0f;

    double ThreadNow()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    }

    // Horizontal rays across the grid at varying heights, some between the rows.
    glm::vec2 CastStart(int i)
    {
        // Heights go up in half rows: i = 4 starts at y = 80, on a row, and i = 3 at y = 60,
        // between the rows at 40 and 80. The 200 casts use each of the 40 heights five times.
        return {-spacing, static_cast<float>(i % 40) * spacing * 0.5f};
    }
    glm::vec2 CastEnd(int i)
    {
        // Ends one spacing past the grid's width, at x = 1040, and 7 units higher than it began,
        // so the ray is slightly slanted.
        return {columns * spacing + spacing, static_cast<float>(i % 40) * spacing * 0.5f + 7.0f};
    }

    void BM_LuaRayCast(benchmark::State& state)
    {
        Program::Prepare();
        ScriptingSystem::Get().Startup();
        lua_State* L = ScriptingSystem::luaState;
        EntityManager& world = EntityManager::Active();
        std::vector<EntityID> entities;
        for (int i = 0; i < colliderCount; ++i)
        {
            const EntityID id = world.CreateEntity();
            auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
            // Filled row by row: collider 26 is in column 1 of row 1, at (40, 40).
            transform->position = {static_cast<float>(i % columns) * spacing, static_cast<float>(i / columns) * spacing,
                                   0.0f};
            transform->scale = {16.0f, 16.0f};
            TransformSystem::UpdateTransform(transform);
            auto* collider = EntityManager::AddComponent<ECS::Collider>(world, id);
            collider->colliderShape = i % 3 == 0 ? ECS::Triangle : ECS::Square;
            // The casts ask for walls alone, so the odd-numbered colliders, half of the grid, are
            // there to be filtered out.
            collider->colliderLayer = i % 2 == 0 ? ECS::Wall : ECS::Ground;
            entities.push_back(id);
        }
        std::vector<glm::vec2> starts, ends;
        for (int i = 0; i < castsPerRound; ++i)
        {
            starts.push_back(CastStart(i));
            ends.push_back(CastEnd(i));
        }
        luabridge::LuaRef luaStarts = luabridge::LuaRef::NewTable(L), luaEnds = luabridge::LuaRef::NewTable(L);
        for (int i = 0; i < castsPerRound; ++i)
        {
            // Lua arrays start at 1, so starts[0] becomes Starts[1]. Converting here keeps the
            // making of these vectors out of the timed part.
            luaStarts.Set(i + 1, luabridge::ToRef(L, starts[i]));
            luaEnds.Set(i + 1, luabridge::ToRef(L, ends[i]));
        }
        luabridge::LuaRef globals = luabridge::LuaRef::Global(L, "_G");
        globals.Set("Starts", luaStarts);
        globals.Set("Ends", luaEnds);
        // The function, the tables and the mask are put in locals once per round, so the loop does
        // not look up globals for each cast.
        const char* chunk = R"(
            local cast, starts, ends, mask = CollisionSystem.RayCast, Starts, Ends, CollisionLayer.Wall
            local hits = 0
            for i = 1, #starts do
                if cast(starts[i], ends[i], mask).hit then hits = hits + 1 end
            end
            Hits = hits)";
        // Compiles the chunk without running it, so parsing is not part of any round.
        if (luaL_loadstring(L, chunk) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        const luabridge::LuaRef round = luabridge::LuaRef::FromTop(L);

        double lua = 0, native = 0;
        int nativeHits = 0;
        for (auto _ : state)
        {
            double start = ThreadNow();
            round();
            lua += ThreadNow() - start;

            start = ThreadNow();
            // Reset each round because the chunk also starts from zero; both counts then describe
            // a single round, the last one.
            nativeHits = 0;
            for (int i = 0; i < castsPerRound; ++i)
                nativeHits += CollisionSystem::Get().RayCast(starts[i], ends[i], ECS::Wall).hit ? 1 : 0;
            native += ThreadNow() - start;
            lua_gc(L, LUA_GCCOLLECT); // as the scripting system does after every frame
        }
        if (luabridge::LuaRef::Global(L, "Hits").ToInteger() != nativeHits)
            state.SkipWithError("Lua and C++ casts disagree");
        // 20 iterations of 200 casts give 4,000. The times are in nanoseconds, hence the division
        // by 1000 for microseconds.
        const double casts = static_cast<double>(state.iterations()) * castsPerRound;
        state.counters["lua_us_per_cast"] = lua / casts / 1000.0;
        state.counters["cpp_us_per_cast"] = native / casts / 1000.0;
        state.counters["ratio"] = lua / native;

        ScriptingSystem::Get().Shutdown();
        for (EntityID id : entities)
            world.DestroyEntity(id);
    }
} // namespace
using namespace CollisionLuaBenchLocal;

// The printed time includes both sides and the collection, so the cost per cast is to be read from
// the counters.
BENCHMARK(BM_LuaRayCast)->Unit(benchmark::kMillisecond)->Iterations(20);
