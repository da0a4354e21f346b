#include <algorithm>
#include <cmath>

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
