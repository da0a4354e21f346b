// Text per frame: 10,000 glyphs (100 texts of 100 characters) laid out, uploaded and drawn into
// "text_fb" by the text system, each frame finished with glFinish. The text system keeps the layer
// when its glyphs did not change, so BM_Text_Frame10000Glyphs changes one text's colour every
// frame to time the redraw, and BM_Text_FrameUnchanged10000Glyphs times the kept frame (layout and
// comparison). BM_Text_Layout times the layout alone and BM_Text_FrameWithoutText the frame with
// every text emptied, drawn anyway (clearing the buffer and finishing), to split the frame's time
// between layout, upload and drawing.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include "BenchContext.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/text/Text.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextSystem.h"

namespace fs = std::filesystem;

namespace TextBenchLocal
{
    constexpr int Texts = 100;
    constexpr int GlyphsPerText = 100;

    // A hidden window, the text system started on the shipped font and shaders in a throw-away
    // working folder, "text_fb" made as the renderer makes it, and the 100 texts. A set-up that
    // fails leaves no folder behind and says why in `failure`.
    struct TextScene
    {
        GLFWwindow* window = nullptr;
        fs::path work;
        bool ready = false;
        std::string sample;
        std::string failure = "no OpenGL 4.5 context, font or text shaders";

        TextScene()
        {
            const fs::path content = FindSourceContent(fs::path("RawAssets") / "fonts");
            if (content.empty())
            {
                failure = "no shipped Content folder: set MARROWFEN_SOURCE_DIR to the source tree";
                return;
            }
            try
            {
                work = fs::temp_directory_path() / ("marrowfen-textbench-" + std::to_string(::getpid()));
                fs::create_directories(work / "Content" / "RawAssets");
                fs::copy(content / "RawAssets" / "fonts", work / "Content" / "RawAssets" / "fonts",
                         fs::copy_options::recursive);
                fs::copy(content / "RawAssets" / "Shaders", work / "Content" / "RawAssets" / "Shaders",
                         fs::copy_options::recursive);
                fs::current_path(work);
            }
            catch (const std::exception& e)
            {
                failure = std::string("set-up failed: ") + e.what();
                std::error_code ignored;
                fs::remove_all(work, ignored);
                return;
            }

            window = OpenBenchWindow("text bench");
            if (window == nullptr)
                return;
            GraphicsSystem::Get().CreateFramebuffer("text_fb", 1920, 1080, GL_RGBA, GL_NEAREST);
            if (!TextSystem::Get().Startup())
                return;

            // Printable text of every kind of glyph, wrapped over the screen.
            for (int i = 0; i < GlyphsPerText; ++i)
                sample.push_back(static_cast<char>(33 + (i * 7) % 94));
            EntityManager& world = EntityManager::Active();
            for (int i = 0; i < Texts; ++i)
            {
                const EntityID id = world.CreateEntity();
                auto* t = EntityManager::AddComponent<ECS::Transform>(world, id);
                t->position = {-0.5f + 0.1f * static_cast<float>(i % 10), -0.9f + 0.18f * static_cast<float>(i / 10), 0.0f};
                t->dirty = true;
                TransformSystem::UpdateTransform(t);
                auto* text = EntityManager::AddComponent<ECS::Text>(world, id);
                text->text = sample;
                text->Size = 0.25f;
            }
            ready = true;
        }

        ~TextScene()
        {
            std::error_code ignored;
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(work, ignored);
        }
    };

    TextScene& Scene()
    {
        static TextScene scene;
        return scene;
    }

    void BM_Text_Frame10000Glyphs(benchmark::State& state)
    {
        if (!Scene().ready)
            return state.SkipWithError(Scene().failure.c_str());
        EntityManager& world = EntityManager::Active();
        ECS::Text* changing = nullptr;
        for (EntityID id : ECS::View<ECS::Text>(world))
            changing = EntityGetComponent<ECS::Text>(world, id);
        int frame = 0;
        for (auto _ : state)
        {
            changing->Color.g = (++frame % 2) != 0 ? 0.5f : 1.0f;
            TextSystem::Get().Update();
            glFinish();
        }
        changing->Color.g = 1.0f;
        if (!TextSystem::Get().Drew())
            state.SkipWithError("the changed text was not drawn");
        state.counters["glyphs"] = static_cast<double>(TextSystem::Get().VertexCount() / 6);
    }
    BENCHMARK(BM_Text_Frame10000Glyphs)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_Text_FrameUnchanged10000Glyphs(benchmark::State& state)
    {
        if (!Scene().ready)
            return state.SkipWithError(Scene().failure.c_str());
        TextSystem::Get().Update();
        for (auto _ : state)
        {
            TextSystem::Get().Update();
            glFinish();
        }
        if (TextSystem::Get().Drew())
            state.SkipWithError("the unchanged text was drawn again");
    }
    BENCHMARK(BM_Text_FrameUnchanged10000Glyphs)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_Text_FrameWithoutText(benchmark::State& state)
    {
        if (!Scene().ready)
            return state.SkipWithError(Scene().failure.c_str());
        EntityManager& world = EntityManager::Active();
        for (EntityID id : ECS::View<ECS::Text>(world))
            EntityGetComponent<ECS::Text>(world, id)->text.clear();
        // An unchanged empty layer would be kept: the forced full chain draws it every frame.
        GraphicsSystem::Get().forceFullChain = true;
        for (auto _ : state)
        {
            TextSystem::Get().Update();
            glFinish();
        }
        GraphicsSystem::Get().forceFullChain = false;
        for (EntityID id : ECS::View<ECS::Text>(world))
            EntityGetComponent<ECS::Text>(world, id)->text = Scene().sample;
    }
    BENCHMARK(BM_Text_FrameWithoutText)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_Text_Layout10000Glyphs(benchmark::State& state)
    {
        if (!Scene().ready)
            return state.SkipWithError(Scene().failure.c_str());
        std::vector<TextVertex> vertices;
        for (auto _ : state)
        {
            vertices.clear();
            for (int i = 0; i < Texts; ++i)
                TextLayout::Append(vertices, TextSystem::Get().Atlas(), Scene().sample, {0.0f, 0.0f}, 0.25f,
                                   glm::vec4(1.0f));
            benchmark::DoNotOptimize(vertices.data());
        }
    }
    BENCHMARK(BM_Text_Layout10000Glyphs)->Unit(benchmark::kMicrosecond);
}
