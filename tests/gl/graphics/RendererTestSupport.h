#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/GraphicsSystem.h"
#include "graphics/Shader.h"
#include "support/TestSupport.h"

// A started renderer with the shipped shaders, in a temporary working folder.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The shipped shader asset of that file name (Content/Shaders), compiled once per process.
    static Shader* ShippedShader(const std::string& fileName);

    // RGBA8 texels of a named framebuffer's texture, rows bottom first.
    std::vector<std::uint8_t> ReadTarget(const std::string& name, int& width, int& height);

    TestSupport::TempDir dir;
    std::filesystem::path previous;
    GraphicsSystem& graphics = GraphicsSystem::Get();
};
