// Loading and saving a scene of 4000 entities (transform, tag, name), against what nlohmann json
// alone takes to parse and to write the same text: the "ratio" counters are engine time / bare time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "app/Program.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace SceneBenchLocal
{
    // Used to build the scene and again for the items-per-second figures, so the two stay in step.
    constexpr int EntityCount = 4000;

    // Asks the reflection code for the type's name instead of spelling it out, so the names in the
    // generated scene are the ones this build itself produces.
    template <typename T>
    std::string NameOf()
    {
        return std::string(Reflection::Hashing::WrappedTypeName<T>());
    }

    // The wrapper around each value: Env("float", 0.5f) gives {"Type": "float", "Data": 0.5}.
    json Env(const std::string& type, json data) { return json{{"Type", type}, {"Data", std::move(data)}}; }

    json Component(const std::string& type, json data)
    {
        return json{{"Type", type}, {"Embedded", true}, {"Instance", false}, {"Data", std::move(data)}};
    }

    // Names the values by position: {1, 2} becomes x = 1 and y = 2. At most three values may be
    // passed, as there are three names to index.
    json Vec(const std::string& type, std::initializer_list<float> values)
    {
        json data;
        const char* names[] = {"x", "y", "z"};
        int i = 0;
        for (float v : values)
            data[names[i++]] = Env("float", v);
        return Env(type, data);
    }

    // Builds the scene as text, the same on each call. Entity 130, for example, is named
    // Entity130, stands at x = 130 and y = 130 % 64 = 2, and is tagged Prop because its number is
    // even.
    std::string BigScene()
    {
        const std::string text = NameOf<std::string>();
        json entities = json::array();
        for (int i = 0; i < EntityCount; ++i)
        {
            json transform = Component("Transform", {{"position", Vec("vec3", {float(i), float(i % 64), 0.0f})},
                                                     {"scale", Vec("vec2", {1.0f, 2.0f})},
                                                     {"rotation", Env("float", 0.5f)},
                                                     {"parent", Env("EntityID", {{"Id", Env("unsigned __int64", 0xFFFFFFFF00000000ull)}})}});
            json tag = Component("Tag", {{"text", Env(text, i % 2 ? "Enemy" : "Prop")}});
            // The braces mean two things to nlohmann json: a list made up of string-and-value
            // pairs becomes an object, as for name and components, while {transform, tag} holds
            // two objects and becomes an array.
            entities.push_back(Env("Archetype", {{"name", Env(text, "Entity" + std::to_string(i))},
                                                 {"components", Env(NameOf<std::vector<ECS::Component*>>(), {transform, tag})},
                                                 {"BaseArchetype", json{{"Type", "Archetype"}, {"Embedded", false},
                                                                        {"Instance", false}, {"Data", ""}}}}));
        }
        return Env("ScenePreset", {{"entities", Env(NameOf<std::vector<ECS::Archetype>>(), entities)}}).dump(4);
    }

    // A working folder holding Content/Scenes/Big.json, the user folder in it too.
    struct BenchContent
    {
        // The order matters: the folders must exist before they are entered, and the scene file
        // must be written before the asset manager starts in this folder.
        BenchContent()
        {
            Program::Prepare();
            // The process id keeps two runs at the same time out of each other's folder.
            root = fs::temp_directory_path() / ("marrowfen-bench-" + std::to_string(::getpid()));
            fs::create_directories(root / "Content" / "Scenes");
            fs::create_directories(root / "roaming" / "Ashenmoor");
            // Replaces an existing value and is set before Startup, so that a lookup of APPDATA
            // made from then on leads into the temporary folder.
            setenv("APPDATA", (root / "roaming").c_str(), 1);
            previous = fs::current_path();
            fs::current_path(root);
            text = BigScene();
            // The stream is a temporary that closes at the end of this statement, so the whole
            // text is in the file before Startup. Binary mode keeps the bytes as generated.
            std::ofstream(root / "Content" / "Scenes" / "Big.json", std::ios::binary) << text;
            AssetManager::Get().Startup();
        }
        // Works in this folder again when another benchmark has worked in its own since.
        void Enter()
        {
            // With an error code the comparison reports failure as false instead of throwing, and
            // the folder is then simply entered again.
            std::error_code ec;
            if (fs::equivalent(fs::current_path(), root, ec))
                return;
            setenv("APPDATA", (root / "roaming").c_str(), 1);
            fs::current_path(root);
            // The database may have been loaded for the other benchmark's folder, so it is read
            // again after the switch.
            AssetDatabase::Get().Load();
        }
        ~BenchContent()
        {
            // The asset manager shuts down while its folder still exists; the process then steps
            // out of the folder before it is deleted.
            AssetManager::Get().Shutdown();
            fs::current_path(previous);
            fs::remove_all(root);
        }
        fs::path root, previous;
        std::string text;
    };

    // Built on first use and destroyed at program exit. Each benchmark here calls this first, so
    // that relative paths lead to this folder whichever benchmark ran before.
    BenchContent& Content()
    {
        static BenchContent content;
        content.Enter();
        return content;
    }

    double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    // Keeps two sums of its own beside the library's timer. The timer is paused for the unload and
    // the bare parse, so the reported time is the engine's load, while the ratio compares the
    // sums.
    void BM_SceneLoad(benchmark::State& state)
    {
        Content();
        AssetManager& assets = AssetManager::Get();
        double engine = 0.0, bare = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // Only the scene: what the other benchmarks hold (the renderer's shaders) stays.
            assets.UnloadAsset("big.json");
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(assets.GetAsset("big.json"));
            engine += Seconds(start);

            state.PauseTiming();
            start = std::chrono::steady_clock::now();
            {
                // Read, parsed and released, as the engine's load does with its document.
                auto text = Platform::ReadTextFile(*Platform::ContentPath(".\\content\\scenes\\big.json"),
                                                   Platform::FileKind::Document);
                json parsed = json::parse(*text);
                benchmark::DoNotOptimize(parsed);
            }
            // Read after the block has closed, so releasing the document and the text counts as
            // bare time.
            bare += Seconds(start);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * EntityCount);
        // Both sums cover the same number of iterations, so they divide directly: 0.6 s against
        // 0.2 s is a ratio of 3.
        state.counters["ratio"] = engine / bare;
    }
    BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

    void BM_SceneSave(benchmark::State& state)
    {
        Content();
        AssetManager& assets = AssetManager::Get();
        void* scene = assets.GetAsset("big.json");
        // Parsed once before the loop, which leaves writing the text and the file as the bare
        // side's work. It comes from the text in memory, since the loop saves over big.json.
        const json parsed = json::parse(Content().text);
        double engine = 0.0, bare = 0.0;
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            assets.SaveAsset("ScenePreset", "big.json", scene);
            engine += Seconds(start);

            state.PauseTiming();
            start = std::chrono::steady_clock::now();
            // Goes to a file of its own, so the scene being saved is left alone. The indent of 4
            // is the one BigScene uses.
            Platform::WriteFileAtomic(Content().root / "bare.json", parsed.dump(4));
            bare += Seconds(start);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * EntityCount);
        state.counters["ratio"] = engine / bare;
    }
    BENCHMARK(BM_SceneSave)->Unit(benchmark::kMillisecond);

    // The scene system's part of a load: a world from the preset, stored by copy.
    void BM_SceneWorldBuild(benchmark::State& state)
    {
        Content();
        // Fetched before the loop, so loading the file is not part of the time.
        const auto* preset = static_cast<const ECS::ScenePreset*>(AssetManager::Get().GetAsset("big.json"));
        for (auto _ : state)
        {
            // Both worlds are locals of the loop body, so destroying them is timed along with
            // building and copying.
            EntityManager world(*preset);
            EntityManager stored(world);
            benchmark::DoNotOptimize(stored);
        }
        state.SetItemsProcessed(state.iterations() * EntityCount);
    }
    BENCHMARK(BM_SceneWorldBuild)->Unit(benchmark::kMillisecond);
}
