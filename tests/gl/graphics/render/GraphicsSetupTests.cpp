/*
 * Starts the renderer and reads the outcome back through GL queries, so target sizes, formats,
 * labels, vertex layouts and palette pixels are checked as the driver holds them. A table of
 * expected targets is walked after start-up and again after light target resizes, with one helper
 * turning a texture name into plain values. The viewport and glad's function pointers live outside
 * the GraphicsSystem objects, so cases that set them by hand put them back. One case swaps the
 * glTexImage2D pointer for a wrapper that fills new storage with junk, to show that the targets it
 * reads are cleared during start-up.
 */
#include <algorithm>
#include <filesystem>
#include <vector>

#include <glad/gl.h>
#include <gtest/gtest.h>

#include "graphics/gpu/GLDebug.h"
#include "graphics/render/GraphicsSystem.h"
#include "RendererTestSupport.h"
#include "support/GlContext.h"
#include "support/TestSupport.h"

using TestSupport::LogCapture;

namespace GraphicsSetupTestsLocal
{
    // The real entry point, saved before the wrapper below is installed. The wrapper calls through
    // it, so it must be set first: until then it is null.
    PFNGLTEXIMAGE2DPROC driverTexImage2D = nullptr;

    // Stands for a driver that leaves a new texture's memory as it found it (Mesa zeroes it).
    void GLAD_API_PTR TexImage2DWithLeftovers(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                              GLsizei height, GLint border, GLenum format, GLenum type,
                                              const void* pixels)
    {
        // Declared outside the branch because the bytes must stay alive until the driver call at
        // the end has copied them.
        std::vector<std::uint8_t> leftovers;
        if (pixels == nullptr)
        {
            // Four bytes per texel, so a 1920 x 1080 target gets 8,294,400 bytes. The fill value
            // is non-zero in colour and alpha alike, so a target that is never cleared can't pass
            // for a transparent one.
            leftovers.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xA5);
            pixels = leftovers.data();
        }
        // An upload that brings its own pixels goes through unchanged; only requests for bare
        // storage are filled.
        driverTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    }

    // Start-up reads "Content\palette.pal" from the working folder, which starts empty.
    class GraphicsSetup : public GlFolderTest
    {
    };

    struct TextureInfo
    {
        GLint width = 0, height = 0, format = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
        std::string label;
    };

    // Has to bind the texture to query it, and leaves GL_TEXTURE_2D unbound on the active unit
    // afterwards, so a caller can't rely on an earlier binding surviving. Labels are cut to 127
    // characters plus the terminator.
    TextureInfo Describe(GLuint texture)
    {
        TextureInfo info;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &info.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &info.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &info.format);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &info.minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &info.magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &info.wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &info.wrapT);
        glBindTexture(GL_TEXTURE_2D, 0);
        char label[128] = {};
        glGetObjectLabel(GL_TEXTURE, texture, sizeof(label), nullptr, label);
        info.label = label;
        return info;
    }

    // Every frame target of a started renderer: its size (the light-sized ones at `light` and half
    // of it), format, filters, label and framebuffer.
    void ExpectTargets(const GraphicsSystem& graphics, glm::ivec2 light)
    {
        // The casts truncate: a light size of {1030, 516} gives {515, 258}, and an odd 1031 would
        // also give 515.
        const glm::ivec2 frame(1920, 1080), half(static_cast<int>(static_cast<float>(light.x) * 0.5f),
                                                 static_cast<int>(static_cast<float>(light.y) * 0.5f));
        // One name serves three purposes: key of the texture map, key of the framebuffer map and
        // GL object label. A new frame target needs a row here, or the count check below fails.
        const struct
        {
            const char* name;
            glm::ivec2 size;
            GLint format, filter;
        } expected[] = {
            {"main_fb", frame, GL_RGBA, GL_NEAREST},
            {"final_fb", frame, GL_RGBA, GL_NEAREST},
            {"blur_fb", frame, GL_RGBA, GL_NEAREST},
            {"text_fb", frame, GL_RGBA, GL_NEAREST},
            {"lighting_fb", light, GL_RGBA, GL_LINEAR},
            {"lighting_final_fb", frame, GL_RGBA, GL_NEAREST},
            {"foreground_light_fb", light, GL_RGBA, GL_NEAREST},
            {"edges_fb", half, GL_RG8, GL_NEAREST},
            {"swap_fb", half, GL_RG8, GL_NEAREST},
            {"offsetmap_fb", half, GL_RG8, GL_NEAREST},
        };
        // Catches targets that the table doesn't know. Binding an unknown name adds an entry to
        // this map, so call this helper before anything does that.
        EXPECT_EQ(graphics.framebuffers.size(), std::size(expected));
        for (const auto& e : expected)
        {
            SCOPED_TRACE(e.name);
            const GLuint texture = graphics.textures.at(e.name);
            const TextureInfo info = Describe(texture);
            EXPECT_EQ(info.width, e.size.x);
            EXPECT_EQ(info.height, e.size.y);
            // Mesa reports the unsized GL_RGBA request as GL_RGBA8.
            EXPECT_TRUE(info.format == e.format || (e.format == GL_RGBA && info.format == GL_RGBA8)) << info.format;
            EXPECT_EQ(info.minFilter, e.filter);
            EXPECT_EQ(info.magFilter, e.filter);
            EXPECT_EQ(info.wrapS, GL_REPEAT);
            EXPECT_EQ(info.wrapT, GL_REPEAT);
            EXPECT_EQ(info.label, e.name);

            // The attachment and completeness queries act on the bound framebuffer, so both must
            // come before the unbind at the end of the loop.
            glBindFramebuffer(GL_FRAMEBUFFER, graphics.framebuffers.at(e.name));
            GLint attached = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
            EXPECT_EQ(static_cast<GLuint>(attached), texture);
            EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        EXPECT_EQ(graphics.lightTargetSize, light);
    }
}
using namespace GraphicsSetupTestsLocal;

TEST_F(GraphicsSetup, StartupLogsAndBuildsTheNamedFramebuffers)
{
    // Must exist before Startup, whose messages are what the case looks at.
    LogCapture log;
    GraphicsSystem graphics;
    EXPECT_EQ(graphics.GetMainFramebufferTexture(), 0u); // before start-up
    ASSERT_TRUE(graphics.Startup());

    const auto texts = log.Texts();
    // Index of the first message that begins with the prefix, or -1. Searching backwards from
    // position 0 can match only at the very start of the text.
    auto at = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    // The next two checks count on from this index. The assertion stops the case when the heading
    // is absent, since -1 + 1 would then point at message 0.
    const int settings = at("[Message]: OpenGL Settings:");
    ASSERT_GE(settings, 0);
    EXPECT_EQ(at("[Message]:    | Version: "), settings + 1);
    EXPECT_EQ(at("[Message]:    | Renderer: "), settings + 2);
    EXPECT_EQ(at("[Error]: GL_ERROR"), -1);

    EXPECT_EQ(graphics.windowWidth, 1920u);
    EXPECT_EQ(graphics.windowHeight, 1080u);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1920);
    EXPECT_EQ(viewport[3], 1080);
    GLboolean blend = GL_FALSE;
    glGetBooleanv(GL_BLEND, &blend);
    EXPECT_TRUE(blend);

    ExpectTargets(graphics, {4096, 4096});
    EXPECT_EQ(graphics.GetMainFramebufferTexture(), graphics.textures.at("main_fb"));

    // The quad: six vertices of 32 bytes in one buffer behind attribute 0.
    glBindVertexArray(graphics.quadVao);
    // Attribute 2 is asked for its enabled flag, while attribute 0 supplies the stride and the
    // buffer whose size is read: 6 vertices * 32 bytes = 192.
    GLint enabled = 0, buffer = 0, stride = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(stride, 32);
    GLint64 size = 0;
    glGetNamedBufferParameteri64v(static_cast<GLuint>(buffer), GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 192);
    glBindVertexArray(graphics.particleVao);
    // A divisor of 1 moves attribute 9 on once per instance instead of once per vertex. With 96
    // bytes per instance, the buffer size checked below has room for 100663296 / 96 = 1048576
    // instances.
    GLint divisor = 0, instanceStride = 0;
    glGetVertexAttribiv(9, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    glGetVertexAttribiv(9, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &instanceStride);
    EXPECT_EQ(divisor, 1);
    EXPECT_EQ(instanceStride, 96);
    glBindVertexArray(0);
    glGetNamedBufferParameteri64v(graphics.instanceBuffer, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 100663296);
}

// The light-sized targets are remade at a new light target size (odd halves truncate) and at the
// shipped size again; the targets they replace are deleted, and the flood follows the size.
TEST_F(GraphicsSetup, LightTargetsFollowTheLightTargetSize)
{
    LogCapture log;
    GraphicsSystem graphics;
    ASSERT_TRUE(graphics.Startup());
    // Names are copied now because the resize replaces these map entries, and the old objects
    // could not be looked up afterwards.
    const GLuint shippedMap = graphics.textures.at("lighting_fb"), shippedFlood = graphics.framebuffers.at("swap_fb");
    const GLuint mainTarget = graphics.textures.at("main_fb");

    graphics.SetLightTargetSize({1030, 516});
    ExpectTargets(graphics, {1030, 516});
    // A deleted name can be handed out again by GL, and glIsTexture would then be true for the new
    // owner. The check therefore also relies on the replacements having names of their own.
    EXPECT_FALSE(glIsTexture(shippedMap));
    EXPECT_FALSE(glIsFramebuffer(shippedFlood));
    EXPECT_EQ(graphics.textures.at("main_fb"), mainTarget);
    // Jumps of 257, 128, ... 4 and 2 texels along the larger side: eight fills. Only their count is
    // looked at here: without shaders (whatever an earlier test left in the asset manager) the
    // steps draw nothing.
    graphics.shaders = {};
    // Half of the light size, matching the flood targets that the steps fill.
    glViewport(0, 0, 515, 258);
    for (int fill = 1; fill < 8; ++fill)
    {
        graphics.JumpFloodStep();
        EXPECT_EQ(graphics.jumpFloodStep, fill);
    }
    // The eighth fill ends the round, so the counter returns to 0 instead of reaching 8.
    graphics.JumpFloodStep();
    EXPECT_EQ(graphics.jumpFloodStep, 0);

    // Going back to the first size shows that a resize works in both directions, with the whole
    // table checked again.
    graphics.SetLightTargetSize({4096, 4096});
    ExpectTargets(graphics, {4096, 4096});
    glViewport(0, 0, 1920, 1080);
    for (const std::string& text : log.Texts())
        EXPECT_EQ(text.find("GL_ERROR"), std::string::npos) << text;
}

TEST_F(GraphicsSetup, SameWindowSizeLeavesTheViewportAlone)
{
    GraphicsSystem graphics;
    ASSERT_TRUE(graphics.Startup());
    // A marker size that Startup didn't set: if the next call touched the viewport, the width
    // would no longer read 10.
    glViewport(0, 0, 10, 10);
    graphics.SetWindowSize(1920, 1080);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 10);
    graphics.SetWindowSize(800, 600);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_EQ(graphics.windowWidth, 800u);
    glViewport(0, 0, 1920, 1080);
}

TEST_F(GraphicsSetup, UnknownFramebufferBindsTheDefaultOne)
{
    GraphicsSystem graphics;
    ASSERT_TRUE(graphics.Startup());
    // Binds a real target first, so that the 0 read below has to come from the second call.
    graphics.BindFramebuffer("main_fb");
    graphics.BindFramebuffer("no_such_fb");
    // No framebuffer has the name -1, so a query that wrote nothing would show up.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The failed lookup leaves an entry with the value 0 in the map, so the presence of a key
    // doesn't prove that a target exists.
    ASSERT_EQ(graphics.framebuffers.count("no_such_fb"), 1u);
    EXPECT_EQ(graphics.framebuffers.at("no_such_fb"), 0u);
}

// A frame may have queued the palette texture for drawing before the upload: the name stays.
TEST_F(GraphicsSetup, PaletteTextureKeepsItsNameAndHoldsTheNewImage)
{
    GraphicsSystem graphics;
    ASSERT_TRUE(graphics.Startup());
    // A missing palette file was written with the defaults.
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Content" / "palette.pal"), 52u);

    const GLuint first = graphics.paletteTexture;
    graphics.palette.start = {0.3f, 0.1f, 0.5f};
    // Raised by hand, so that finding it lowered afterwards shows the upload did it.
    graphics.palette.dirty = true;
    graphics.UploadPalette();
    EXPECT_FALSE(graphics.palette.dirty);
    EXPECT_EQ(graphics.paletteTexture, first);
    // An equal number alone could belong to a deleted texture; this confirms that the name still
    // refers to a live one.
    ASSERT_TRUE(glIsTexture(graphics.paletteTexture));

    const TextureInfo info = Describe(graphics.paletteTexture);
    EXPECT_EQ(info.label, "Color Palette");
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.minFilter, GL_NEAREST);
    EXPECT_EQ(info.wrapS, GL_MIRRORED_REPEAT);
    EXPECT_EQ(info.wrapT, GL_MIRRORED_REPEAT);
    int width = 0, height = 0;
    const auto pixels = TestSupport::ReadTexture(graphics.paletteTexture, width, height);
    // Built from the same palette values as the upload. The four-iterator comparison below also
    // fails when the lengths differ.
    const Palette::Image image = graphics.palette.BuildImage();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), pixels.begin(), pixels.end()));
}

TEST(GLDebug, ErrorNamesAndUnnamedCodes)
{
    EXPECT_STREQ(GLErrorName(0), "GL_NO_ERROR");
    EXPECT_STREQ(GLErrorName(1280), "GL_INVALID_ENUM");
    EXPECT_STREQ(GLErrorName(1282), "GL_INVALID_OPERATION");
    EXPECT_STREQ(GLErrorName(1286), "GL_INVALID_FRAMEBUFFER_OPERATION");
    // Codes without a name give null, so a caller has to check before printing the result.
    EXPECT_EQ(GLErrorName(1287), nullptr);

    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    // GL can hold more than one error flag and glGetError returns one per call. Draining them
    // keeps errors left by earlier cases out of the captured log.
    while (glGetError() != GL_NO_ERROR) {}
    LogCapture log;
    glEnable(0x1234); // an enum no GL has
    GLCheck();
    GLCheck(); // nothing pending: nothing logged
    // Comparing the whole list proves that the second GLCheck added nothing.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Error]: GL_ERROR: 1280 - GL_INVALID_ENUM"});
}

TEST_F(GraphicsSetup, NewTargetsStartTransparent)
{
    // The text layer is composited over every frame, whether or not anything drew text into it.
    driverTexImage2D = glad_glTexImage2D;
    // glad routes glTexImage2D calls through this pointer, so storage requested during Startup
    // arrives filled with junk.
    glad_glTexImage2D = TexImage2DWithLeftovers;
    GraphicsSystem graphics;
    // The result is kept and asserted only after the pointer is restored. A failing ASSERT returns
    // at once and would leave the wrapper installed for later cases.
    const bool started = graphics.Startup();
    glad_glTexImage2D = driverTexImage2D;
    ASSERT_TRUE(started);

    for (const char* name : {"text_fb", "final_fb"})
    {
        SCOPED_TRACE(name);
        int width = 0, height = 0;
        const auto pixels = TestSupport::ReadTexture(graphics.textures.at(name), width, height);
        // Needed before the scan, because all_of is true for an empty range and a failed read
        // would pass.
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(1920 * 1080 * 4));
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 0; }));
    }
}
