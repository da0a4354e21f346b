/*
 * Gives each renderer test a started renderer and a working folder of its own. SetUp enters the
 * temporary folder and, on the first run only, starts the renderer and fills its shader slots
 * through ShippedShader, which reads from the source tree; TearDown returns to the folder SetUp
 * left.
 */
#include "RendererTestSupport.h"

#include <map>

#include <glad/gl.h>
#include <nlohmann/json.hpp>

#include "graphics/ShaderLoader.h"
#include "support/GlContext.h"

Shader* RendererTest::ShippedShader(const std::string& fileName)
{
    // Map nodes never move, so pointers handed out earlier, those in graphics.shaders among them,
    // stay valid as more shaders are added.
    static std::map<std::string, Shader> loaded;
    auto found = loaded.find(fileName);
    if (found != loaded.end())
        return &found->second;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(MARROWFEN_SOURCE_DIR);
    const auto document = nlohmann::json::parse(TestSupport::ReadFile("Content/Shaders/" + fileName));
    Shader& shader = loaded[fileName];
    ShaderLoader loader;
    const bool ok = loader.Load(fileName, document, &shader) != nullptr;
    std::filesystem::current_path(previous);
    EXPECT_TRUE(ok) << fileName;
    return ok ? &shader : nullptr;
}

void RendererTest::SetUp()
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    previous = std::filesystem::current_path();
    std::filesystem::create_directories(dir.Path() / "Content");
    std::filesystem::current_path(dir.Path());
    // One renderer per process: the GL objects it makes are large and live with the context.
    if (!graphics.started)
    {
        ASSERT_TRUE(graphics.Startup());
        graphics.started = true;
        for (std::size_t i = 0; i < GraphicsSystem::ShaderCount; ++i)
        {
            const std::string name = GraphicsSystem::ShaderAssetNames[i];
            // Keeps what follows the last backslash; without one, npos + 1 wraps to 0 and the
            // whole name is kept.
            graphics.shaders[i] = ShippedShader(name.substr(name.rfind('\\') + 1));
        }
    }
    glBindVertexArray(graphics.quadVao);
}

void RendererTest::TearDown()
{
    std::filesystem::current_path(previous);
}

std::vector<std::uint8_t> RendererTest::ReadTarget(const std::string& name, int& width, int& height)
{
    return TestSupport::ReadTexture(graphics.textures.at(name), width, height);
}
