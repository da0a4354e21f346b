#pragma once
#include <string>
#include <vector>

// Checks a TrueType font before stb_truetype bakes it. stb_truetype follows every offset and count
// in a font without a bound: a damaged font sends it reading outside the data, recursing without
// end through composite glyphs or packing a rectangle wider than the atlas. For the code points to
// be baked, this check walks every read its parser, packer and rasteriser will make (the table
// directory, the header tables, the character map's lookup, each glyph's location, outline,
// composite parts and metrics) and passes only a font whose reads all stay inside their tables,
// whose outlines stay in range and in size, and whose glyph rectangles fit the atlas.
namespace FontValidator
{
    // What is baked: the code points [firstChar, firstChar + charCount) scaled so that the font's
    // ascent-to-descent height is pixelHeight, packed into a square atlas of atlasSize pixels with
    // padding pixels after each glyph.
    struct Bake
    {
        int firstChar = 0;
        int charCount = 0;
        float pixelHeight = 0.0f;
        int atlasSize = 0;
        int padding = 0;
    };

    // Empty when the font can be baked; otherwise what is wrong with it, in a few words.
    std::string Check(const std::vector<unsigned char>& font, const Bake& bake);
} // namespace FontValidator
