#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <glad/gl.h>

#include "RendererTestSupport.h"
#include "support/GlContext.h"

namespace
{
    void FillTarget(GraphicsSystem& graphics, const char* name, float r, float g, float b, float a)
    {
        graphics.BindFramebuffer(name);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Random bytes for every texel of a 1920 x 1080 target, four from each draw of the generator: the
    // sanitized build runs this code unoptimised.
    std::vector<std::uint32_t> Noise(std::mt19937& random)
    {
        std::vector<std::uint32_t> texels(static_cast<std::size_t>(1920 * 1080));
        for (std::uint32_t& t : texels)
            t = static_cast<std::uint32_t>(random());
        return texels;
    }

    void Upload(GraphicsSystem& graphics, const char* name, const std::vector<std::uint32_t>& texels)
    {
        glBindTexture(GL_TEXTURE_2D, graphics.textures.at(name));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1920, 1080, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The blur, composite, text and palette passes as they were drawn before they replaced their
    // targets: each target cleared, each pass blended over it.
    void ComposeBlendedOverClears(GraphicsSystem& graphics)
    {
        const glm::vec2 size(1920.0f, 1080.0f);
        glViewport(0, 0, 1920, 1080);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0, 0, 0, 0);
        const struct
        {
            const char* target;
            const char* source;
            GraphicsSystem::ShaderSlot shader;
            const char* second;
            bool clear;
        } passes[] = {
            {"blur_fb", "lighting_final_fb", GraphicsSystem::BlurXShader, "", true},
            {"lighting_final_fb", "blur_fb", GraphicsSystem::BlurYShader, "", true},
            {"final_fb", "main_fb", GraphicsSystem::CompositeShader, "lighting_final_fb", true},
            {"final_fb", "text_fb", GraphicsSystem::PostShader, "", false},
            {nullptr, "final_fb", GraphicsSystem::PaletteShader, "", true},
        };
        for (const auto& pass : passes)
        {
            if (pass.target != nullptr)
                graphics.BindFramebuffer(pass.target);
            else
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (pass.clear)
                glClear(GL_COLOR_BUFFER_BIT);
            graphics.DrawFullscreenPass(pass.source, graphics.shaders[pass.shader], pass.second, size);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

using Compose = RendererTest;

// The scene's lightness and tint pick the palette texel; the light's brightness moves the column
// and its red-blue balance leans the colour (docs/rendering.md).
TEST_F(Compose, PalettizedOutputFollowsLightnessTintAndLight)
{
    graphics.palette = Palette{};
    graphics.palette.start = {0.2f, 0.08f, 0.3f};
    graphics.palette.shiftX = {0.7f, 0.05f, 0.2f};
    graphics.palette.endY = {0.0f, 0.15f, 0.6f};
    graphics.UploadPalette();
    const Palette::Image palette = graphics.palette.BuildImage();

    const struct
    {
        const char* what;
        float light[3];
        int column; // lightness 128/255 lit by (ambient 0.35 + level), tint 64/255 -> row 8
        float warmth; // the factor k of the red-blue lean
    } cases[] = {
        {"white light", {1, 1, 1}, 21, 0.0f},
        {"no light", {0, 0, 0}, 5, 0.0f},
        {"red light", {1, 0, 0}, 21, 0.7f * 0.5f / 1.35f},
        {"blue light", {0, 0, 1}, 21, -0.7f * 0.5f / 1.35f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FillTarget(graphics, "main_fb", 0.5f, 0.25f, 0.0f, 1.0f);
        FillTarget(graphics, "lighting_final_fb", c.light[0], c.light[1], c.light[2], 1.0f);
        FillTarget(graphics, "text_fb", 0, 0, 0, 0);
        graphics.ComposeFrame();

        const std::uint8_t* texel = &palette[static_cast<std::size_t>(8 * 128 + c.column * 4)];
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        const auto pixels = TestSupport::ReadPixels(960, 540, 1, 1);
        const float lean[3] = {1.0f + c.warmth, 1.0f, 1.0f - c.warmth};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixels[channel], std::min(255.0f, texel[channel] * lean[channel]), 3.0f) << channel;
        EXPECT_EQ(pixels[3], 255);
    }
}

TEST_F(Compose, TextIsDrawnUnlitOverTheComposite)
{
    graphics.palette = Palette{};
    graphics.UploadPalette();
    FillTarget(graphics, "main_fb", 0.0f, 0.0f, 0.0f, 0.0f);
    FillTarget(graphics, "lighting_final_fb", 1, 0, 0, 1);
    FillTarget(graphics, "text_fb", 1.0f, 0.0f, 0.0f, 1.0f); // full lightness, tint 0
    graphics.ComposeFrame();
    const auto pixels = TestSupport::ReadPixels(100, 100, 1, 1);
    // The grey ramp's last column, not leaned red by the light behind it.
    EXPECT_NEAR(pixels[0], 231, 2);
    EXPECT_NEAR(pixels[1], 231, 2);
    EXPECT_NEAR(pixels[2], 231, 2);
}

// The blur, composite and palette passes replace their targets without blending and without a
// clear first; on random scenes, light maps, text layers and leftovers in the targets they leave
// every byte the blended passes over cleared targets left.
TEST_F(Compose, ReplacingPassesLeaveTheBytesOfBlendedPassesOverClears)
{
    graphics.palette = Palette{};
    graphics.palette.shiftX = {0.7f, 0.05f, 0.2f};
    graphics.UploadPalette();
    std::mt19937 random(33);
    const char* inputNames[] = {"main_fb", "lighting_final_fb", "text_fb"};
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // The same scene, light map and text for both paths; leftovers of their own in the targets.
        std::vector<std::vector<std::uint32_t>> inputs;
        for (std::size_t i = 0; i < std::size(inputNames); ++i)
            inputs.push_back(Noise(random));
        std::vector<std::vector<std::uint8_t>> seen[2];
        for (int path = 0; path < 2; ++path)
        {
            for (std::size_t i = 0; i < std::size(inputNames); ++i)
                Upload(graphics, inputNames[i], inputs[i]);
            std::mt19937 leftovers(static_cast<std::uint32_t>(100 * round + path));
            for (const char* name : {"blur_fb", "final_fb"})
                Upload(graphics, name, Noise(leftovers));
            if (path == 0)
                ComposeBlendedOverClears(graphics);
            else
            {
                graphics.lightCache.keepBlurred = false;
                graphics.ComposeFrame();
            }
            for (const char* name : {"blur_fb", "lighting_final_fb", "final_fb"})
            {
                int width = 0, height = 0;
                seen[path].push_back(ReadTarget(name, width, height));
            }
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            seen[path].push_back(TestSupport::ReadPixels(0, 0, 1920, 1080));
        }
        const char* names[] = {"blur_fb", "lighting_final_fb", "final_fb", "window"};
        for (std::size_t i = 0; i < seen[0].size(); ++i)
        {
            ASSERT_EQ(seen[0][i].size(), seen[1][i].size()) << names[i];
            // One comparison of the whole buffers; the byte-by-byte search only to name a difference.
            if (std::memcmp(seen[0][i].data(), seen[1][i].data(), seen[0][i].size()) == 0)
                continue;
            const auto differ = std::mismatch(seen[0][i].begin(), seen[0][i].end(), seen[1][i].begin());
            ADD_FAILURE() << names[i] << ": first difference at byte " << (differ.first - seen[0][i].begin());
        }
    }
}
