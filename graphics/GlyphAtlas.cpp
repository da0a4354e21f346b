/*
 * Bakes a range of characters from a font into one single-channel bitmap and records where each
 * glyph landed. Bake checks the table directory before the parser sees the data, packs the range,
 * then fills glyphs and rects under the same index, the character code minus FirstChar.
 * ReadFontFile supplies the bytes and WritePng dumps the bitmap, so it is of use only after a
 * successful Bake.
 */
#include "graphics/GlyphAtlas.h"

#include <fstream>
#include <iterator>

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

namespace
{
    std::uint32_t ReadU32(const std::vector<unsigned char>& d, std::size_t at)
    {
        // Font files are big-endian. The caller makes sure that four bytes exist at this offset.
        return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
               d[at + 3];
    }

    // The font parser trusts the table directory; a truncated or foreign file must not send it
    // reading past the data. True when the directory and every table it lists lie inside.
    bool TablesInside(const std::vector<unsigned char>& data)
    {
        if (data.size() < 12)
            return false;
        // Each directory entry takes 16 bytes after the 12-byte header, so two tables need at
        // least 44 bytes.
        const std::size_t tables = (std::size_t{data[4]} << 8) | data[5];
        if (12 + tables * 16 > data.size())
            return false;
        for (std::size_t i = 0; i < tables; ++i)
        {
            const std::size_t entry = 12 + i * 16;
            // The sum is formed in 64 bits, so two large 32-bit values cannot wrap round and pass
            // the test.
            const std::uint64_t offset = ReadU32(data, entry + 8), length = ReadU32(data, entry + 12);
            if (offset + length > data.size())
                return false;
        }
        return true;
    }
}

bool GlyphAtlas::Bake(const std::vector<unsigned char>& fontData)
{
    stbtt_fontinfo info;
    if (!TablesInside(fontData) || stbtt_InitFont(&info, fontData.data(), 0) == 0)
        return false;

    // Reached only once the font is accepted, so a rejected one leaves the previous atlas as it
    // was.
    bitmap.assign(static_cast<std::size_t>(Size) * Size, 0);
    std::array<stbtt_packedchar, CharCount> packed{};
    stbtt_pack_context context;
    stbtt_PackBegin(&context, bitmap.data(), Size, Size, 0, 1, nullptr);
    stbtt_PackFontRange(&context, fontData.data(), 0, PixelHeight, FirstChar, CharCount, packed.data());
    stbtt_PackEnd(&context);

    for (int i = 0; i < CharCount; ++i)
    {
        const stbtt_packedchar& p = packed[static_cast<std::size_t>(i)];
        glyphs[static_cast<std::size_t>(i)] = {p.x0, p.y0, p.x1, p.y1, p.xoff, p.yoff, p.xadvance, p.xoff2, p.yoff2};
        // The packed quad's texture rectangle: the pixel rectangle over the atlas size.
        float x = 0.0f, y = 0.0f;
        stbtt_aligned_quad quad;
        // The call advances x and y, which is why they restart at zero for each glyph; only the
        // texture coordinates are kept.
        stbtt_GetPackedQuad(packed.data(), Size, Size, i, &x, &y, &quad, 0);
        rects[static_cast<std::size_t>(i)] = {quad.s0, quad.t0, quad.s1, quad.t1};
    }
    return true;
}

std::vector<unsigned char> GlyphAtlas::ReadFontFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool GlyphAtlas::WritePng(const std::filesystem::path& path) const
{
    // The writer reads Size * Size bytes, so a bitmap of another size, such as an empty one, is
    // refused.
    if (bitmap.size() != static_cast<std::size_t>(Size) * Size)
        return false;
    return stbi_write_png(path.string().c_str(), Size, Size, 1, bitmap.data(), Size) != 0;
}
