// The shared drawing set-up of the benchmarks (see BenchRenderer.h).
#include "BenchRenderer.h"

#include <cstdlib>
#include <exception>
#include <random>
#include <vector>

#include <unistd.h>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include "BenchContext.h"
#include "app/Program.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/render/Light.h"
#include "graphics/gpu/Shader.h"
#include "scripting/ScriptingSystem.h"

namespace fs = std::filesystem;

// Catching here lets the shared static object finish its construction even when set-up throws.
// Set-up is then tried once per process, and callers learn the outcome from Ready().
BenchRenderer::BenchRenderer()
{
    try
    {
        failure = SetUp();
    }
    catch (const std::exception& e)
    {
        failure = std::string("set-up failed: ") + e.what();
    }
    if (!failure.empty())
        RemoveWorkingFolder();
}

// Returns an empty string on success, else the reason. The folder, the environment and the working
// directory come first because the asset paths used further down are relative to the working
// directory.
std::string BenchRenderer::SetUp()
{
    const fs::path content = FindSourceContent(fs::path("Shaders") / "Shader_Palette.json");
    if (content.empty())
        return "no shipped Content folder: set MARROWFEN_SOURCE_DIR to the source tree";
    // Must be taken before the working directory changes, as RemoveWorkingFolder goes back to it.
    previous = fs::current_path();
    // The process id keeps two runs at the same time out of each other's folder.
    work = fs::temp_directory_path() / ("marrowfen-render-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "user" / "roaming" / "Ashenmoor");
    fs::create_directories(work / "user" / "local" / "Ashenmoor");
    fs::copy(content, work / "Content", fs::copy_options::recursive);
    // The editor's own assets (its icons), for the editor's benchmarks.
    std::error_code noEditorAssets;
    if (fs::exists(content.parent_path() / "EditorAssets", noEditorAssets))
        fs::copy(content.parent_path() / "EditorAssets", work / "EditorAssets", fs::copy_options::recursive);
    setenv("APPDATA", (work / "user" / "roaming").c_str(), 1);
    setenv("LOCALAPPDATA", (work / "user" / "local").c_str(), 1);
    fs::current_path(work);

    Program::Prepare();
    // Shown, unlike the other benchmarks' windows: the frame figures are of frames presented to a
    // shown window, as the game's are.
    window = OpenBenchWindow("bench", true);
    if (window == nullptr)
        return "no OpenGL 4.5 context (no display?)";
    if (!AssetManager::Get().Startup() || !GraphicsSystem::Get().Startup())
        return "the asset manager or the renderer did not start";
    // The cast checks no type, so the path has to name a shader; a null result passes through and
    // is caught below.
    sprite = static_cast<Shader*>(AssetManager::Get().GetAsset(".\\Content\\Shaders\\Shader_Sprite.json"));
    AssetManager::Get().GetAsset(".\\Content\\Shaders\\ColorShader.json");
    if (sprite == nullptr)
        return "the sprite shader did not load";

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {200, 200, 200, 255};
    // A single texel is a complete mipmap chain by itself, so the default minifying filter works
    // without further levels. A larger image would need them or another filter.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindTexture(GL_TEXTURE_2D, 0);
    white.tex = texture;
    return {};
}

// Leaves the folder before deleting it. Errors are swallowed because the destructor calls this
// too, and clearing `work` turns a second call into a no-op.
void BenchRenderer::RemoveWorkingFolder()
{
    if (work.empty())
        return;
    std::error_code ignored;
    fs::current_path(previous.empty() ? fs::temp_directory_path() : previous, ignored);
    fs::remove_all(work, ignored);
    work.clear();
}

BenchRenderer::~BenchRenderer() { RemoveWorkingFolder(); }

void BenchRenderer::Present()
{
    glfwSwapBuffers(window);
    // Without this a timed frame could end while the GPU is still drawing it.
    glFinish();
}

void BenchRenderer::ClearWorld()
{
    EntityManager& world = EntityManager::Active();
    // Walks a copy of the records, so destroying entities cannot disturb the loop. Records with an
    // invalid index are passed over.
    for (const EntityRecord& record : std::vector<EntityRecord>(world.Records()))
        if (record.id.Index() != EntityID::InvalidIndex)
            world.DestroyEntity(record.id);
}

void BenchRenderer::Populate(int sprites, int lights)
{
    ClearWorld();
    EntityManager& world = EntityManager::Active();
    // The fixed seed gives the same scene for the same counts on each run. The braced lists below
    // evaluate left to right, so the order of the draws is fixed as well.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-1100.0f, 1100.0f), y(-650.0f, 650.0f), unit(0.0f, 1.0f);
    for (int i = 0; i < sprites; ++i)
    {
        const EntityID id = world.CreateEntity();
        auto* t = EntityManager::AddComponent<ECS::Transform>(world, id);
        t->position = {x(random), y(random), unit(random) * 10.0f};
        // Each side lies between 8 and 32 units, drawn separately, so most sprites are not square.
        t->scale = {8.0f + unit(random) * 24.0f, 8.0f + unit(random) * 24.0f};
        t->dirty = true;
        TransformSystem::UpdateTransform(t);
        auto* g = EntityManager::AddComponent<ECS::Graphics>(world, id);
        g->shader = sprite;
        // Points at a member of this renderer, so the sprites must not be drawn after it is gone.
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

// The world is cleared before the scene is looked up, so a false result leaves it empty. The
// preset is first built into a manager of its own, then copied into the active world, and the
// transforms are updated last.
bool BenchRenderer::LoadMainScene()
{
    ClearWorld();
    const auto* preset = static_cast<const ECS::ScenePreset*>(AssetManager::Get().GetAsset("mainscene.json"));
    if (preset == nullptr)
        return false;
    const EntityManager scene(*preset);
    EntityManager::Active().CopyEntitiesFrom(scene);
    TransformSystem::Get().Update();
    return true;
}

void BenchRenderer::Enter()
{
    std::error_code ec;
    // After a failed set-up there is no folder to return to. If the comparison itself fails it
    // yields false, and the folder is entered again.
    if (!Ready() || fs::equivalent(fs::current_path(), work, ec))
        return;
    setenv("APPDATA", (work / "user" / "roaming").c_str(), 1);
    setenv("LOCALAPPDATA", (work / "user" / "local").c_str(), 1);
    fs::current_path(work);
    AssetDatabase::Get().Load();
}

BenchRenderer& TheRenderer()
{
    static BenchRenderer renderer;
    // Runs on every call, not just the first, since another benchmark may have changed the working
    // directory in between.
    renderer.Enter();
    return renderer;
}

// `own` is settled before the body can start Lua. With two of these nested, the inner one finds
// Lua running, reports ready and leaves the shutdown to the outer one.
BenchLua::BenchLua() : own(ScriptingSystem::luaState == nullptr)
{
    ready = !own || ScriptingSystem::Get().Startup();
}

BenchLua::~BenchLua()
{
    if (own)
        ScriptingSystem::Get().Shutdown();
}
