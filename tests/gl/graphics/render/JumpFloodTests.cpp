/*
 * Runs the jump flood on the GPU and compares the offset map with distances computed on the CPU.
 * An occluder is painted into the light-sized foreground target, ten steps spread its seeds
 * through the half-sized maps, and the result is read back as bytes. The step counter and
 * multiplier live in the renderer between calls, so a flood must run all ten rounds to leave the
 * next one a fresh start.
 */
#include <algorithm>
#include <cmath>

#include <glad/gl.h>

#include "RendererTestSupport.h"

namespace
{
    // Needs x0 <= x1 and y0 <= y1. On either axis at most one difference is positive, and inside
    // the rectangle both clamp to 0, so the distance there is 0.
    struct Rect
    {
        float x0, y0, x1, y1;
        float Distance(float x, float y) const
        {
            const float dx = std::max({x0 - x, 0.0f, x - x1});
            const float dy = std::max({y0 - y, 0.0f, y - y1});
            return std::hypot(dx, dy);
        }
    };

    // The scissor box limits glClear, which ignores the viewport, so the second clear paints just
    // the block. A width of 0 leaves the target empty.
    void FillOccluder(GraphicsSystem& graphics, int x, int y, int w, int h)
    {
        graphics.BindFramebuffer("foreground_light_fb");
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        if (w > 0)
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, w, h);
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Expects the step counter at 0; started midway, ten steps would end in the middle of a round.
    void RunFlood(GraphicsSystem& graphics)
    {
        glViewport(0, 0, 2048, 2048);
        for (int i = 0; i < 10; ++i)
            graphics.JumpFloodStep();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 1920, 1080);
    }
}

using JumpFlood = RendererTest;

TEST_F(JumpFlood, StepsRunTenRoundsAndStartOver)
{
    FillOccluder(graphics, 0, 0, 0, 0);
    glViewport(0, 0, 2048, 2048);
    graphics.JumpFloodStep();
    EXPECT_EQ(graphics.jumpFloodStep, 1);
    EXPECT_FLOAT_EQ(graphics.jumpFloodMultiplier, 0.5f);
    EXPECT_FALSE(graphics.jumpFloodPingPong); // the second fill reads "swap_fb"
    // Eight more steps make nine, halving the multiplier from 1 to 1/512.
    for (int i = 1; i < 9; ++i)
        graphics.JumpFloodStep();
    EXPECT_EQ(graphics.jumpFloodStep, 9);
    EXPECT_FLOAT_EQ(graphics.jumpFloodMultiplier, 1.0f / 512.0f);
    graphics.JumpFloodStep();
    EXPECT_EQ(graphics.jumpFloodStep, 0);
    EXPECT_FLOAT_EQ(graphics.jumpFloodMultiplier, 1.0f);
    glViewport(0, 0, 1920, 1080);

    // Nothing to flood from: the offset map holds no seed anywhere.
    int width = 0, height = 0;
    const auto map = ReadTarget("offsetmap_fb", width, height);
    EXPECT_EQ(width, 2048);
    for (std::size_t i = 0; i < map.size(); i += 4)
        ASSERT_EQ(map[i] | map[i + 1], 0) << "texel " << i / 4;
}

TEST_F(JumpFlood, OffsetMapHoldsTheNearestOccluderEdge)
{
    // An occluder block in the 4096 texel target, in texture units of the 2048 map.
    FillOccluder(graphics, 1600, 1800, 800, 400);
    const Rect block{1600 / 4096.0f, 1800 / 4096.0f, 2400 / 4096.0f, 2200 / 4096.0f};
    RunFlood(graphics);

    int width = 0, height = 0;
    const auto map = ReadTarget("offsetmap_fb", width, height);
    ASSERT_EQ(width, 2048);
    // About 0.0118, or 24 texels of the 2048 map.
    const float tolerance = 3.0f / 254.0f; // seed quantisation plus the flood's own error
    int checked = 0;
    // The strides give 22 rows of 23 samples, 506 in all, which the count at the end guards.
    for (int ty = 8; ty < 2048; ty += 97)
    {
        for (int tx = 8; tx < 2048; tx += 89)
        {
            const float u = (tx + 0.5f) / 2048.0f, v = (ty + 0.5f) / 2048.0f;
            const std::uint8_t* code = &map[static_cast<std::size_t>(ty * 2048 + tx) * 4];
            ASSERT_NE(code[0] | code[1], 0) << tx << "," << ty << " has no seed";
            // Codes 1 to 255 map to 0 to 1, as 0 is kept for no seed: code 100 gives 99 / 254 =
            // 0.39, close to the block's left edge at 0.3906.
            const float sx = (code[0] - 1) / 254.0f, sy = (code[1] - 1) / 254.0f;
            // The seed lies on the block's edge, and no nearer edge point exists.
            EXPECT_LT(block.Distance(sx, sy), tolerance) << tx << "," << ty;
            // Inside the block the distance is 0 while the seed may lie on a far edge, so the
            // lengths are compared only outside.
            if (block.Distance(u, v) > 0.0f)
            {
                EXPECT_NEAR(std::hypot(sx - u, sy - v), block.Distance(u, v), tolerance) << tx << "," << ty;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 400);
}
