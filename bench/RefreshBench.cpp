// The start-up refresh of saved script data over the shipped content (every scene, archetype and
// script-component asset, loaded already as at a start), against one load of the shipped MainScene in the
// same run: "ratio" is refresh time / load time. After the first refresh nothing changes, as at most starts:
// each asset's data is rebuilt, and the document it would be written as compared with the one before.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchRenderer.h"
#include "assets/AssetManager.h"
#include "scripting/ScriptReload.h"

namespace RefreshBenchLocal
{
    double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    void BM_StartupRefresh(benchmark::State& state)
    {
        BenchRenderer& renderer = TheRenderer();
        if (!renderer.Ready())
            return state.SkipWithError(renderer.failure.c_str());
        renderer.Enter();
        const BenchLua luaRunning;
        if (!luaRunning.Ready())
            return state.SkipWithError("the scripting system did not start");
        AssetManager& assets = AssetManager::Get();
        // Everything the refresh reads, in memory; the files as a refresh leaves them.
        ScriptReload::RefreshScriptAssetsAtStartup();

        double refresh = 0.0, load = 0.0;
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            ScriptReload::RefreshScriptAssetsAtStartup();
            refresh += Seconds(start);

            state.PauseTiming();
            assets.UnloadAsset("mainscene.json");
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(assets.GetAsset("mainscene.json"));
            load += Seconds(start);
            state.ResumeTiming();
        }
        state.counters["ratio"] = refresh / load;
    }
    BENCHMARK(BM_StartupRefresh)->Unit(benchmark::kMillisecond);
}
