// Loading the shipped MainScene (its textures, shaders and archetypes already in memory, as when the
// game goes back to it) against a bare read and parse of the files that load opens again: the scene
// and the Lua sources of its scripts. "ratio" is engine time / bare time, both in the same run;
// "listings_per_load" counts the folders listed to resolve paths (none once the folders have settled).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "BenchRenderer.h"
#include "assets/AssetManager.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"

namespace MainSceneBenchLocal
{
    double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    // Every string in a document that names a script asset.
    void ScriptsNamed(const nlohmann::json& node, std::vector<std::string>& out)
    {
        if (node.is_string())
        {
            const std::string text = Platform::ToLowerAscii(node.get<std::string>());
            if (text.rfind(".\\content\\scripts\\", 0) == 0 && text.size() > 5 && text.ends_with(".json"))
                out.push_back(text);
        }
        else if (node.is_structured())
            for (const auto& child : node)
                ScriptsNamed(child, out);
    }

    // The native paths of the Lua sources behind the scripts the scene names, found once.
    std::vector<std::filesystem::path> LuaSources(const nlohmann::json& scene)
    {
        std::vector<std::string> scripts;
        ScriptsNamed(scene, scripts);
        std::vector<std::filesystem::path> sources;
        for (const std::string& stored : scripts)
        {
            const auto native = Platform::ContentPath(stored);
            const auto text = native ? Platform::ReadTextFile(*native, Platform::FileKind::Document) : std::nullopt;
            if (!text)
                continue;
            const auto document = nlohmann::json::parse(*text, nullptr, false);
            const auto source = document.value("/Data/scriptFile/Data"_json_pointer, std::string());
            if (auto lua = Platform::ContentPath(source); !source.empty() && lua)
                sources.push_back(*lua);
        }
        return sources;
    }

    void BM_MainSceneLoad(benchmark::State& state)
    {
        BenchRenderer& renderer = TheRenderer();
        if (!renderer.Ready())
            return state.SkipWithError(renderer.failure.c_str());
        const BenchLua luaRunning;
        if (!luaRunning.Ready())
            return state.SkipWithError("the scripting system did not start");
        AssetManager& assets = AssetManager::Get();
        // The first load brings in what the scene names; later loads find it in memory.
        assets.UnloadAsset("mainscene.json");
        if (assets.GetAsset("mainscene.json") == nullptr)
            return state.SkipWithError("the shipped MainScene did not load");

        const auto file = renderer.work / "Content" / "Scenes" / "MainScene.json";
        const auto lua = LuaSources(nlohmann::json::parse(*Platform::ReadTextFile(file, Platform::FileKind::Document)));
        double engine = 0.0, bare = 0.0;
        const std::uint64_t listedBefore = Platform::FolderListingsMade();
        for (auto _ : state)
        {
            state.PauseTiming();
            assets.UnloadAsset("mainscene.json");
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(assets.GetAsset("mainscene.json"));
            engine += Seconds(start);

            state.PauseTiming();
            start = std::chrono::steady_clock::now();
            {
                auto text = Platform::ReadTextFile(file, Platform::FileKind::Document);
                nlohmann::json parsed = nlohmann::json::parse(*text);
                benchmark::DoNotOptimize(parsed);
                for (const auto& source : lua)
                    benchmark::DoNotOptimize(Platform::ReadTextFile(source, Platform::FileKind::Text));
            }
            bare += Seconds(start);
            state.ResumeTiming();
        }
        state.counters["lua_sources"] = static_cast<double>(lua.size());
        state.counters["listings_per_load"] =
            static_cast<double>(Platform::FolderListingsMade() - listedBefore) / static_cast<double>(state.iterations());
        state.counters["ratio"] = engine / bare;
    }
    BENCHMARK(BM_MainSceneLoad)->Unit(benchmark::kMillisecond);
}
