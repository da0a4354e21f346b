#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ecs/EntityID.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "assets/Texture.h"
#include "graphics/gpu/Shader.h"
#include "support/TestSupport.h"

// A GL context and a fresh working folder (with an empty Content folder) for each test.
class GlFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TestSupport::TempDir dir;
    std::filesystem::path previous;
};

// A started renderer with the shipped shaders, loaded by the asset manager from a copy of the
// shipped shader content in a working folder that lives as long as the process.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the text system once per process, on the shipped font and text shaders copied into the
    // working folder (the current folder in a test); false when it does not start.
    static bool StartTextSystem();
    // The shipped shader asset of that file name (Content/Shaders), through the asset manager.
    static Shader* ShippedShader(const std::string& fileName);
    static const std::filesystem::path& WorkingFolder();
    // Gives the renderer the current asset manager's shaders (loading those it no longer holds): a
    // test that starts the asset manager anew calls it before it draws.
    void TakeShaders();

    // An entity of the active world with a transform (destroyed in TearDown).
    EntityID MakePlaced(glm::vec3 position, glm::vec2 scale = glm::vec2(1.0f));
    // An entity of the active world with a transform and a sprite (destroyed in TearDown).
    EntityID MakeSprite(glm::vec3 position, glm::vec2 scale, ECS::RenderLayer layer, glm::vec4 color,
                        Shader* shader = nullptr);
    // An active light of the active world (destroyed in TearDown).
    EntityID MakeLight(glm::vec3 position, float radius, glm::vec3 color = glm::vec3(1.0f), float intensity = 1.0f);
    // Compares RGBA8 pixels (rows bottom first) with tests/gl/graphics/reference/<name>.png within
    // a tolerance; MARROWFEN_RECORD_REFERENCES=1 writes them as the new reference instead.
    static void ExpectMatchesReference(const std::string& name, const std::vector<std::uint8_t>& pixels, int width,
                                       int height);
    // RGBA8 texels of a named framebuffer's texture, rows bottom first.
    std::vector<std::uint8_t> ReadTarget(const std::string& name, int& width, int& height);

    std::vector<EntityID> made;
    Texture white; // a 1 x 1 white texture
    std::filesystem::path previous;
    GraphicsSystem& graphics = GraphicsSystem::Get();
};
