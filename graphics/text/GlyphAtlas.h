#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The font baked into one 1024 x 1024 single-channel bitmap: the printable ASCII range (32 to
// 126) at 64 pixels, packed in rows with one pixel of padding. Metrics are in atlas pixels.
class GlyphAtlas
{
public:
    static constexpr int Size = 1024;
    static constexpr int FirstChar = 32;
    static constexpr int CharCount = 95;
    static constexpr float PixelHeight = 64.0f;
    static constexpr int Padding = 1;

    // One glyph as the packer places it (the packer's own record, copied).
    struct Glyph
    {
        std::uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // rectangle in the bitmap
        float xoff = 0.0f, yoff = 0.0f, xadvance = 0.0f;
        float xoff2 = 0.0f, yoff2 = 0.0f;
    };
    // A glyph's rectangle in texture coordinates (its pixel rectangle / Size).
    struct TexRect
    {
        float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
    };

    // Bakes from the bytes of a TrueType file. False, with the atlas left empty, when the data is
    // not a usable font; Problem() then says what is wrong with it.
    bool Bake(const std::vector<unsigned char>& fontData);
    const std::string& Problem() const { return problem; }
    // The whole file at a native path; empty when it cannot be read (the system's reason in
    // `error`, where given).
    static std::vector<unsigned char> ReadFontFile(const std::filesystem::path& path);
    static std::vector<unsigned char> ReadFontFile(const std::filesystem::path& path, std::error_code& error);
    // The bitmap as a one-channel PNG, written by Platform::WriteFileIfChanged: a file that already
    // holds the picture is left as it is. False when there is no bitmap, or when it cannot be encoded
    // or written (logged as a warning that names the file and the reason).
    bool WritePng(const std::filesystem::path& path) const;

    // The glyph of a byte, or null for a byte outside the baked range.
    const Glyph* Find(unsigned char c) const
    {
        return c >= FirstChar && c < FirstChar + CharCount ? &glyphs[c - FirstChar] : nullptr;
    }
    const TexRect& Rect(unsigned char c) const { return rects[c - FirstChar]; }
    const std::vector<unsigned char>& Bitmap() const { return bitmap; }
    // The bitmap's memory can go once it is uploaded; the metrics stay.
    void ReleaseBitmap() { std::vector<unsigned char>().swap(bitmap); }

private:
    std::array<Glyph, CharCount> glyphs{};
    std::array<TexRect, CharCount> rects{};
    std::vector<unsigned char> bitmap;
    std::string problem;
};
