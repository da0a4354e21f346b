/*
 * Lays out short strings against one baked atlas and works back from the vertices to the pen
 * positions that produced them. A drawn character yields six vertices, so vertex counts reveal
 * which bytes were drawn. Expected positions combine the layout's own starting pen with the glyph
 * metrics in the atlas, both scaled from pixels to screen units.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/text/GlyphAtlas.h"
#include "graphics/text/TextLayout.h"

namespace TextLayoutTestsLocal
{
    constexpr float H = TextLayout::LineHeight;
    constexpr float K = TextLayout::PixelScale;
    const glm::vec4 White(1.0f);

    class TextLayoutTest : public ::testing::Test
    {
    protected:
        // Baking is done once for the whole suite; the tests share the atlas and just read it.
        static void SetUpTestSuite()
        {
            atlas = new GlyphAtlas();
            ASSERT_TRUE(atlas->Bake(GlyphAtlas::ReadFontFile(std::filesystem::path(MARROWFEN_SOURCE_DIR) /
                                                           "Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf")));
        }
        static void TearDownTestSuite()
        {
            delete atlas;
            atlas = nullptr;
        }

        static std::vector<TextVertex> Lay(const std::string& text, glm::vec2 anchor = {0, 0}, float scale = 1.0f)
        {
            // Starting from an empty vector keeps glyph i at vertices 6i to 6i + 5, which the
            // helpers below rely on.
            std::vector<TextVertex> out;
            TextLayout::Append(out, *atlas, text, anchor, scale, White);
            return out;
        }
        // The pen x of glyph i: its top-left corner (second vertex) less the glyph's left offset.
        static float PenX(const std::vector<TextVertex>& v, std::size_t glyph, unsigned char c, float scale = 1.0f)
        {
            return v[glyph * 6 + 1].position.x - atlas->Find(c)->xoff * K * scale;
        }
        // The baseline of glyph i: its bottom plus its part below the baseline.
        static float PenY(const std::vector<TextVertex>& v, std::size_t glyph, unsigned char c, float scale = 1.0f)
        {
            // In pixels the glyph reaches yoff + (y1 - y0) below the baseline, so a yoff of -40
            // and a height of 45 leave 5 below. Vertex 2 is the bottom-left corner, and adding
            // those 5 back, scaled, gives the baseline.
            const GlyphAtlas::Glyph* g = atlas->Find(c);
            return v[glyph * 6 + 2].position.y + ((g->y1 + g->yoff) - g->y0) * K * scale;
        }

        static GlyphAtlas* atlas;
    };
    GlyphAtlas* TextLayoutTest::atlas = nullptr;
}
using namespace TextLayoutTestsLocal;

TEST_F(TextLayoutTest, TheAnchorIsConvertedAndTheTextCentredByAThirdOfALinePerByteAndLine)
{
    const glm::vec2 two = TextLayout::PenStart({0, 0}, "AB", 1.0f);
    // Each byte moves the start left by a third of a line height, so two bytes give -2H/3; the
    // single line lowers it by H/3.
    EXPECT_FLOAT_EQ(two.x, -2 * H / 3);
    EXPECT_FLOAT_EQ(two.y, -H / 3);

    // y grows downward in interface coordinates: +1 is near the bottom, -1 near the top.
    EXPECT_NEAR(TextLayout::PenStart({0, 1}, "", 1.0f).y + H / 3, -0.99f, 1e-6f);
    // An empty string still counts as one line, hence the H / 3 added back before comparing.
    EXPECT_NEAR(TextLayout::PenStart({0, -1}, "", 1.0f).y + H / 3, 0.99f, 1e-6f);
    EXPECT_NEAR(TextLayout::PenStart({1, 0}, "", 1.0f).x, 1.83f, 1e-6f);

    const std::vector<TextVertex> v = Lay("AB");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(PenX(v, 0, 'A'), two.x);
    EXPECT_FLOAT_EQ(PenY(v, 0, 'A'), two.y);
    EXPECT_NEAR(PenX(v, 1, 'B'), two.x + atlas->Find('A')->xadvance * K, 1e-6f);
}

TEST_F(TextLayoutTest, ANewlineStartsTheNextLineUnderTheFirstOneLineLower)
{
    const std::vector<TextVertex> v = Lay("A\nB", {0.2f, -0.3f}, 1.5f);
    ASSERT_EQ(v.size(), 12u);
    const glm::vec2 start = TextLayout::PenStart({0.2f, -0.3f}, "A\nB", 1.5f);
    // Two counted bytes, two lines.
    EXPECT_FLOAT_EQ(start.x, TextLayout::PenStart({0.2f, -0.3f}, "AB", 1.5f).x);
    // The second line lowers the start by a further third of a line, while the newline itself adds
    // nothing to the horizontal centring.
    EXPECT_FLOAT_EQ(start.y, TextLayout::PenStart({0.2f, -0.3f}, "", 1.5f).y - 1.5f * H / 3);
    EXPECT_NEAR(PenX(v, 1, 'B', 1.5f), start.x, 1e-6f);
    EXPECT_NEAR(PenY(v, 1, 'B', 1.5f), start.y - 1.5f * H, 1e-6f);
}

TEST_F(TextLayoutTest, BytesOutsideThePrintableRangeDrawNothingButCountInTheCentring)
{
    // The literal is split before B because a hex escape takes in as many hex digits as follow,
    // and B is one.
    const std::string text = "A\x01\x7f\xc3\xa9" "B"; // a control byte, DEL and a two-byte UTF-8 letter
    const std::vector<TextVertex> v = Lay(text);
    ASSERT_EQ(v.size(), 12u);
    const float start = TextLayout::PenStart({0, 0}, text, 1.0f).x;
    EXPECT_FLOAT_EQ(start, -6 * H / 3);
    // The four skipped bytes do not move the pen: B follows directly after A's advance, although
    // all six bytes shifted the start.
    EXPECT_NEAR(PenX(v, 1, 'B'), start + atlas->Find('A')->xadvance * K, 1e-6f);

    for (const char* empty : {"", "\n\n", "\x01\xff"})
        EXPECT_TRUE(Lay(empty).empty()) << empty;
}

TEST_F(TextLayoutTest, QuadsCarryTheColourAndTheAtlasRectangleAndANegativeScaleMirrorsThem)
{
    std::vector<TextVertex> v;
    TextLayout::Append(v, *atlas, "M", {0, 0}, 1.0f, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_EQ(v.size(), 6u);
    const GlyphAtlas::TexRect& r = atlas->Rect('M');
    // Two triangles with corners in the order top right, top left, bottom left, then top right,
    // bottom left, bottom right.
    const glm::vec2 expectedUv[6] = {{r.s1, r.t0}, {r.s0, r.t0}, {r.s0, r.t1}, {r.s1, r.t0}, {r.s0, r.t1}, {r.s1, r.t1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].uv, expectedUv[i]) << i;
        EXPECT_EQ(v[i].color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(v[i].position.z, 0.0f);
    }
    EXPECT_GT(v[0].position.x, v[1].position.x); // right of left
    EXPECT_GT(v[0].position.y, v[2].position.y); // top above bottom

    const std::vector<TextVertex> m = Lay("MM", {0, 0}, -1.0f);
    // A negative scale flips offsets and advance alike, so the corner that was on the right now
    // lies left of its partner.
    EXPECT_LT(m[0].position.x, m[1].position.x);
    EXPECT_LT(m[6].position.x, m[0].position.x); // the pen runs leftward
}
