#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Small TrueType fonts built in memory, so that a test can damage one field and see what the font
// check and the atlas make of it. Units: 1000 from descent to ascent, so at 64 pixels 1 unit is
// 0.064 pixels and a glyph 1000 units wide is 64 pixels wide.
namespace TestFont
{
    struct Point
    {
        int x = 0, y = 0;
        bool onCurve = true;
    };
    using Contour = std::vector<Point>;

    // A part of a composite glyph: another glyph moved by (dx, dy), scaled when scale is not 0.
    struct Part
    {
        int glyph = 0;
        int dx = 0, dy = 0;
        double scale = 0.0;
    };

    // A built font: its bytes and where each table begins in them.
    struct Built
    {
        std::vector<unsigned char> bytes;
        std::map<std::string, std::size_t> offsets;
        // Writes a big-endian 16- or 32-bit value at a table's offset plus at.
        void Put16(const std::string& table, std::size_t at, std::uint16_t value);
        void Put32(const std::string& table, std::size_t at, std::uint32_t value);
    };

    class Font
    {
    public:
        // Glyph 0 (drawn for code points the map leaves out) is a square; every printable code
        // point maps to it until Map says otherwise.
        Font();

        int AddOutline(const std::vector<Contour>& contours);
        int AddComposite(const std::vector<Part>& parts);
        // A glyph given as its bytes in the glyf table, as damaged as a test likes.
        int AddBytes(std::vector<unsigned char> bytes);
        void Map(int codepoint, int glyph) { map[codepoint] = glyph; }
        std::vector<unsigned char>& GlyphBytes(int glyph) { return glyphs.at(static_cast<std::size_t>(glyph)); }

        // The character map's format: 0, 4 (by default), 6 or 12.
        int cmapFormat = 4;
        int ascent = 800, descent = -200;
        // Tables left out, and tables whose bytes replace the built ones.
        std::vector<std::string> omit;
        std::map<std::string, std::vector<unsigned char>> replace;

        Built Build() const;

    private:
        std::vector<std::vector<unsigned char>> glyphs;
        std::map<int, int> map;
    };

    // A square of the given side with its lower left corner at (x, y).
    Contour Square(int x, int y, int side);
} // namespace TestFont
