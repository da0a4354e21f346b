#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

#include "scripting/bind/Binder.h"

// The cost of crossing the binding layer: one Lua loop of a million calls per kind, against the
// same loop calling a plain Lua function.
namespace
{
    constexpr int callsPerLoop = 1000000;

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

    double Add(double a, double b)
    {
        return a + b;
    }

    double TimeChunk(lua_State* L, const char* code)
    {
        if (luaL_loadstring(L, code) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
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
        luaL_dostring(L, "Plain = { Add = function(a, b) return a + b end }; counter = Counter(); N = 1000000");

        double plain = 0, freeFunction = 0, member = 0, property = 0;
        for (auto _ : state)
        {
            plain += TimeChunk(L, "local s = 0 for i = 1, N do s = Plain.Add(s, i) end");
            freeFunction += TimeChunk(L, "local s = 0 for i = 1, N do s = Bench.Add(s, i) end");
            member += TimeChunk(L, "local c = counter for i = 1, N do c:Add(i) end");
            property += TimeChunk(L, "local c, s = counter, 0 for i = 1, N do s = s + c.value end");
        }
        const double calls = static_cast<double>(state.iterations()) * callsPerLoop;
        state.counters["plain_ns"] = plain / calls;
        state.counters["free_ns"] = freeFunction / calls;
        state.counters["member_ns"] = member / calls;
        state.counters["property_ns"] = property / calls;
        state.counters["free_ratio"] = freeFunction / plain;
        state.counters["member_ratio"] = member / plain;
        state.counters["property_ratio"] = property / plain;
        lua_close(L);
    }
} // namespace

BENCHMARK(BM_LuaBindingCalls)->Unit(benchmark::kMillisecond)->Iterations(5);
