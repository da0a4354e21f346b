#include "RendererTestSupport.h"

#include <cstdlib>
#include <map>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <glad/gl.h>

#include "assets/SceneSystem.h"
#include "engine/Messaging.h"
#include "engine/TransformSystem.h"
#include "engine/platform/Platform.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/render/Light.h"
#include "graphics/text/TextSystem.h"
#include "assets/AssetManager.h"
#include "support/GlContext.h"

namespace
{
    // The renderer and its assets stay for the whole process; the assets are released at its end,
    // as the game's shutdown releases them (the sanitizer build counts what is left as leaked).
    class RendererEnvironment : public ::testing::Environment
    {
    public:
        void TearDown() override
        {
            if (GraphicsSystem::Get().started)
                AssetManager::Get().Shutdown();
        }
    };
    [[maybe_unused]] ::testing::Environment* const rendererEnvironment =
        ::testing::AddGlobalTestEnvironment(new RendererEnvironment);
}

Shader* RendererTest::ShippedShader(const std::string& fileName)
{
    auto* shader = static_cast<Shader*>(AssetManager::Get().GetAsset(".\\Content\\Shaders\\" + fileName));
    EXPECT_NE(shader, nullptr) << fileName;
    return shader;
}

bool RendererTest::StartTextSystem()
{
    static const bool started = []
    {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(MARROWFEN_SOURCE_DIR) / "Content" / "RawAssets";
        const fs::path target = WorkingFolder() / "Content" / "RawAssets";
        fs::create_directories(target / "fonts" / "PellamFuture");
        fs::copy_file(source / "fonts/PellamFuture/Pellam Future.ttf", target / "fonts/PellamFuture/Pellam Future.ttf",
                      fs::copy_options::overwrite_existing);
        // Registered first, as the scene system does in the game, so the text system follows switches.
        Messaging::RegisterMessage<const std::string&>(SceneSystem::SwitchMessage);
        return TextSystem::Get().Startup();
    }();
    return started;
}

const std::filesystem::path& RendererTest::WorkingFolder()
{
    static TestSupport::TempDir folder;
    static const bool copied = [] {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(MARROWFEN_SOURCE_DIR) / "Content";
        fs::create_directories(folder.Path() / "Content" / "RawAssets");
        fs::copy(source / "Shaders", folder.Path() / "Content" / "Shaders", fs::copy_options::recursive);
        fs::copy(source / "RawAssets" / "Shaders", folder.Path() / "Content" / "RawAssets" / "Shaders",
                 fs::copy_options::recursive);
        return true;
    }();
    (void)copied;
    return folder.Path();
}

void RendererTest::SetUp()
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(WorkingFolder());
    // One renderer per process: the GL objects it makes are large and live with the context.
    if (!graphics.started)
    {
        // The asset database is written to the per-user folder, which the game's start creates.
        if (auto user = Platform::UserFolder(Platform::Folder::Roaming))
            std::filesystem::create_directories(*user);
        ASSERT_TRUE(AssetManager::Get().Startup());
        ASSERT_TRUE(graphics.Startup());
        graphics.started = true;
    }
    else if (AssetManager::Get().GetLoader(AssetType::Shader) == nullptr)
    {
        // An earlier test shut the asset manager down, and the renderer's shaders with it.
        ASSERT_TRUE(AssetManager::Get().Startup());
    }
    TakeShaders();
    glBindVertexArray(graphics.quadVao);
    // Earlier tests draw into the light targets directly: nothing in them is known.
    graphics.InvalidateLightCache();
    // Nor in the text layer, which the text system (not run here) clears every frame of the game.
    graphics.BindFramebuffer("text_fb");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    white.tex = texture;
    CameraSystem::Get().mainCamera = EntityID::Invalid();
}

void RendererTest::TakeShaders()
{
    // Loaded shaders come back as they are; shaders unloaded since the renderer took them load anew.
    for (std::size_t i = 0; i < GraphicsSystem::ShaderCount; ++i)
    {
        graphics.shaders[i] = static_cast<Shader*>(AssetManager::Get().GetAsset(GraphicsSystem::ShaderAssetNames[i]));
        ASSERT_NE(graphics.shaders[i], nullptr) << GraphicsSystem::ShaderAssetNames[i];
    }
}

void GlFolderTest::SetUp()
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    previous = std::filesystem::current_path();
    std::filesystem::create_directories(dir.Path() / "Content");
    std::filesystem::current_path(dir.Path());
}

void GlFolderTest::TearDown()
{
    std::filesystem::current_path(previous);
}

EntityID RendererTest::MakePlaced(glm::vec3 position, glm::vec2 scale)
{
    EntityManager& world = EntityManager::Active();
    const EntityID id = world.CreateEntity();
    made.push_back(id);
    auto* t = EntityManager::AddComponent<ECS::Transform>(world, id);
    t->position = position;
    t->scale = scale;
    t->dirty = true;
    TransformSystem::UpdateTransform(t);
    return id;
}

EntityID RendererTest::MakeSprite(glm::vec3 position, glm::vec2 scale, ECS::RenderLayer layer, glm::vec4 color,
                                  Shader* shader)
{
    EntityManager& world = EntityManager::Active();
    const EntityID id = MakePlaced(position, scale);
    auto* g = EntityManager::AddComponent<ECS::Graphics>(world, id);
    // ColorShader writes the scene encoding from the colour alone and receives the camera.
    g->shader = shader != nullptr ? shader : graphics.shaders[GraphicsSystem::ColorShader];
    g->texture = &white;
    g->layer = layer;
    g->color = color;
    return id;
}

EntityID RendererTest::MakeLight(glm::vec3 position, float radius, glm::vec3 color, float intensity)
{
    EntityManager& world = EntityManager::Active();
    const EntityID id = MakePlaced(position);
    auto* light = EntityManager::AddComponent<ECS::Light>(world, id);
    light->active = true;
    light->radius = radius;
    light->color = color;
    light->intensity = intensity;
    return id;
}

void RendererTest::TearDown()
{
    for (EntityID id : made)
        EntityManager::Active().DestroyEntity(id);
    CameraSystem::Get().mainCamera = EntityID::Invalid();
    const auto texture = static_cast<GLuint>(white.tex);
    glDeleteTextures(1, &texture);
    std::filesystem::current_path(previous);
}

std::vector<std::uint8_t> RendererTest::ReadTarget(const std::string& name, int& width, int& height)
{
    return TestSupport::ReadTexture(graphics.textures.at(name), width, height);
}

void RendererTest::ExpectMatchesReference(const std::string& name, const std::vector<std::uint8_t>& pixels, int width,
                                          int height)
{
    const std::filesystem::path path =
        std::filesystem::path(MARROWFEN_TESTS_DIR) / "gl" / "graphics" / "reference" / (name + ".png");
    if (std::getenv("MARROWFEN_RECORD_REFERENCES") != nullptr)
    {
        stbi_flip_vertically_on_write(1);
        EXPECT_TRUE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) << path;
        return;
    }
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);
    std::unique_ptr<stbi_uc, void (*)(void*)> reference(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
    stbi_set_flip_vertically_on_load(0);
    ASSERT_TRUE(reference) << "no reference " << path << ": record it with MARROWFEN_RECORD_REFERENCES=1";
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    // Mean difference and the share of pixels off by more than 32 in a channel.
    double total = 0.0;
    std::size_t far = 0;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i)
    {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
        {
            const int d = std::abs(int(pixels[i * 4 + c]) - int(reference.get()[i * 4 + c]));
            total += d;
            worst = std::max(worst, d);
        }
        far += worst > 32;
    }
    const double mean = total / (3.0 * static_cast<double>(count));
    const double farShare = static_cast<double>(far) / static_cast<double>(count);
    EXPECT_LT(mean, 2.0) << name;
    EXPECT_LT(farShare, 0.005) << name;
    if (mean >= 2.0 || farShare >= 0.005)
    {
        const auto actual = std::filesystem::temp_directory_path() / ("actual-" + name + ".png");
        stbi_flip_vertically_on_write(1);
        stbi_write_png(actual.c_str(), width, height, 4, pixels.data(), width * 4);
        ADD_FAILURE() << "the frame is in " << actual;
    }
}
