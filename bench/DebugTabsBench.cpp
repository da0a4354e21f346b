#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include <imgui.h>

#include "debug/EntityTab.h"
#include "debug/PropertyInspector.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/reflection/AutoTypeRegister.h"
#include "support/TestScene.h"

namespace DebugTabsBench
{
    // A record of 200 reflected floats in four groups.
    struct Wide
    {
        float values[200] = {};
    };
}

REFLECT_TYPE_NAME(struct, DebugTabsBench::Wide)

namespace DebugTabsBenchLocal
{
    using DebugTabsBench::Wide;

    // An ImGui context of its own with the font atlas built: the interface work of a frame, without
    // a window or a GPU.
    struct HeadlessContext
    {
        HeadlessContext() : previous(ImGui::GetCurrentContext()), context(ImGui::CreateContext())
        {
            ImGui::SetCurrentContext(context);
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(1920.0f, 1080.0f);
            io.DeltaTime = 1.0f / 60.0f;
            io.IniFilename = nullptr;
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        ~HeadlessContext()
        {
            ImGui::DestroyContext(context);
            ImGui::SetCurrentContext(previous);
        }

        // One frame with the window "Debug" (as the debug window is placed) around the body.
        template <typename Body> void Frame(Body&& body)
        {
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(600.0f, 1000.0f));
            ImGui::Begin("Debug");
            body();
            ImGui::End();
            ImGui::Render();
            benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
        }

        ImGuiContext* previous;
        ImGuiContext* context;
    };

    // The entity tab over 4,000 entities (half of them named) against the empty window: the
    // difference is what the tab adds to a frame (aim: under 2 ms).
    void BM_EntityTab4000(benchmark::State& state)
    {
        EntityManager& world = EntityManager::Active();
        TestSupport::EmptyActiveWorld();
        for (int i = 0; i < 4000; ++i)
        {
            const EntityID id = world.CreateEntity();
            EntityManager::AddComponent<ECS::Transform>(world, id);
            if (i % 2 == 0)
                EntityManager::AddComponent<ECS::NameComponent>(world, id)->name = "Entity " + std::to_string(i);
        }
        HeadlessContext gui;
        EntityTab tab;
        const bool withTab = state.range(0) != 0;
        const auto body = [&]
        {
            if (withTab)
                tab.DrawTab();
        };
        gui.Frame(body);
        for (auto _ : state)
            gui.Frame(body);
        state.SetLabel(withTab ? "entity tab" : "empty window");
        TestSupport::EmptyActiveWorld();
    }
    BENCHMARK(BM_EntityTab4000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

    // The inspector over a record of 200 float fields, every group open (aim: under 2 ms).
    void BM_Inspector200Fields(benchmark::State& state)
    {
        static std::once_flag once;
        std::call_once(once,
                       []
                       {
                           Reflection::AutoTypeRegister<Wide> wide("BenchWide");
                           const char* groups[] = {"Default", "Emission", "Graphics", "Motion"};
                           for (int i = 0; i < 200; ++i)
                               wide.AddProperty<float>("value" + std::to_string(i),
                                                       static_cast<std::int32_t>(i * sizeof(float)), groups[i % 4]);
                       });
        HeadlessContext gui;
        Wide record;
        bool saved = true;
        const Reflection::TypeInfo& type = Reflection::Database::GetType<Wide>();
        const bool withInspector = state.range(0) != 0;
        const auto body = [&]
        {
            if (withInspector)
                EDITOR::DrawReflectedProperties(type, &record, &saved, {});
        };
        gui.Frame(body);
        for (auto _ : state)
            gui.Frame(body);
        state.SetLabel(withInspector ? "inspector" : "empty window");
    }
    BENCHMARK(BM_Inspector200Fields)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}
