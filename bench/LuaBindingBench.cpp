/*
 * Measures in nanoseconds what Lua pays to reach C++ and what C++ pays to reach Lua, each against
 * a plain Lua baseline run in the same state. The first two benchmarks build their own Lua state
 * and time whole chunks with TimeChunk; the last borrows the scripting system's state and needs it
 * started first. In each one, a pass of the benchmark loop adds to running sums, and the counters
 * are worked out from those sums once the loop ends. The ratios therefore compare totals gathered
 * over the same passes.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "LuaTiming.h"
#include "app/Program.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The cost of crossing the binding layer: one Lua loop of a million calls per kind, against the
// same loop calling a plain Lua function.
namespace LuaBindingBenchLocal
{
    // Must equal the N set in the Lua text below: the loops run to N, while the per-call figures
    // divide by this constant.
    constexpr int callsPerLoop = 1000000;

    // Bound class with next to no work in its methods, so the time of a call is mostly the
    // crossing itself.
    struct Counter
    {
        double total = 0;
        double Add(double v)
        {
            total += v;
            return total;
        }
        double Value() const { return total; }
    };

    // Does the same sum as the Lua function Plain.Add, so the two loops differ only in how the
    // call is made.
    double Add(double a, double b)
    {
        return a + b;
    }

    // Compiles and runs a chunk and returns the nanoseconds of the run. The chunk gets no
    // arguments and its results are dropped, so the Lua stack ends as it began; a compile or run
    // error throws with Lua's message.
    double TimeChunk(lua_State* L, const char* code)
    {
        if (luaL_loadstring(L, code) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        // Started after the load, so compiling the text is not counted.
        const auto start = std::chrono::steady_clock::now();
        if (lua_pcall(L, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }

    void BM_LuaBindingCalls(benchmark::State& state)
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        luabridge::GetGlobalNamespace(L)
            .BeginNamespace("Bench")
            .AddFunction("Add", &Add)
            .EndNamespace()
            .BeginClass<Counter>("Counter")
            .AddConstructor<>()
            .AddFunction("Add", &Counter::Add)
            .AddProperty("value", &Counter::Value)
            .EndClass();
        // Has to follow the registration, because Counter() calls the bound constructor.
        luaL_dostring(L, "Plain = { Add = function(a, b) return a + b end }; counter = Counter(); N = 1000000");

        double plain = 0, freeFunction = 0, member = 0, property = 0;
        for (auto _ : state)
        {
            plain += TimeChunk(L, "local s = 0 for i = 1, N do s = Plain.Add(s, i) end");
            freeFunction += TimeChunk(L, "local s = 0 for i = 1, N do s = Bench.Add(s, i) end");
            member += TimeChunk(L, "local c = counter for i = 1, N do c:Add(i) end");
            // Each step also does an addition in Lua, so this figure is a property read plus that
            // sum.
            property += TimeChunk(L, "local c, s = counter, 0 for i = 1, N do s = s + c.value end");
        }
        // With 5 iterations this is 5 * 1,000,000 = 5,000,000 calls of each kind.
        const double calls = static_cast<double>(state.iterations()) * callsPerLoop;
        state.counters["plain_ns"] = plain / calls;
        state.counters["free_ns"] = freeFunction / calls;
        state.counters["member_ns"] = member / calls;
        state.counters["property_ns"] = property / calls;
        // Both sums cover the same number of calls, so the totals divide directly.
        state.counters["free_ratio"] = freeFunction / plain;
        state.counters["member_ratio"] = member / plain;
        state.counters["property_ratio"] = property / plain;
        state.counters["property_to_free"] = property / freeFunction;
        lua_close(L);
    }

    // The time limit on the engine's calls into Lua: a C++ call of a small Lua function with the
    // limit on and off, and a long Lua loop under the limit's count hook against the same loop
    // without it.
    void BM_LuaCallTimeLimit(benchmark::State& state)
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        luaL_dostring(L, "function Step(x) return x + 1 end Plain = { Add = function(a, b) return a + b end }; N = 1000000");
        const luabridge::LuaRef step = luabridge::LuaRef::Global(L, "Step");
        // Kept so that the loop can switch the limit off and on and the value found here can be
        // put back at the end.
        const auto limit = luabridge::CallTimeLimit::Limit();
        constexpr int calls = 200000;
        // Times calls made from C++, the opposite direction to TimeChunk.
        const auto timeCalls = [&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < calls; ++i)
                benchmark::DoNotOptimize(step(i));
            return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        };
        const char* loop = "local s = 0 for i = 1, N do s = Plain.Add(s, i) end";

        double limited = 0, unlimited = 0, loopLimited = 0, loopPlain = 0;
        for (auto _ : state)
        {
            luabridge::CallTimeLimit::SetLimit(limit);
            limited += timeCalls();
            {
                // Lives only for this block, so the plain loop further down runs after it has
                // ended.
                const luabridge::CallTimeLimit held(L);
                loopLimited += TimeChunk(L, loop);
            }
            // Zero is the "off" setting for the two baseline measurements; the next pass sets the
            // saved limit again.
            luabridge::CallTimeLimit::SetLimit(std::chrono::milliseconds(0));
            unlimited += timeCalls();
            loopPlain += TimeChunk(L, loop);
        }
        // The limit is set through a static call and not per state, so leaving it at zero would
        // carry over to code that runs later.
        luabridge::CallTimeLimit::SetLimit(limit);
        const double totalCalls = static_cast<double>(state.iterations()) * calls;
        state.counters["call_limited_ns"] = limited / totalCalls;
        state.counters["call_unlimited_ns"] = unlimited / totalCalls;
        // The sums cover equal call counts, so their difference per call is the cost of the limit:
        // 900 ns limited and 700 ns unlimited would give 200 ns.
        state.counters["call_overhead_ns"] = (limited - unlimited) / totalCalls;
        state.counters["loop_ratio"] = loopLimited / loopPlain;
        lua_close(L);
    }
} // namespace
using namespace LuaBindingBenchLocal;

BENCHMARK(BM_LuaBindingCalls)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaCallTimeLimit)->Unit(benchmark::kMillisecond)->Iterations(5);

// A script's frame over 10,000 entities: read and write each transform's position through the API
// and ask Input.IsKeyDown, against the same loop over plain Lua tables and a plain Lua function,
// in the same state and run.
namespace LuaBindingBenchLocal
{
    constexpr int entityCount = 10000;

    using Bench::ThreadTimeChunk;

    void BM_LuaEntityFrame(benchmark::State& state)
    {
        Program::Prepare();
        ScriptingSystem::Get().Startup();
        // Read after Startup, and not closed here: Shutdown below ends the scripting system's use
        // of it.
        lua_State* L = ScriptingSystem::luaState;
        EntityManager& world = EntityManager::Active();
        std::vector<EntityID> entities;
        for (int i = 0; i < entityCount; ++i)
        {
            const EntityID id = world.CreateEntity();
            EntityManager::AddComponent<ECS::Transform>(world, id);
            entities.push_back(id);
        }
        // Transforms are fetched once here, so the timed loop covers position access and the key
        // query but not the lookup by entity.
        luaL_dostring(L, R"(
            Transforms, Plain = {}, {}
            for i, e in ipairs(EntityManager.GetEntitiesWithComponent(ComponentID.Transform)) do
                Transforms[i] = GetTransform(e)
                Plain[i] = { position = { x = 0, y = 0, z = 0 } }
            end
            PlainInput = { IsKeyDown = function(code) return false end, KEY_D = 68 }
        )");

        double bound = 0, plain = 0;
        for (auto _ : state)
        {
            bound += ThreadTimeChunk(L, R"(
                local transforms, input, right = Transforms, Input, Input.KEY_D
                for i = 1, #transforms do
                    local p = transforms[i].position
                    if input.IsKeyDown(right) then p.x = p.x + 1 else p.x = p.x + 0.5 end
                end)");
            plain += ThreadTimeChunk(L, R"(
                local transforms, input, right = Plain, PlainInput, PlainInput.KEY_D
                for i = 1, #transforms do
                    local p = transforms[i].position
                    if input.IsKeyDown(right) then p.x = p.x + 1 else p.x = p.x + 0.5 end
                end)");
            // Runs outside both timed chunks, so this full collection is not counted and garbage
            // does not pile up from pass to pass.
            lua_gc(L, LUA_GCCOLLECT); // as the scripting system does after every frame
        }
        const double frames = static_cast<double>(state.iterations());
        // Nanoseconds over all frames to microseconds per frame: 100,000,000 ns over 50 frames is
        // 2,000 us.
        state.counters["bound_us_per_frame"] = bound / frames / 1000.0;
        state.counters["plain_us_per_frame"] = plain / frames / 1000.0;
        state.counters["ratio"] = bound / plain;

        ScriptingSystem::Get().Shutdown();
        for (EntityID id : entities)
            world.DestroyEntity(id);
    }
} // namespace

BENCHMARK(BM_LuaEntityFrame)->Unit(benchmark::kMillisecond)->Iterations(50);
