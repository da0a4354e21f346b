/*
 * Tests the text system from its start to the texels it leaves in "text_fb". The start tests run
 * in a fresh folder filled with the shipped font and shaders, damage one file at a time and
 * compare what is logged. The drawing tests share a text system that starts once per process: they
 * add text components to placed entities, call Update and read the layer back, rows bottom first.
 * They also follow when a layer is kept instead of drawn again, using the renderer's count of
 * writes to the target and its blank flag.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <glad/gl.h>
#include <gmock/gmock.h>
#include <stb/stb_image.h>

#include "assets/SceneSystem.h"
#include "engine/Messaging.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "graphics/text/Text.h"
#include "graphics/text/TextSystem.h"
#include "support/GlContext.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{
    const fs::path ShippedContent = fs::path(MARROWFEN_SOURCE_DIR) / "Content";
    // A relative path, so it names a file in whatever folder is current when it is used; the tests
    // must already be in their working folder.
    const fs::path FontFile = "Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf";

    // The font and the two text shaders as shipped, in the working folder.
    void CopyTextContent()
    {
        fs::create_directories(FontFile.parent_path());
        // Overwriting lets the copy run again over a damaged file and put the shipped one back;
        // without the option copy_file fails on a file that exists.
        fs::copy_file(ShippedContent / "RawAssets/fonts/PellamFuture/Pellam Future.ttf", FontFile,
                      fs::copy_options::overwrite_existing);
        fs::create_directories("Content/RawAssets/Shaders");
        for (const char* name : {"TextShader_Vertex.glsl", "TextShader_Fragment.glsl"})
            fs::copy_file(ShippedContent / "RawAssets/Shaders" / name, fs::path("Content/RawAssets/Shaders") / name,
                          fs::copy_options::overwrite_existing);
    }

    // The shipped font with the group count of its full Unicode map (format 12, the map the font
    // reader uses) raised far past the table, so that the map's search reads far outside the file.
    std::string ShippedFontWithDamagedMap()
    {
        std::string font = TestSupport::ReadFile(ShippedContent / "RawAssets/fonts/PellamFuture/Pellam Future.ttf");
        // Font files store numbers with the high byte first: bytes 0x01 0x02 give 258. The casts
        // to an unsigned byte keep values from 0x80 up from turning negative where char is signed.
        const auto u16 = [&](std::size_t at) {
            return (std::size_t{std::uint8_t(font[at])} << 8) | std::uint8_t(font[at + 1]);
        };
        const auto u32 = [&](std::size_t at) { return (u16(at) << 16) | u16(at + 2); };
        // The table count is at offset 4 and the 16-byte table records start at 12, so ten tables
        // would be walked from 12 up to, but not including, 172.
        for (std::size_t entry = 12; entry < 12 + 16 * u16(4); entry += 16)
            if (font.compare(entry, 4, "cmap") == 0)
            {
                const std::size_t cmap = u32(entry + 8);
                // The map's own records are 8 bytes each, and the offsets in them count from the
                // start of the cmap table, not of the file.
                for (std::size_t record = cmap + 4; record < cmap + 4 + 8 * u16(cmap + 2); record += 8)
                {
                    const std::size_t map = cmap + u32(record + 4);
                    // A format 12 map holds its group count 12 bytes in. The four new bytes make
                    // it 16777215 and leave the file's length and other offsets alone; the
                    // explicit length is needed because the first byte is zero and would end a C
                    // string.
                    if (u16(map) == 12)
                        font.replace(map + 12, 4, "\x00\xff\xff\xff", 4);
                }
            }
        return font;
    }

    // Texels of "text_fb" whose alpha is not 0.
    int CoveredTexels(const std::vector<std::uint8_t>& pixels)
    {
        int covered = 0;
        // Alpha is the fourth byte of a texel, so the walk starts at 3 and steps by 4; each
        // comparison adds 0 or 1.
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            covered += pixels[i] != 0;
        return covered;
    }
}

using TextStartup = GlFolderTest;

TEST_F(TextStartup, BakesTheAtlasAndWritesItsPicture)
{
    CopyTextContent();
    ASSERT_TRUE(TextSystem::Get().Startup());
    int width = 0, height = 0, channels = 0;
    // stbi_info reads the size and channel count without decoding the picture. The folder is new
    // for this test, so the file comes from this start.
    ASSERT_TRUE(stbi_info("fontAtlas.png", &width, &height, &channels));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 1024);
    EXPECT_EQ(channels, 1);
}

TEST_F(TextStartup, EachFailureIsLoggedAndStopsTheStart)
{
    const std::string vertexPath = "Content/RawAssets/Shaders/TextShader_Vertex.glsl";
    const std::string fragmentPath = "Content/RawAssets/Shaders/TextShader_Fragment.glsl";
    struct Case
    {
        const char* what;
        std::string file;
        std::string content; // empty: the file is removed
        std::string logged;
        const char* fontProblem = nullptr; // a refused font is named, with what is wrong, in a second line
    };
    const Case cases[] = {
        {"vertex shader does not compile", vertexPath, "#version 450 core\nvoid main() { nonsense }\n",
         "[Error]: Vertex Shader Compilation Error: "},
        {"vertex shader missing", vertexPath, "", "[Error]: Vertex Shader Compilation Error: "},
        {"fragment shader does not compile", fragmentPath, "#version 450 core\nout vec4 c; void main() { c = 1 }\n",
         "[Error]: Fragment Shader Compilation Error:  "},
        // Compiles alone, but reads an input the vertex stage never writes.
        {"program does not link", fragmentPath,
         "#version 450 core\nin vec3 neverWritten;\nout vec4 c;\nvoid main() { c = vec4(neverWritten, 1.0); }\n",
         "[Error]: Shader Program Linking Error: "},
        {"font is not a font", FontFile.string(), "this is not a font file", "[Error]: stbtt_InitFont() Failed!",
         "not a TrueType font"},
        {"font damaged in its character map", FontFile.string(), ShippedFontWithDamagedMap(),
         "[Error]: stbtt_InitFont() Failed!", "character map points outside"},
        // After another message: the log folds a message repeated at once into one entry.
        {"vertex shader missing again", vertexPath, "", "[Error]: Vertex Shader Compilation Error: "},
        {"font missing", FontFile.string(), "", "[Error]: stbtt_InitFont() Failed!", "missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts all three files back first, so that a case meets only its own damage and not that
        // of the case before.
        CopyTextContent();
        if (c.content.empty())
            fs::remove(c.file);
        else
            TestSupport::WriteFile(c.file, c.content);
        // Capturing begins after the files are prepared, so the count below concerns the start
        // alone.
        TestSupport::LogCapture log;
        EXPECT_FALSE(TextSystem::Get().Startup());
        const std::vector<std::string> texts = log.Texts();
        // A refused font logs two lines and a shader failure one. The assertion must come before
        // the indexing below, and when it fails it leaves the whole test, with the remaining cases
        // not run.
        ASSERT_EQ(texts.size(), c.fontProblem ? 2u : 1u) << ::testing::PrintToString(texts);
        // Only the beginning is compared, so what follows the prefix may differ.
        EXPECT_THAT(texts[0], StartsWith(c.logged));
        if (c.fontProblem)
        {
            EXPECT_THAT(texts[1], StartsWith("[Error]: Font "));
            EXPECT_THAT(texts[1], HasSubstr("Pellam Future.ttf"));
            EXPECT_THAT(texts[1], HasSubstr(c.fontProblem));
        }
    }
    CopyTextContent();
}

// The text system drawing into the started renderer's "text_fb".
class TextDrawing : public RendererTest
{
protected:
    // The renderer's setup comes first because the text system's start copies its content into the
    // working folder that this setup provides.
    void SetUp() override
    {
        RendererTest::SetUp();
        ASSERT_TRUE(StartTextSystem());
    }

    // The reference lets a test change the component between updates. Ids come from MakePlaced,
    // which gives the entity its transform and has it destroyed in TearDown.
    ECS::Text& AddText(EntityID id, const std::string& text, float size = 1.0f)
    {
        auto* component = EntityManager::AddComponent<ECS::Text>(EntityManager::Active(), id);
        component->text = text;
        component->Size = size;
        return *component;
    }

    // The size is checked here because the tests index the pixels with a fixed row length of 1920.
    std::vector<std::uint8_t> TextTarget()
    {
        int width = 0, height = 0;
        auto pixels = ReadTarget("text_fb", width, height);
        EXPECT_EQ(width, 1920);
        EXPECT_EQ(height, 1080);
        return pixels;
    }
};

TEST_F(TextDrawing, TheTextBufferIsClearedToTransparentEvenWithoutText)
{
    // Fills the layer with opaque white, so that the zeros found after Update prove a clear and
    // not a layer that was empty anyway.
    graphics.BindFramebuffer("text_fb");
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    TextSystem::Get().Update();
    EXPECT_EQ(TextSystem::Get().VertexCount(), 0u);
    const auto pixels = TextTarget();
    EXPECT_EQ(CoveredTexels(pixels), 0);
    // The coverage count looks at alpha only; this also rules out a clear to white with zero
    // alpha.
    EXPECT_EQ(pixels[0], 0);
}

TEST_F(TextDrawing, ATextIsDrawnAroundItsAnchorAndIgnoresRotationAndXScale)
{
    const EntityID id = MakePlaced({0.5f, -0.5f, 0}, {3.0f, 1.0f}); // right half, upper half
    AddText(id, "HELLO").Color = glm::vec4(1.0f);
    auto* transform = EntityGetComponent<ECS::Transform>(EntityManager::Active(), id);
    transform->rotation = 90.0f;
    transform->dirty = true;
    TransformSystem::UpdateTransform(transform);
    TextSystem::Get().Update();
    // Five letters at six vertices each, two triangles to a glyph.
    EXPECT_EQ(TextSystem::Get().VertexCount(), 30u);

    const auto pixels = TextTarget();
    // Column 960 and row 540 themselves count as elsewhere, so the text must stay clear of both
    // middle lines.
    int inQuadrant = 0, elsewhere = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            if (pixels[(static_cast<std::size_t>(y) * 1920 + x) * 4 + 3] != 0)
                (x > 960 && y > 540 ? inQuadrant : elsewhere)++; // rows bottom first: y > 540 is the top
    EXPECT_GT(inQuadrant, 2000);
    EXPECT_EQ(elsewhere, 0);
    // White text is written at full lightness.
    int brightest = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        brightest = std::max<int>(brightest, pixels[i]);
    EXPECT_GE(brightest, 250);
}

TEST_F(TextDrawing, MoreGlyphsThanTheBufferHoldsAreDrawnInChunksWithAllTheirVertices)
{
    // 100,000 tiny glyphs fill the first chunk exactly; the visible text after them is in the second.
    AddText(MakePlaced({-0.9f, -0.9f, 0}), std::string(100000, 'x'), 1e-4f);
    // One glyph more than the first chunk takes: 100001 glyphs make 600006 vertices, or 200002
    // triangles.
    AddText(MakePlaced({0, 0, 0}), "#");

    GLuint query = 0;
    glGenQueries(1, &query);
    // The query adds up the primitives of all draw calls made until it ends, so it checks the
    // chunks together, independently of the text system's own vertex count.
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    TextSystem::Get().Update();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    // Asking for the result waits until the GPU has finished the counted draws.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);

    EXPECT_EQ(TextSystem::Get().VertexCount(), 600006u);
    EXPECT_EQ(primitives, 200002u);
    const auto pixels = TextTarget();
    // Counts covered texels in an 80 x 80 window around the middle, where the "#" of the second
    // chunk lies.
    int centre = 0;
    for (int y = 500; y < 580; ++y)
        for (int x = 920; x < 1000; ++x)
            centre += pixels[(static_cast<std::size_t>(y) * 1920 + x) * 4 + 3] != 0;
    EXPECT_GT(centre, 100);
}

// A frame whose glyphs and drawing state equal the last one's keeps "text_fb" as it is; anything
// else (other glyphs, other blending, another bind of the layer) draws it anew.
TEST_F(TextDrawing, UnchangedGlyphsKeepTheLayerAndAnyChangeDrawsItAnew)
{
    ECS::Text& text = AddText(MakePlaced({0.0f, 0.0f, 0}), "KEEP");
    text.Color = glm::vec4(1.0f);
    TextSystem::Get().Update();
    ASSERT_TRUE(TextSystem::Get().Drew());
    const std::vector<std::uint8_t> first = TextTarget();
    ASSERT_GT(CoveredTexels(first), 0);
    const std::uint64_t writes = graphics.TargetWrites("text_fb");

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    // The order matters: a case starts from the text, GL state and layer that the one before left.
    // Blending and the scissor test are therefore put back by cases of their own, which count as
    // changes too.
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"another colour", [&] { text.Color = glm::vec4(1.0f, 0.5f, 0.0f, 1.0f); }, true},
        {"the same again", [] {}, false},
        {"the colour back", [&] { text.Color = glm::vec4(1.0f); }, true},
        {"another bind of the layer",
         [&] {
             graphics.BindFramebuffer("text_fb");
             glClearColor(1, 1, 1, 1);
             glClear(GL_COLOR_BUFFER_BIT);
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
         },
         true},
        {"other blending", [] { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }, true},
        {"blending back", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, true},
        {"a scissor over the whole layer", [] { glEnable(GL_SCISSOR_TEST); glScissor(0, 0, 1920, 1080); }, true},
        {"no scissor", [] { glDisable(GL_SCISSOR_TEST); }, true},
        {"another box, the scissor test off", [] { glScissor(0, 0, 10, 10); }, false},
        {"the forced full chain", [&] { graphics.forceFullChain = true; }, true},
        {"the chain no longer forced", [&] { graphics.forceFullChain = false; }, false},
        {"text removed", [&] { text.text.clear(); }, true},
        {"still none", [] {}, false},
    };
    std::vector<std::uint8_t> last = first;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Taken before the change, so in a kept case neither the change, nor Update, nor reading
        // the layer back may raise the count.
        const std::uint64_t before = graphics.TargetWrites("text_fb");
        c.change();
        TextSystem::Get().Update();
        EXPECT_EQ(TextSystem::Get().Drew(), c.drawn);
        const std::vector<std::uint8_t> now = TextTarget();
        if (!c.drawn)
        {
            EXPECT_EQ(graphics.TargetWrites("text_fb"), before) << "a kept layer is not bound";
            // Compared inside EXPECT_TRUE, so a failure does not print the two pictures of 8294400
            // bytes each.
            EXPECT_TRUE(now == last) << "a kept layer holds what it held";
        }
        // Moves on after drawn and kept cases alike, so a kept layer is compared with the picture
        // directly before it.
        last = now;
    }
    EXPECT_GT(graphics.TargetWrites("text_fb"), writes);
    EXPECT_EQ(CoveredTexels(last), 0);
    EXPECT_TRUE(graphics.TargetBlank("text_fb"));
}

// The composite of a new scene's first frame comes before the text system draws that scene's
// texts: a scene switch clears the layer, so the last scene's texts are not shown over it once more.
TEST_F(TextDrawing, ASceneSwitchClearsTheLayer)
{
    ECS::Text& text = AddText(MakePlaced({0.0f, 0.0f, 0}), "Loading...");
    text.Color = glm::vec4(1.0f);
    TextSystem::Get().Update();
    // The layer must hold text first, or finding it blank after the switch would prove nothing.
    ASSERT_GT(CoveredTexels(TextTarget()), 0);
    ASSERT_FALSE(graphics.TargetBlank("text_fb"));

    // No Update runs between this and the reads below, so the clear has to happen while the
    // message is being sent.
    Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage)->Send("mainscene.json");
    EXPECT_EQ(CoveredTexels(TextTarget()), 0);
    EXPECT_TRUE(graphics.TargetBlank("text_fb")) << "the next composite lays no text over the frame";

    // The same glyphs again (a scene with the same texts) are drawn anew, not kept as cleared.
    TextSystem::Get().Update();
    EXPECT_TRUE(TextSystem::Get().Drew());
    EXPECT_GT(CoveredTexels(TextTarget()), 0);
}
