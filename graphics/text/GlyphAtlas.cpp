#include "graphics/text/GlyphAtlas.h"

#include <optional>
#include <string>

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include "engine/LogSystem.h"
#include "engine/platform/Platform.h"
#include "graphics/text/FontValidator.h"

bool GlyphAtlas::Bake(const std::vector<unsigned char>& fontData)
{
    // stb_truetype reads wherever a font's offsets point: only a font that passed the check reaches it.
    problem = FontValidator::Check(fontData, {FirstChar, CharCount, PixelHeight, Size, Padding});
    stbtt_fontinfo info;
    if (problem.empty() && stbtt_InitFont(&info, fontData.data(), 0) == 0)
        problem = "stb_truetype cannot read it";
    if (!problem.empty())
        return false;

    bitmap.assign(static_cast<std::size_t>(Size) * Size, 0);
    std::array<stbtt_packedchar, CharCount> packed{};
    stbtt_pack_context context;
    stbtt_PackBegin(&context, bitmap.data(), Size, Size, 0, Padding, nullptr);
    stbtt_PackFontRange(&context, fontData.data(), 0, PixelHeight, FirstChar, CharCount, packed.data());
    stbtt_PackEnd(&context);

    for (int i = 0; i < CharCount; ++i)
    {
        const stbtt_packedchar& p = packed[static_cast<std::size_t>(i)];
        glyphs[static_cast<std::size_t>(i)] = {p.x0, p.y0, p.x1, p.y1, p.xoff, p.yoff, p.xadvance, p.xoff2, p.yoff2};
        // The packed quad's texture rectangle: the pixel rectangle over the atlas size.
        float x = 0.0f, y = 0.0f;
        stbtt_aligned_quad quad;
        stbtt_GetPackedQuad(packed.data(), Size, Size, i, &x, &y, &quad, 0);
        rects[static_cast<std::size_t>(i)] = {quad.s0, quad.t0, quad.s1, quad.t1};
    }
    return true;
}

std::vector<unsigned char> GlyphAtlas::ReadFontFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    return ReadFontFile(path, ignored);
}

std::vector<unsigned char> GlyphAtlas::ReadFontFile(const std::filesystem::path& path, std::error_code& error)
{
    const std::optional<std::string> bytes = Platform::ReadFileBytes(path, Platform::FileKind::Font, error);
    return bytes ? std::vector<unsigned char>(bytes->begin(), bytes->end()) : std::vector<unsigned char>();
}

bool GlyphAtlas::WritePng(const std::filesystem::path& path) const
{
    if (bitmap.size() != static_cast<std::size_t>(Size) * Size)
        return false;
    // Encoded in memory (the atlas's fixed size bounds it), then written by the rule every file of the
    // programs is: never into a FIFO, a folder or a file that does not read, and through a link by a
    // temporary beside the file it leads to.
    std::string png;
    const auto append = [](void* context, void* data, int size)
    { static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size)); };
    if (stbi_write_png_to_func(append, &png, Size, Size, 1, bitmap.data(), Size) == 0)
    {
        LogWarning("Could not write %s: the glyph atlas could not be encoded as a PNG", path.string().c_str());
        return false;
    }
    // Written at every start, it is written only when it changed.
    if (const Platform::WriteResult written = Platform::WriteFileIfChanged(path, png); !written)
    {
        LogWarning("Could not write %s (a picture of the text's glyph atlas, for debugging): %s", path.string().c_str(),
                   written.error.c_str());
        return false;
    }
    return true;
}
