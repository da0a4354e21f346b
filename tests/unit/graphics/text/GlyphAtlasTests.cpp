/*
 * Bakes the font shipped with the project and checks the resulting bitmap, PNG and glyph lookups,
 * then feeds in data that is no usable font. Baking comes first in each test, because lookups and
 * the PNG depend on its result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <stb/stb_image.h>

#include "graphics/text/GlyphAtlas.h"
#include "support/TestSupport.h"

namespace
{
    std::vector<unsigned char> ShippedFont()
    {
        return GlyphAtlas::ReadFontFile(std::filesystem::path(MARROWFEN_SOURCE_DIR) /
                                        "Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf");
    }
}

TEST(GlyphAtlasTest, TheShippedFontBakesIntoAOneChannelSquarePng)
{
    GlyphAtlas atlas;
    ASSERT_TRUE(atlas.Bake(ShippedFont()));
    ASSERT_EQ(atlas.Bitmap().size(), 1024u * 1024u);

    TestSupport::TempDir dir;
    const auto path = dir.Path() / "fontAtlas.png";
    ASSERT_TRUE(atlas.WritePng(path));
    int width = 0, height = 0, channels = 0;
    // Reads the image properties without decoding the pixels, so this checks the file's own header
    // and not the atlas in memory.
    ASSERT_TRUE(stbi_info(path.string().c_str(), &width, &height, &channels));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 1024);
    EXPECT_EQ(channels, 1);
}

TEST(GlyphAtlasTest, EachPrintableGlyphHasItsPixelRectangleOverTheAtlasSize)
{
    GlyphAtlas atlas;
    ASSERT_TRUE(atlas.Bake(ShippedFont()));
    for (int c = 32; c <= 126; ++c)
    {
        const GlyphAtlas::Glyph* g = atlas.Find(static_cast<unsigned char>(c));
        ASSERT_NE(g, nullptr) << c;
        const GlyphAtlas::TexRect& r = atlas.Rect(static_cast<unsigned char>(c));
        // Texture coordinates are pixel edges divided by the atlas size, with no half-texel inset:
        // an edge at pixel 512 gives 0.5.
        EXPECT_FLOAT_EQ(r.s0, g->x0 / 1024.0f) << c;
        EXPECT_FLOAT_EQ(r.t0, g->y0 / 1024.0f) << c;
        EXPECT_FLOAT_EQ(r.s1, g->x1 / 1024.0f) << c;
        EXPECT_FLOAT_EQ(r.t1, g->y1 / 1024.0f) << c;
        EXPECT_GT(g->xadvance, 0.0f) << c;
    }
    // A 64-pixel capital is drawn with some ink and sits above the baseline.
    const GlyphAtlas::Glyph* m = atlas.Find('M');
    EXPECT_GT(m->x1 - m->x0, 20);
    // Offsets grow downward from the baseline, so a glyph top above it has a negative yoff.
    EXPECT_LT(m->yoff, -30.0f);
    // 31 and 127 sit just outside the printable range of 32 to 126; 128 and 255 would turn
    // negative if taken as signed characters.
    for (unsigned char c : {0, 10, 31, 127, 128, 255})
        EXPECT_EQ(atlas.Find(c), nullptr) << int(c);
}

TEST(GlyphAtlasTest, DataThatIsNotAUsableFontIsRefused)
{
    std::vector<unsigned char> truncated = ShippedFont();
    truncated.resize(2000); // the table directory survives, the tables do not
    const std::vector<std::vector<unsigned char>> cases = {
        {},
        std::vector<unsigned char>(100, 0xAB),
        {'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'},
        truncated,
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        GlyphAtlas atlas;
        EXPECT_FALSE(atlas.Bake(cases[i])) << i;
        EXPECT_TRUE(atlas.Bitmap().empty()) << i;
        // The temporary directory exists, so a refusal here comes from the atlas having nothing to
        // write.
        EXPECT_FALSE(atlas.WritePng(std::filesystem::temp_directory_path() / "never.png")) << i;
    }
}
