#include <glad/gl.h>

#include "gl/graphics/render/RendererTestSupport.h"
#include "scripting/ScriptingSystem.h"
#include "support/GlContext.h"
#include "unit/scripting/LuaTestRunner.h"

// A palette edited from Lua is on screen from the next frame on.
TEST_F(RendererTest, APaletteEditedFromLuaReachesTheNextFramesPixels)
{
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    graphics.palette = Palette{};
    graphics.UploadPalette();
    graphics.Update();
    ASSERT_EQ(LuaTest::Run(ScriptingSystem::luaState, "getActivePalette().start = vec3(0.3, 0.1, 0.6)"), "");
    EXPECT_TRUE(graphics.palette.dirty);
    graphics.Update(); // uploads the new palette after drawing
    graphics.Update();
    ScriptingSystem::Get().Shutdown();

    // An empty world shows the palette's first texel everywhere.
    const Palette::Image palette = graphics.palette.BuildImage();
    ASSERT_NE(palette[0] + palette[1] + palette[2], 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const auto pixel = TestSupport::ReadPixels(960, 540, 1, 1);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(pixel[channel], palette[channel]) << channel;
}
