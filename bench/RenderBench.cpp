// Frame time of the renderer on this machine's OpenGL at the fixed 1920 x 1080 output, each frame
// finished with glFinish and presented. "ratio" is the frame time over the floor: clearing and
// presenting an empty 1920 x 1080 frame in the same run. Each scene runs twice: as the game draws
// it, and with the whole lighting chain forced every frame ("FullChain", what every frame cost
// before the renderer kept its light targets between frames). The Stage_ benchmarks time single
// passes of a frame of 1000 sprites and 40 lights, to find the most expensive one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include "BenchRenderer.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "app/Program.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/render/Light.h"
#include "graphics/gpu/Shader.h"
#include "graphics/text/TextSystem.h"
#include "assets/Texture.h"

namespace fs = std::filesystem;

namespace RenderBenchLocal
{
    using Renderer = BenchRenderer;

    // The baseline: each iteration clears the default framebuffer and presents it, with nothing
    // drawn in between.
    void BM_Floor_ClearAndPresent(benchmark::State& state)
    {
        Renderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError(r.failure.c_str());
        // Another benchmark may have left its own target and viewport set, so both are put back to
        // the window before the loop.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 1920, 1080);
        for (auto _ : state)
        {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            r.Present();
        }
    }
    BENCHMARK(BM_Floor_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

    // The floor in ms, measured once for the ratio counters.
    double FloorMs()
    {
        // The lambda runs on the first call and its result is kept, so later callers get the same
        // number without drawing. It does not check the renderer itself: the caller must have seen
        // Ready() succeed, as BM_Frame does.
        static const double floor = [] {
            Renderer& r = TheRenderer();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, 1920, 1080);
            // Five frames go by before the clock is read, so that one-time costs of the first
            // frames stay out of the average.
            for (int i = 0; i < 5; ++i)
            {
                glClear(GL_COLOR_BUFFER_BIT);
                r.Present();
            }
            const int frames = 60;
            const double start = glfwGetTime();
            for (int i = 0; i < frames; ++i)
            {
                glClear(GL_COLOR_BUFFER_BIT);
                r.Present();
            }
            // Seconds to milliseconds per frame: 0.12 s for the 60 frames gives 0.12 * 1000 / 60 =
            // 2 ms.
            return (glfwGetTime() - start) * 1000.0 / frames;
        }();
        return floor;
    }

    enum class Scene
    {
        Empty,
        Sprites,
        SpritesAndLights,
        MainSceneStill,
        MainSceneMoving,
        MainSceneStillWithText, // the text system runs before every frame, as in the game
    };

    // Fills the world for one scene, draws an untimed frame, times the loop, then puts the shared
    // graphics state back. The library may call this several times for one registration while it
    // settles the iteration count, so each call builds its scene anew and clears it at the end.
    void BM_Frame(benchmark::State& state, Scene scene, bool fullChain)
    {
        Renderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError(r.failure.c_str());
        // Asked for before the scene is set up: the first call draws 65 frames of its own and
        // changes the bound framebuffer and viewport, which must not happen inside the measured
        // stretch.
        const double floor = FloorMs();
        switch (scene)
        {
        case Scene::Empty: r.Populate(0, 0); break;
        case Scene::Sprites: r.Populate(1000, 0); break;
        case Scene::SpritesAndLights: r.Populate(1000, 40); break;
        case Scene::MainSceneStill:
        case Scene::MainSceneMoving:
        case Scene::MainSceneStillWithText:
            if (!r.LoadMainScene())
                return state.SkipWithError("the shipped MainScene did not load");
            break;
        }
        const bool text = scene == Scene::MainSceneStillWithText;
        // Static, so the text system is started once for all calls of this function. A failed
        // start leaves the flag false, and the next call that needs text tries again.
        static bool textStarted = false;
        if (text && !textStarted)
            textStarted = TextSystem::Get().Startup();
        if (text && !textStarted)
            return state.SkipWithError("the text system did not start");
        GraphicsSystem& graphics = GraphicsSystem::Get();
        graphics.forceFullChain = fullChain;
        // The kept light targets may belong to the scene of an earlier run, so they are dropped
        // before this scene's first frame.
        graphics.InvalidateLightCache();
        if (text)
            TextSystem::Get().Update();
        // One frame outside the timing fills the targets for this scene. Without it the first fill
        // would be averaged into the still scenes, whose later frames can reuse what is kept.
        graphics.Update();
        r.Present();
        int frame = 0;
        // Read with the same clock as the floor, so that the two values of the ratio are
        // comparable. Nothing in the loop pauses the timer, so the text update, where there is
        // one, counts as part of the frame.
        const double start = glfwGetTime();
        for (auto _ : state)
        {
            // The view sways as a camera following the player would, a few pixels each frame.
            if (scene == Scene::MainSceneMoving)
            {
                ++frame;
                // Depends on the frame number alone, so each run sways along the same path. At
                // frame 10 the offset is 300 * sin(0.5) = 143.8 across and 80 * sin(0.31) = 24.4
                // up or down; the largest step between two frames is about 15 across and 2.5 in
                // the other direction.
                GraphicsSystem::fallbackViewOffset = {300.0f * std::sin(0.05f * frame), 80.0f * std::sin(0.031f * frame)};
            }
            if (text)
                TextSystem::Get().Update();
            graphics.Update();
            r.Present();
        }
        // Average over the whole loop: 3 s for 1000 iterations is 3 ms a frame, and over a floor
        // of 2 ms that gives a ratio of 1.5.
        const double frameMs = (glfwGetTime() - start) * 1000.0 / static_cast<double>(state.iterations());
        state.counters["floor_ms"] = floor;
        state.counters["ratio"] = frameMs / floor;
        // A glyph takes six vertices, so 600 vertices are reported as 100 glyphs.
        if (text)
            state.counters["glyphs"] = static_cast<double>(TextSystem::Get().VertexCount() / 6);
        // The offset and the flag outlive this call. Left as they are, they would shift the view
        // of the next benchmark or force the full chain on it.
        GraphicsSystem::fallbackViewOffset = {0.0f, 0.0f};
        graphics.forceFullChain = false;
        r.ClearWorld();
    }

// Registers a scene twice: Empty becomes BM_Frame/Empty and BM_Frame/Empty_FullChain. The name is
// turned into a string, which is why it may begin with a digit. The last line has no semicolon
// because the place of use supplies it.
#define MARROWFEN_FRAME_BENCHMARK(name, scene)                                                                        \
    BENCHMARK_CAPTURE(BM_Frame, name, scene, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);       \
    BENCHMARK_CAPTURE(BM_Frame, name##_FullChain, scene, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0)
    MARROWFEN_FRAME_BENCHMARK(Empty, Scene::Empty);
    MARROWFEN_FRAME_BENCHMARK(1000Sprites, Scene::Sprites);
    MARROWFEN_FRAME_BENCHMARK(1000Sprites40Lights, Scene::SpritesAndLights);
    MARROWFEN_FRAME_BENCHMARK(MainSceneStill, Scene::MainSceneStill);
    MARROWFEN_FRAME_BENCHMARK(MainSceneMoving, Scene::MainSceneMoving);
    // Registered by hand because it has no _FullChain twin.
    BENCHMARK_CAPTURE(BM_Frame, MainSceneStillWithText, Scene::MainSceneStillWithText, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(3.0);
#undef MARROWFEN_FRAME_BENCHMARK

    // Single passes of the busy frame, each finished with glFinish.
    template <typename Pass>
    void RunStage(benchmark::State& state, Pass pass)
    {
        Renderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError(r.failure.c_str());
        // The same load for each stage, so that their times can be compared with one another.
        r.Populate(1000, 40);
        GraphicsSystem& graphics = GraphicsSystem::Get();
        graphics.Update(); // fills every target once
        // Waits for the set-up frame, so that its GPU work does not run on into the first timed
        // iteration.
        glFinish();
        for (auto _ : state)
        {
            // OpenGL calls may return before the work is done; the glFinish after the pass makes
            // the iteration include it.
            pass(graphics);
            glFinish();
        }
        graphics.InvalidateLightCache(); // the passes wrote into the light targets directly
        r.ClearWorld();
    }

    void BM_Stage_SpriteLayers(benchmark::State& state)
    {
        // The stack is built, drawn and emptied in each iteration, so gathering the 1000 sprites
        // is part of the time.
        RunStage(state, [](GraphicsSystem& g) {
            EntityManager& world = EntityManager::Active();
            for (EntityID id : ECS::View<ECS::Transform, ECS::Graphics>(world))
            {
                auto* graphics = EntityGetComponent<ECS::Graphics>(world, id);
                // Set here so that the value left by the set-up frame does not decide which
                // sprites count as visible.
                graphics->visible = true;
                g.renderStack.push_back({EntityGetComponent<ECS::Transform>(world, id), graphics});
            }
            glViewport(0, 0, 1920, 1080);
            glBindVertexArray(g.quadVao);
            g.BindFramebuffer("main_fb");
            glClear(GL_COLOR_BUFFER_BIT);
            g.RenderPass(ECS::RenderLayer::Background, true);
            g.RenderPass(ECS::RenderLayer::Foreground, true);
            g.RenderPass(ECS::RenderLayer::Objects, true);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Emptied so that the next iteration starts with 1000 entries again and not 2000. The
            // entries are also raw pointers to components of the world that RunStage clears
            // afterwards.
            g.renderStack.clear();
        });
    }
    void BM_Stage_Lighting(benchmark::State& state)
    {
        // RenderLighting is called outside a normal frame, so the render stack is filled for it by
        // hand first and emptied after it.
        RunStage(state, [](GraphicsSystem& g) {
            EntityManager& world = EntityManager::Active();
            for (EntityID id : ECS::View<ECS::Transform, ECS::Graphics>(world))
                g.renderStack.push_back({EntityGetComponent<ECS::Transform>(world, id),
                                         EntityGetComponent<ECS::Graphics>(world, id)});
            glBindVertexArray(g.quadVao);
            g.RenderLighting(world);
            g.renderStack.clear();
        });
    }
    void BM_Stage_JumpFlood(benchmark::State& state)
    {
        RunStage(state, [](GraphicsSystem& g) {
            glBindVertexArray(g.quadVao);
            glViewport(0, 0, 2048, 2048);
            // The step counter is zero both before a flood begins and once it has ended, so the
            // test has to come after the first step. A loop testing beforehand would stop without
            // doing anything from the second iteration on.
            do
                g.JumpFloodStep();
            while (g.jumpFloodStep != 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    }
    void BM_Stage_LightingShader(benchmark::State& state)
    {
        // Times the clear, the light upload and one fullscreen draw. The jump flood is not run
        // here, so the draw works with the offset map left by the set-up frame.
        RunStage(state, [](GraphicsSystem& g) {
            glBindVertexArray(g.quadVao);
            // Must agree with the 4096 passed to DrawFullscreenPass below.
            glViewport(0, 0, 4096, 4096);
            g.BindFramebuffer("lighting_fb");
            glClear(GL_COLOR_BUFFER_BIT);
            Shader* lighting = g.shaders[GraphicsSystem::LightingShader];
            g.UploadLights(lighting, EntityManager::Active());
            g.DrawFullscreenPass("foreground_light_fb", lighting, "offsetmap_fb", glm::vec2(4096.0f));
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    }
    void BM_Stage_Compose(benchmark::State& state)
    {
        // No pass runs between iterations, so the same targets from the set-up frame are composed
        // over and over.
        RunStage(state, [](GraphicsSystem& g) {
            glBindVertexArray(g.quadVao);
            g.ComposeFrame();
        });
    }
    // Measured in real time, since the CPU time of the thread can miss what it spends waiting for
    // the GPU in glFinish.
    BENCHMARK(BM_Stage_SpriteLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_Lighting)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_JumpFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_LightingShader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_Compose)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}
