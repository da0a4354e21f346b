#include <benchmark/benchmark.h>

#include <string>

#include <glad/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "BenchContext.h"
#include "debug/CommandLine.h"
#include "debug/DebugSystem.h"
#include "engine/LogSystem.h"
#include "engine/WindowSystem.h"
#include "engine/ecs/EntityManager.h"
#include "physics/Collider.h"
#include "physics/CollisionSystem.h"
#include "support/TestScene.h"

namespace DebugBenchLocal
{
    // The debug system's frame on a hidden 1920 x 1080 window with the real back ends, over a log of
    // a few hundred lines (what the console pane draws every frame it is shown).
    struct Overlay
    {
        Overlay()
        {
            window = OpenBenchWindow("debug bench");
            if (window == nullptr)
                return;
            for (int i = 0; i < 300; ++i)
                LogMessage("bench line %d: the quick brown fox jumps over the lazy dog", i);
            WindowSystem::Get().window = window;
            impl = std::make_shared<DebugSystem::Impl>();
            impl->Init();
            WindowSystem::Get().window = nullptr;
        }

        bool Ready() const { return impl && impl->context != nullptr; }

        void Frame(int mode)
        {
            glfwMakeContextCurrent(window);
            impl->mode = mode;
            impl->Update();
            glFinish();
        }

        GLFWwindow* window = nullptr;
        std::shared_ptr<DebugSystem::Impl> impl;
    };

    Overlay& TheOverlay()
    {
        static Overlay overlay;
        return overlay;
    }

    // Mode 0 draws only the overlays; mode 1 the console over them. The difference is the cost the
    // open console adds to a frame (aim: under 1 ms).
    void BM_DebugOverlayFrame(benchmark::State& state)
    {
        Overlay& overlay = TheOverlay();
        if (!overlay.Ready())
        {
            state.SkipWithError("no OpenGL window (run under Xvfb)");
            return;
        }
        const int mode = static_cast<int>(state.range(0));
        for (int i = 0; i < 3; ++i)
            overlay.Frame(mode); // the font texture and the windows' first layout
        for (auto _ : state)
            overlay.Frame(mode);
        state.SetLabel(mode == 0 ? "hidden" : "console open");
    }
    BENCHMARK(BM_DebugOverlayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

    // The same frame's interface work alone (no window, no GPU): what the main thread spends before
    // the draw data goes to OpenGL.
    void BM_DebugOverlayBuild(benchmark::State& state)
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGuiContext* context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        for (int i = 0; i < 300; ++i)
            LogMessage("bench line %d: the quick brown fox jumps over the lazy dog", i);
        DebugSystem::Impl impl;
        impl.mode = static_cast<int>(state.range(0));
        for (auto _ : state)
        {
            ImGui::NewFrame();
            impl.DrawFrame();
            ImGui::Render();
            benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
        }
        state.SetLabel(impl.mode == 0 ? "hidden" : "console open");
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previous);
    }
    BENCHMARK(BM_DebugOverlayBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

    // 500 square colliders in a grid across the layers; the segment crosses the grid's middle row
    // and hits the far end's nearest square (aim: under 20 us).
    void BM_RayCast500(benchmark::State& state)
    {
        TestSupport::EmptyActiveWorld();
        EntityManager& world = EntityManager::Active();
        const ECS::ColliderLayer layers[] = {ECS::Ground, ECS::Wall, ECS::Enemy, ECS::Pickup, ECS::Obstacle};
        for (int i = 0; i < 500; ++i)
        {
            const glm::vec2 position{static_cast<float>(i % 25) * 40.0f, static_cast<float>(i / 25) * 40.0f};
            const EntityID id = TestSupport::AddEntity(position, {10.0f, 10.0f});
            auto* collider = EntityManager::AddComponent<ECS::Collider>(world, id);
            collider->colliderShape = (i % 7 == 0) ? ECS::Triangle : ECS::Square;
            collider->colliderLayer = layers[i % 5];
        }
        CollisionSystem& collision = CollisionSystem::Get();
        const std::int32_t mask = ECS::Ground | ECS::Wall | ECS::Enemy | ECS::Pickup | ECS::Obstacle;
        int hits = 0;
        for (auto _ : state)
        {
            const ECS::HitResult hit = collision.RayCast({-100.0f, 395.0f}, {2000.0f, 395.0f}, mask);
            hits += hit.hit;
            benchmark::DoNotOptimize(hit);
        }
        if (hits == 0)
            state.SkipWithError("the ray hit nothing");
        TestSupport::EmptyActiveWorld();
    }
    BENCHMARK(BM_RayCast500)->Unit(benchmark::kMicrosecond);
}
