// Frame time of the renderer on this machine's OpenGL at the fixed 1920 x 1080 output, each frame
// finished with glFinish and presented. "ratio" is the frame time over the floor: clearing and
// presenting an empty 1920 x 1080 frame in the same run. The Stage_ benchmarks time single
// passes of a frame of 1000 sprites and 40 lights, to find the most expensive one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include "assets/AssetManager.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "app/Program.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/Light.h"
#include "graphics/Shader.h"
#include "assets/Texture.h"

namespace fs = std::filesystem;

namespace
{
    fs::path FindSourceContent()
    {
        if (const char* dir = std::getenv("MARROWFEN_SOURCE_DIR"))
            return fs::path(dir) / "Content";
        for (fs::path at = fs::canonical("/proc/self/exe").parent_path(); at != at.parent_path(); at = at.parent_path())
            if (fs::exists(at / "Content" / "Shaders" / "Shader_Palette.json"))
                return at / "Content";
        return {};
    }

    // One window, one started renderer with the shipped shaders, in a throw-away working folder.
    struct Renderer
    {
        GLFWwindow* window = nullptr;
        fs::path work;
        Texture white;
        Shader* sprite = nullptr;

        Renderer()
        {
            const fs::path content = FindSourceContent();
            work = fs::temp_directory_path() / ("marrowfen-bench-" + std::to_string(::getpid()));
            fs::create_directories(work / "Content" / "RawAssets");
            fs::create_directories(work / "user" / "roaming" / "Ashenmoor");
            fs::create_directories(work / "user" / "local" / "Ashenmoor");
            fs::copy(content / "Shaders", work / "Content" / "Shaders", fs::copy_options::recursive);
            fs::copy(content / "RawAssets" / "Shaders", work / "Content" / "RawAssets" / "Shaders",
                     fs::copy_options::recursive);
            setenv("APPDATA", (work / "user" / "roaming").c_str(), 1);
            setenv("LOCALAPPDATA", (work / "user" / "local").c_str(), 1);
            fs::current_path(work);

            Program::Prepare();
            if (!glfwInit())
                return;
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
            glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
            window = glfwCreateWindow(1920, 1080, "bench", nullptr, nullptr);
            if (window == nullptr)
                return;
            glfwMakeContextCurrent(window);
            gladLoadGL(glfwGetProcAddress);
            glfwSwapInterval(0);
            AssetManager::Get().Startup();
            GraphicsSystem::Get().Startup();
            sprite = static_cast<Shader*>(AssetManager::Get().GetAsset(".\\Content\\Shaders\\Shader_Sprite.json"));
            AssetManager::Get().GetAsset(".\\Content\\Shaders\\ColorShader.json");

            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            const unsigned char texel[4] = {200, 200, 200, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            glBindTexture(GL_TEXTURE_2D, 0);
            white.tex = texture;
        }

        ~Renderer()
        {
            std::error_code ignored;
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(work, ignored);
        }

        bool Ready() const { return window != nullptr && sprite != nullptr; }

        void Present()
        {
            glfwSwapBuffers(window);
            glFinish();
        }

        void ClearWorld()
        {
            EntityManager& world = EntityManager::Active();
            for (const EntityRecord& record : std::vector<EntityRecord>(world.Records()))
                if (record.id.Index() != EntityID::InvalidIndex)
                    world.DestroyEntity(record.id);
        }

        void Populate(int sprites, int lights)
        {
            ClearWorld();
            EntityManager& world = EntityManager::Active();
            std::mt19937 random(7);
            std::uniform_real_distribution<float> x(-1100.0f, 1100.0f), y(-650.0f, 650.0f), unit(0.0f, 1.0f);
            for (int i = 0; i < sprites; ++i)
            {
                const EntityID id = world.CreateEntity();
                auto* t = EntityManager::AddComponent<ECS::Transform>(world, id);
                t->position = {x(random), y(random), unit(random) * 10.0f};
                t->scale = {8.0f + unit(random) * 24.0f, 8.0f + unit(random) * 24.0f};
                t->dirty = true;
                TransformSystem::UpdateTransform(t);
                auto* g = EntityManager::AddComponent<ECS::Graphics>(world, id);
                g->shader = sprite;
                g->texture = &white;
                g->layer = static_cast<ECS::RenderLayer>(i % 3);
                g->color = {unit(random), unit(random), unit(random), 1.0f};
            }
            for (int i = 0; i < lights; ++i)
            {
                const EntityID id = world.CreateEntity();
                auto* t = EntityManager::AddComponent<ECS::Transform>(world, id);
                t->position = {x(random), y(random), 0.0f};
                t->dirty = true;
                TransformSystem::UpdateTransform(t);
                auto* light = EntityManager::AddComponent<ECS::Light>(world, id);
                light->active = true;
                light->radius = 0.3f + unit(random) * 0.5f;
                light->intensity = 1.0f;
                light->color = {unit(random), unit(random), unit(random)};
            }
        }
    };

    Renderer& TheRenderer()
    {
        static Renderer renderer;
        return renderer;
    }

    void BM_Floor_ClearAndPresent(benchmark::State& state)
    {
        Renderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError("no OpenGL 4.5 context or shaders");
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
        static const double floor = [] {
            Renderer& r = TheRenderer();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, 1920, 1080);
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
            return (glfwGetTime() - start) * 1000.0 / frames;
        }();
        return floor;
    }

    void RunFrames(benchmark::State& state, int sprites, int lights)
    {
        Renderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError("no OpenGL 4.5 context or shaders");
        const double floor = FloorMs();
        r.Populate(sprites, lights);
        GraphicsSystem& graphics = GraphicsSystem::Get();
        graphics.Update();
        r.Present();
        const double start = glfwGetTime();
        for (auto _ : state)
        {
            graphics.Update();
            r.Present();
        }
        const double frameMs = (glfwGetTime() - start) * 1000.0 / static_cast<double>(state.iterations());
        state.counters["floor_ms"] = floor;
        state.counters["ratio"] = frameMs / floor;
        r.ClearWorld();
    }

    void BM_Frame_Empty(benchmark::State& state) { RunFrames(state, 0, 0); }
    void BM_Frame_1000Sprites(benchmark::State& state) { RunFrames(state, 1000, 0); }
    void BM_Frame_1000Sprites40Lights(benchmark::State& state) { RunFrames(state, 1000, 40); }
    BENCHMARK(BM_Frame_Empty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
    BENCHMARK(BM_Frame_1000Sprites)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
    BENCHMARK(BM_Frame_1000Sprites40Lights)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

    // Single passes of the busy frame, each finished with glFinish.
    template <typename Pass>
    void RunStage(benchmark::State& state, Pass pass)
    {
        Renderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError("no OpenGL 4.5 context or shaders");
        r.Populate(1000, 40);
        GraphicsSystem& graphics = GraphicsSystem::Get();
        graphics.Update(); // fills every target once
        glFinish();
        for (auto _ : state)
        {
            pass(graphics);
            glFinish();
        }
        r.ClearWorld();
    }

    void BM_Stage_SpriteLayers(benchmark::State& state)
    {
        RunStage(state, [](GraphicsSystem& g) {
            EntityManager& world = EntityManager::Active();
            for (EntityID id : ECS::View<ECS::Transform, ECS::Graphics>(world))
            {
                auto* graphics = EntityGetComponent<ECS::Graphics>(world, id);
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
            g.renderStack.clear();
        });
    }
    void BM_Stage_Lighting(benchmark::State& state)
    {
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
            do
                g.JumpFloodStep();
            while (g.jumpFloodStep != 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    }
    void BM_Stage_LightingShader(benchmark::State& state)
    {
        RunStage(state, [](GraphicsSystem& g) {
            glBindVertexArray(g.quadVao);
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
        RunStage(state, [](GraphicsSystem& g) {
            glBindVertexArray(g.quadVao);
            g.ComposeFrame();
        });
    }
    BENCHMARK(BM_Stage_SpriteLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_Lighting)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_JumpFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_LightingShader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    BENCHMARK(BM_Stage_Compose)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}
