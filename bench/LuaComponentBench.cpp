/*
 * Times a whole life cycle (build, one read, release) for components owned by Lua and by C++, in
 * nanoseconds of thread CPU time per component. One template serves both component types: it
 * starts the scripting system, builds two Lua chunks from the class and member names, then runs
 * the Lua side and the C++ side in each iteration. The global table Held links the chunks: the
 * first fills it, the second reads it, and dropping it lets the collector free the components.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "LuaTiming.h"
#include "app/Program.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Light.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// Components made from Lua: 10,000 default components constructed by calling their class, one
// property read from each, against C++ allocating the same components one by one and reading the
// same field, in the same run.
namespace LuaComponentBenchLocal
{
    constexpr int componentCount = 10000;

    // `luaClass` and `member` name the component in Lua; `read` reads the same field in C++.
    template <class T, class Read>
    void ConstructAndRead(benchmark::State& state, const char* luaClass, const char* member, Read read)
    {
        Program::Prepare();
        ScriptingSystem::Get().Startup();
        lua_State* L = ScriptingSystem::luaState;
        const std::string n = std::to_string(componentCount);
        // For Light and radius the loop body becomes local c = C(); Held[i] = c; s = s + c.radius.
        // Held must be global, as a local would end with this chunk and leave the reread chunk
        // nothing to walk.
        const std::string construct = "local s, C = 0, " + std::string(luaClass) + "\nHeld = {}\nfor i = 1, " + n +
                                      " do local c = C(); Held[i] = c; s = s + c." + member + " end";
        const std::string reread =
            "local s, held = 0, Held\nfor i = 1, #held do s = s + held[i]." + std::string(member) + " end";

        double lua = 0, cpp = 0, luaRead = 0, cppRead = 0, luaCollect = 0;
        for (auto _ : state)
        {
            lua += Bench::ThreadTimeChunk(L, construct.c_str());
            luaRead += Bench::ThreadTimeChunk(L, reread.c_str());
            // Held is dropped before the full collection, because components still reachable from
            // it would survive.
            const double cleared = Bench::ThreadNanoseconds();
            luaL_dostring(L, "Held = nil");
            lua_gc(L, LUA_GCCOLLECT); // the Lua-made components are freed here: their share of the cost
            luaCollect += Bench::ThreadNanoseconds() - cleared;

            double start = Bench::ThreadNanoseconds();
            std::vector<std::unique_ptr<T>> held;
            held.reserve(componentCount);
            float sum = 0.0f;
            for (int i = 0; i < componentCount; ++i)
            {
                held.push_back(std::make_unique<T>());
                sum += read(*held.back());
            }
            benchmark::DoNotOptimize(sum);
            cpp += Bench::ThreadNanoseconds() - start;
            start = Bench::ThreadNanoseconds();
            sum = 0.0f;
            for (const auto& c : held)
                sum += read(*c);
            benchmark::DoNotOptimize(sum);
            cppRead += Bench::ThreadNanoseconds() - start;
            // Destroying the components counts towards cpp as the collection counts towards lua;
            // the vector's own buffer is released later, untimed.
            start = Bench::ThreadNanoseconds();
            held.clear();
            cpp += Bench::ThreadNanoseconds() - start;
        }
        // With 20 iterations this is 200,000, so a total of 100,000,000 ns reports as 500 ns per
        // component.
        const double items = static_cast<double>(state.iterations()) * componentCount;
        // Added before the counters are set, so that lua_ns_per_component and ratio include
        // collection; lua_collect_ns shows that share again, not an extra cost.
        lua += luaCollect;
        state.counters["lua_ns_per_component"] = lua / items;
        state.counters["lua_collect_ns"] = luaCollect / items;
        state.counters["cpp_ns_per_component"] = cpp / items;
        state.counters["ratio"] = lua / cpp;
        state.counters["lua_read_ns"] = luaRead / items;
        state.counters["cpp_read_ns"] = cppRead / items;
        ScriptingSystem::Get().Shutdown();
    }

    void BM_LuaConstructLights(benchmark::State& state)
    {
        ConstructAndRead<ECS::Light>(state, "Light", "radius", [](const ECS::Light& l) { return l.radius; });
    }

    void BM_LuaConstructTransforms(benchmark::State& state)
    {
        ConstructAndRead<ECS::Transform>(state, "Transform", "rotation",
                                         [](const ECS::Transform& t) { return t.rotation; });
    }
} // namespace
using namespace LuaComponentBenchLocal;

BENCHMARK(BM_LuaConstructLights)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LuaConstructTransforms)->Unit(benchmark::kMillisecond)->Iterations(20);
