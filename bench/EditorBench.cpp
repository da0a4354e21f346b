// Frame time of the editor over MainScene grown to 1,000 entities, against the game's own frame of
// the same scene in the same run. The editor's frame is what its host draws each frame for the dock
// "Main" on a 1920 x 1080 output: every pane at once (the outliner listing the 1,000 entities, the
// level editor's toolbar and world view rendering the scene with the selection tool, the properties
// of the selected entity, the content browser and the log), then Dear ImGui's draw lists through
// the OpenGL back end, presented. The game's frame is the renderer's Update over the same entities,
// presented. "ratio" on the editor's benchmark is its frame time over the game's (aim: at most 1.5).
#include <benchmark/benchmark.h>

#include <random>

#include <glad/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "BenchRenderer.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "editor/ContentBrowser.h"
#include "editor/DockView.h"
#include "editor/Editor.h"
#include "editor/LevelEditor.h"
#include "editor/LogWindow.h"
#include "editor/Outliner.h"
#include "editor/PropertiesWindow.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"

namespace EditorBenchLocal
{
    constexpr std::size_t SceneEntities = 1000;

    // MainScene's entities, then sprites spread over the view up to 1,000 entities; null when the
    // shipped scene does not load.
    const ECS::ScenePreset* GrownMainScene(BenchRenderer& r)
    {
        static ECS::ScenePreset grown;
        static bool made = false;
        if (made)
            return grown.entities.empty() ? nullptr : &grown;
        made = true;
        const auto* preset = static_cast<const ECS::ScenePreset*>(AssetManager::Get().GetAsset("mainscene.json"));
        if (preset == nullptr)
            return nullptr;
        grown.Folders = preset->Folders;
        grown.entities = preset->entities;
        std::mt19937 random(11);
        std::uniform_real_distribution<float> x(-1100.0f, 1100.0f), y(-650.0f, 650.0f), unit(0.0f, 1.0f);
        for (std::size_t i = grown.entities.size(); i < SceneEntities; ++i)
        {
            ECS::Archetype sprite;
            sprite.name = "Sprite" + std::to_string(i);
            sprite.AddComponent(ECS::ComponentId<ECS::Transform>());
            sprite.AddComponent(ECS::ComponentId<ECS::Graphics>());
            auto* t = sprite.GetComponent<ECS::Transform>();
            t->position = {x(random), y(random), unit(random) * 10.0f};
            t->scale = {8.0f + unit(random) * 24.0f, 8.0f + unit(random) * 24.0f};
            auto* g = sprite.GetComponent<ECS::Graphics>();
            g->shader = r.sprite;
            g->texture = &r.white;
            g->layer = static_cast<ECS::RenderLayer>(i % 3);
            g->color = {unit(random), unit(random), unit(random), 1.0f};
            grown.entities.push_back(sprite);
        }
        return &grown;
    }

    // The grown scene in the active world, as the game applies it.
    void ApplyToWorld(BenchRenderer& r, const ECS::ScenePreset& scene)
    {
        r.ClearWorld();
        const EntityManager world(scene);
        EntityManager::Active().CopyEntitiesFrom(world);
        TransformSystem::Get().Update();
    }

    double GameFrameMs(BenchRenderer& r, const ECS::ScenePreset& scene)
    {
        static const double ms = [&] {
            ApplyToWorld(r, scene);
            GraphicsSystem& graphics = GraphicsSystem::Get();
            for (int i = 0; i < 5; ++i)
            {
                graphics.Update();
                r.Present();
            }
            const int frames = 60;
            const double start = glfwGetTime();
            for (int i = 0; i < frames; ++i)
            {
                graphics.Update();
                r.Present();
            }
            r.ClearWorld();
            return (glfwGetTime() - start) * 1000.0 / frames;
        }();
        return ms;
    }

    void BM_GameFrame_MainScene1000(benchmark::State& state)
    {
        BenchRenderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError(r.failure.c_str());
        const ECS::ScenePreset* scene = GrownMainScene(r);
        if (scene == nullptr)
            return state.SkipWithError("the shipped MainScene did not load");
        ApplyToWorld(r, *scene);
        GraphicsSystem& graphics = GraphicsSystem::Get();
        // The first frames fill the light targets and the driver's caches.
        for (int i = 0; i < 5; ++i)
        {
            graphics.Update();
            r.Present();
        }
        for (auto _ : state)
        {
            graphics.Update();
            r.Present();
        }
        state.counters["entities"] = static_cast<double>(scene->entities.size());
        r.ClearWorld();
    }
    BENCHMARK(BM_GameFrame_MainScene1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

    // A Dear ImGui context of its own drawn by the OpenGL back end, as the editor's host has.
    struct EditorUi
    {
        EditorUi()
        {
            context = ImGui::CreateContext();
            ImGui::SetCurrentContext(context);
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.DisplaySize = ImVec2(1920.0f, 1080.0f);
            ready = ImGui_ImplOpenGL3_Init("#version 450");
        }
        ~EditorUi()
        {
            ImGui::SetCurrentContext(context);
            if (ready)
                ImGui_ImplOpenGL3_Shutdown();
            ImGui::DestroyContext(context);
        }
        EditorUi(const EditorUi&) = delete;
        EditorUi& operator=(const EditorUi&) = delete;

        void Frame(EDITOR::DockView& docks, EDITOR::Editor& editor)
        {
            ImGui::SetCurrentContext(context);
            ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
            ImGui_ImplOpenGL3_NewFrame();
            ImGui::NewFrame();
            docks.Draw(editor);
            ImGui::Render();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, 1920, 1080);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }

        ImGuiContext* context = nullptr;
        bool ready = false;
    };

    void BM_EditorFrame_MainScene1000(benchmark::State& state)
    {
        BenchRenderer& r = TheRenderer();
        if (!r.Ready())
            return state.SkipWithError(r.failure.c_str());
        const ECS::ScenePreset* scene = GrownMainScene(r);
        if (scene == nullptr)
            return state.SkipWithError("the shipped MainScene did not load");
        const double gameMs = GameFrameMs(r, *scene);

        EditorUi ui;
        if (!ui.ready)
            return state.SkipWithError("the ImGui OpenGL back end did not start");
        // "Main" as the editor's start-up builds it, with the player selected.
        EDITOR::Editor editor;
        editor.AddDock("Main", false, false);
        auto level = std::make_shared<EDITOR::LevelEditor>("mainscene.json");
        level->view.scene.entities = scene->entities;
        level->selection = {0};
        editor.AddWindow("Main", std::make_shared<EDITOR::ContentBrowser>(""));
        editor.AddWindow("Main", level);
        editor.AddWindow("Main", std::make_shared<EDITOR::PropertiesWindow>(level));
        editor.AddWindow("Main", std::make_shared<EDITOR::Outliner>(level));
        editor.AddWindow("Main", std::make_shared<EDITOR::LogWindow>("LogWindow##Main"));
        EDITOR::DockView docks;
        for (int i = 0; i < 3; ++i)
        {
            ui.Frame(docks, editor);
            r.Present();
        }
        const double start = glfwGetTime();
        for (auto _ : state)
        {
            ui.Frame(docks, editor);
            r.Present();
        }
        const double frameMs = (glfwGetTime() - start) * 1000.0 / static_cast<double>(state.iterations());
        state.counters["game_ms"] = gameMs;
        state.counters["ratio"] = frameMs / gameMs;
        state.counters["entities"] = static_cast<double>(level->Entities().size());
        GraphicsSystem::fallbackViewOffset = {0.0f, 0.0f};
        GraphicsSystem::fallbackZoom = 1.0f;
    }
    BENCHMARK(BM_EditorFrame_MainScene1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}
