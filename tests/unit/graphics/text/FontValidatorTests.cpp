/*
 * Builds small TrueType fonts in memory and bakes them through the atlas, which must accept the
 * sound ones and refuse the damaged ones with a telling message. One sample font is the common
 * base: a case either edits its description before it is built, which keeps the tables consistent,
 * or patches the finished bytes, which makes them disagree. A table of cases pairs each damage
 * with a fragment of the expected problem, and a single loop bakes them. The byte offsets used in
 * the patches follow the TrueType table layouts, with big-endian values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "graphics/text/FontValidator.h"
#include "graphics/text/GlyphAtlas.h"
#include "support/TestFont.h"

using TestFont::Contour;
using TestFont::Point;
using ::testing::HasSubstr;

namespace
{
    const FontValidator::Bake AtlasBake{GlyphAtlas::FirstChar, GlyphAtlas::CharCount, GlyphAtlas::PixelHeight,
                                        GlyphAtlas::Size, GlyphAtlas::Padding};

    // A glyph with curves: a diamond drawn through off-curve points, and a hole.
    int AddRing(TestFont::Font& font)
    {
        // None of the four outer points lies on the curve, so the outline has to begin at an
        // implied midpoint, such as (450, 175) between the first two.
        return font.AddOutline({{{300, 0, false}, {600, 350, false}, {300, 700, false}, {0, 350, false}},
                                TestFont::Square(250, 300, 100)});
    }

    // A font with a simple glyph, an empty one and composites two levels deep, mapped to letters.
    TestFont::Font Sample()
    {
        TestFont::Font font;
        const int ring = AddRing(font);
        const int bar = font.AddOutline({{{0, 0}, {0, 100}, {400, 100}, {400, 0}}});
        const int space = font.AddBytes({});
        // The bar is moved to y 750, clear of the ring's top at 700, so the two parts do not
        // overlap.
        const int ringWithBar = font.AddComposite({{ring}, {bar, 100, 750}});
        // At half scale a ring is 300 units wide, so an offset of 350 puts the second copy beside
        // the first. This is the second level of nesting: W uses A's glyph, which uses the ring.
        const int twice = font.AddComposite({{ringWithBar, 0, 0, 0.5}, {ringWithBar, 350, 0, 0.5}});
        font.Map('O', ring);
        font.Map('-', bar);
        font.Map(' ', space);
        font.Map('A', ringWithBar);
        font.Map('W', twice);
        return font;
    }

    // A contour of n points around a circle, every other one off the curve.
    Contour RoundContour(int n)
    {
        Contour contour;
        for (int i = 0; i < n; ++i)
        {
            // Point 0 is on the curve, and an even n keeps the alternation intact where the
            // contour closes. Coordinates are cut to whole units, so with 2000 points on a
            // circumference of about 1571 units some neighbours coincide.
            const double angle = 6.283185307179586 * i / n;
            contour.push_back({300 + static_cast<int>(250 * std::cos(angle)),
                               300 + static_cast<int>(250 * std::sin(angle)), i % 2 == 0});
        }
        return contour;
    }
} // namespace

TEST(FontValidatorTest, WellFormedFontsPassAndBake)
{
    const std::vector<unsigned char> shipped = GlyphAtlas::ReadFontFile(
        std::filesystem::path(MARROWFEN_SOURCE_DIR) / "Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf");
    ASSERT_FALSE(shipped.empty());
    // An empty string means that no problem was found.
    EXPECT_EQ(FontValidator::Check(shipped, AtlasBake), "");

    for (int format : {0, 4, 6, 12})
    {
        SCOPED_TRACE(format);
        TestFont::Font font = Sample();
        font.cmapFormat = format;
        GlyphAtlas atlas;
        ASSERT_TRUE(atlas.Bake(font.Build().bytes)) << atlas.Problem();
        // The composite is drawn (a ring of about 38 x 45 pixels and a bar); the empty glyph takes no room.
        const GlyphAtlas::Glyph* a = atlas.Find('A');
        int ink = 0;
        for (int y = a->y0; y < a->y1; ++y)
            for (int x = a->x0; x < a->x1; ++x)
                ink += atlas.Bitmap()[static_cast<std::size_t>(y) * GlyphAtlas::Size + x] > 128;
        // The bar alone covers about 25.6 x 6.4 = 164 pixels, so passing 500 needs the ring to be
        // drawn too.
        EXPECT_GT(ink, 500);
        EXPECT_EQ(atlas.Find(' ')->x1 - atlas.Find(' ')->x0, 0);
    }
}

// Each damage that would send stb_truetype reading outside the data, recursing without end,
// converting an out-of-range float or packing past the atlas is refused, and says what it found.
TEST(FontValidatorTest, DamagedFontsAreRefusedWithWhatIsWrong)
{
    using TestFont::Built;
    using TestFont::Font;
    // The font is made by a function so that it is built when its case runs, inside that case's
    // trace. The problem is matched as a substring, which leaves the rest of the wording free.
    struct Case
    {
        const char* what;
        std::function<Built()> make;
        const char* problem;
    };
    // Edits go in before the build, so table lengths, offsets and glyph locations are worked out
    // from the edited font.
    const auto sample = [](const std::function<void(Font&)>& edit = nullptr)
    {
        Font font = Sample();
        if (edit)
            edit(font);
        return font.Build();
    };
    // Edits go in after the build, so nothing else in the file is adjusted to match them.
    const auto damaged = [&](const std::function<void(Built&)>& edit)
    {
        Built built = sample();
        edit(built);
        return built;
    };
    // The character map's subtable begins 12 bytes into the cmap table.
    constexpr std::size_t Map = 12;
    const Case cases[] = {
        {"a font collection", [&] { return damaged([](Built& b) { std::copy_n("ttcf", 4, b.bytes.begin()); }); },
         "not a TrueType font"},
        {"cut off in its last table", [&] { return damaged([](Built& b) { b.bytes.resize(b.bytes.size() - 64); }); },
         "outside the file"},
        {"outlines other than TrueType", [&] { return sample([](Font& f) { f.omit = {"glyf"}; }); }, "no glyf"},
        {"no Unicode map", [&] { return damaged([](Built& b) { b.Put16("cmap", 4, 1); }); }, "no Unicode"},
        {"map placed past the cmap table", [&] { return damaged([](Built& b) { b.Put32("cmap", 8, 0x10000); }); },
         "outside the cmap table"},
        {"map of an unsupported format", [&] { return damaged([](Built& b) { b.Put16("cmap", Map, 2); }); },
         "unsupported format 2"},
        {"segment search shifted past the map",
         [&] { return damaged([](Built& b) { b.Put16("cmap", Map + 12, 0xfffe); }); }, "outside the cmap table"},
        {"segment search stepping past the map",
         [&]
         {
             return damaged(
                 [](Built& b)
                 {
                     // Offset 8 is the search range and 10 the number of halvings. From 0xfffe the
                     // search starts at 32767 segments, and its first halved step of 16383
                     // two-byte entries already lands 32766 bytes on, far past the map.
                     b.Put16("cmap", Map + 8, 0xfffe);
                     b.Put16("cmap", Map + 10, 15);
                 });
         },
         "outside the cmap table"},
        {"segment's glyph list past the map",
         [&]
         {
             Built b = sample();
             // One segment per printable code point plus the last: the range offsets follow
             // three arrays of 96 and the pad.
             b.Put16("cmap", Map + 14 + 2 + 3 * 96 * 2, 0xfff0);
             return b;
         },
         "outside the cmap table"},
        {"group count past the map",
         [&]
         {
             // The format must be chosen before the build: at offset 12 format 12 keeps its group
             // count, while format 4 keeps its range shift there. At 12 bytes a group, the count
             // written below would need about 3.2 GB.
             Built b = sample([](Font& f) { f.cmapFormat = 12; });
             b.Put32("cmap", Map + 12, 0x0fffffff);
             return b;
         },
         "outside the cmap table"},
        {"a code point mapped to a glyph it lacks", [&] { return sample([](Font& f) { f.Map('Z', 999); }); },
         "glyph 999, which it does not have"},
        {"glyph locations in an unknown format", [&] { return damaged([](Built& b) { b.Put16("head", 50, 2); }); },
         "unknown format"},
        {"a glyph placed past the glyf table",
         [&] { return damaged([](Built& b) { b.Put32("loca", 4 * 2, 0xffffff); }); }, "outside the glyf table"},
        {"glyph locations running backwards", [&] { return damaged([](Built& b) { b.Put32("loca", 4 * 1, 0x400); }); },
         "outside the glyf table"},
        {"a glyph shorter than its header",
         [&] { return sample(
                   [](Font& f) {
                       // A glyph header takes ten bytes, a contour count and four box values;
                       // these four bytes end inside the box.
                       f.Map('Q', f.AddBytes({0, 1, 0, 0}));
                   }); }, "cut short"},
        {"an outline claiming more points than it holds",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     // The contour end points follow the ten-byte header, so bytes 10 and 11 are
                     // the end point of the square's one contour: 0x13 * 256 + 0x88 = 5000.
                     const int g = f.AddOutline({TestFont::Square(0, 0, 100)});
                     f.GlyphBytes(g)[10] = 0x13; // the last contour ends at point 5000
                     f.GlyphBytes(g)[11] = 0x88;
                     f.Map('Q', g);
                 });
         },
         "cut short"},
        {"a last contour of one point off the curve",
         [&] {
             // A contour that starts off the curve needs its next point to find where to begin.
             // With one point, and no contour after it, there is none.
             return sample([](Font& f) { f.Map('Q', f.AddOutline({TestFont::Square(0, 0, 100), {{50, 50, false}}})); });
         },
         "no point on its curve"},
        {"a glyph built from itself",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     // The glyph's own index is unknown until it has been added, so it first
                     // refers to glyph 1 and is then redirected. Byte 13 is the low byte of the
                     // part's glyph index, after the header and two bytes of flags.
                     const int g = f.AddComposite({{1}});
                     f.GlyphBytes(g)[13] = static_cast<unsigned char>(g);
                     f.Map('Q', g);
                 });
         },
         "built from itself"},
        {"two glyphs built from each other",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     const int a = f.AddComposite({{1}});
                     const int b = f.AddComposite({{a}});
                     // Closes the loop a, b, a; neither glyph names itself, so comparing a part
                     // with its direct parent would not find it.
                     f.GlyphBytes(a)[13] = static_cast<unsigned char>(b);
                     f.Map('Q', a);
                 });
         },
         "built from itself"},
        {"composites nested ten deep",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     int g = 1;
                     // Each pass wraps the previous glyph once more. There is no cycle here, so it
                     // is the depth that must be refused, while the two levels in the sample font
                     // pass.
                     for (int i = 0; i < 10; ++i)
                         g = f.AddComposite({{g}});
                     f.Map('Q', g);
                 });
         },
         "too many levels"},
        {"a part placed by matching points",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     const int g = f.AddComposite({{1}});
                     // Bit 1 of the part's flags says that its two arguments are x and y offsets;
                     // once cleared, they are read as point numbers to align.
                     f.GlyphBytes(g)[11] &= static_cast<unsigned char>(~2);
                     f.Map('Q', g);
                 });
         },
         "matching points"},
        {"a part scaled out of the coordinate range",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     // The corner at 20000 times 1.99 lands at 39800, beyond the signed 16-bit
                     // limit of 32767. Both the outline and the scale are valid by themselves.
                     const int big = f.AddOutline({TestFont::Square(0, 0, 20000)});
                     f.Map('Q', f.AddComposite({{big, 0, 0, 1.99}}));
                 });
         },
         "out of the coordinate range"},
        {"a composite of too many parts",
         [&] { return sample([](Font& f) { f.Map('Q', f.AddComposite(std::vector<TestFont::Part>(65, {1}))); }); },
         "too many parts"},
        {"metrics that stop before a glyph", [&] { return damaged([](Built& b) { b.Put16("hhea", 34, 0); }); }, "hmtx"},
        {"no height between ascent and descent",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     // The pixel scale is the wanted height divided by ascent minus descent, which
                     // would be a division by zero here.
                     f.ascent = 0;
                     f.descent = 0;
                 });
         },
         "ascent is not above its descent"},
        {"a glyph larger than the atlas",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     // At a pixel height of 64, ten units of height give 6.4 pixels per unit, so
                     // the 600-unit ring would be 3840 pixels wide in an atlas of 1024.
                     f.ascent = 10;
                     f.descent = 0;
                 });
         },
         "larger than the atlas"},
        {"a box of negative width",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     // Bytes 2 and 3 of the header are xMin; with xMax left at 600 the width
                     // becomes -200.
                     const int g = f.AddOutline({TestFont::Square(0, 0, 600)});
                     f.GlyphBytes(g)[2] = 0x03; // xMin 800, beyond xMax
                     f.GlyphBytes(g)[3] = 0x20;
                     f.Map('Q', g);
                 });
         },
         "negative size"},
        {"an outline far outside its box",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     const int g = f.AddOutline({TestFont::Square(0, 0, 30000)});
                     // Bytes 6 and 8 start xMax and yMax. The box then promises about 38 pixels
                     // while the outline runs to 30000 * 0.064 = 1920, so checking the box alone
                     // would miss it.
                     for (int at : {6, 8}) // the box says 600 wide and high
                     {
                         f.GlyphBytes(g)[at] = 0x02;
                         f.GlyphBytes(g)[at + 1] = 0x58;
                     }
                     f.Map('Q', g);
                 });
         },
         "reaches further than the atlas"},
        {"every character drawn with thousands of points",
         [&]
         {
             return sample(
                 [](Font& f)
                 {
                     // The glyph is stored once but drawn for 95 characters, which comes to
                     // 190,000 points.
                     const int heavy = f.AddOutline({RoundContour(2000)});
                     for (int c = 32; c <= 126; ++c)
                         f.Map(c, heavy);
                 });
         },
         "too many points"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GlyphAtlas atlas;
        // The message is checked as well as the refusal, since a font turned down for another
        // reason would otherwise pass; a refused bake must also leave no bitmap behind.
        EXPECT_FALSE(atlas.Bake(c.make().bytes));
        EXPECT_THAT(atlas.Problem(), HasSubstr(c.problem));
        EXPECT_TRUE(atlas.Bitmap().empty());
    }
}
