/*
 * Builds a small TrueType font in memory, so that tests can make sound or deliberately broken
 * fonts without a font file. Glyphs are added first, and the index returned is the one that
 * character codes and composite parts refer to. Build then writes the tables, applies the
 * omissions and replacements, and joins everything behind a table directory. The result remembers
 * where each table starts, so Put16 and Put32 can change single fields afterwards. Numbers are
 * stored high byte first, as the format requires.
 */
#include "support/TestFont.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace TestFont
{
    namespace
    {
        using Bytes = std::vector<unsigned char>;

        // Negative values come out in two's complement: -200 becomes FF 38. Higher bits are cut
        // off.
        void U16(Bytes& out, int value)
        {
            out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
            out.push_back(static_cast<unsigned char>(value & 0xff));
        }
        void U32(Bytes& out, std::uint32_t value)
        {
            U16(out, static_cast<int>(value >> 16));
            U16(out, static_cast<int>(value & 0xffff));
        }
        int Get16(const Bytes& in, std::size_t at)
        {
            // The cast restores the sign: FF 38 reads as -200.
            return static_cast<std::int16_t>((in[at] << 8) | in[at + 1]);
        }

        // xMin, yMin, xMax, yMax of a glyph's header, or zeros for an empty glyph.
        std::vector<int> BoxOf(const Bytes& glyph)
        {
            // The header takes 10 bytes: the contour count, then the four box values from byte 2
            // on.
            if (glyph.size() < 10)
                return {0, 0, 0, 0};
            return {Get16(glyph, 2), Get16(glyph, 4), Get16(glyph, 6), Get16(glyph, 8)};
        }

        // Needs a map that is not empty, which Build ensures with the codes 32 to 126. A format
        // other than 0, 6 or 12 is written as format 4.
        Bytes CharacterMap(int format, const std::map<int, int>& map)
        {
            Bytes sub;
            if (format == 0)
            {
                U16(sub, 0);
                // 6 bytes of header and 256 of glyph numbers; codes from 256 on are left out.
                U16(sub, 262);
                U16(sub, 0);
                for (int c = 0; c < 256; ++c)
                    sub.push_back(static_cast<unsigned char>(map.count(c) ? map.at(c) : 0));
            }
            else if (format == 6)
            {
                // Covers the whole span from the lowest to the highest code, with glyph 0 in the
                // gaps: 32 to 126 gives a count of 95 and a length of 200.
                const int first = map.begin()->first, count = map.rbegin()->first - first + 1;
                U16(sub, 6);
                U16(sub, 10 + 2 * count);
                U16(sub, 0);
                U16(sub, first);
                U16(sub, count);
                for (int c = first; c < first + count; ++c)
                    U16(sub, map.count(c) ? map.at(c) : 0);
            }
            else if (format == 12)
            {
                U16(sub, 12);
                U16(sub, 0);
                U32(sub, static_cast<std::uint32_t>(16 + 12 * map.size()));
                U32(sub, 0);
                U32(sub, static_cast<std::uint32_t>(map.size()));
                for (const auto& [code, glyph] : map)
                {
                    U32(sub, static_cast<std::uint32_t>(code));
                    // Start and end of the group are the same code, so each group maps one
                    // character.
                    U32(sub, static_cast<std::uint32_t>(code));
                    U32(sub, static_cast<std::uint32_t>(glyph));
                }
            }
            else // 4: one segment per code point, then the closing 0xFFFF segment
            {
                std::vector<std::pair<int, int>> segments(map.begin(), map.end());
                segments.emplace_back(0xffff, 0);
                const int count = static_cast<int>(segments.size());
                // Search hints for readers: the largest power of two not above the segment count,
                // and its logarithm. For 95 codes there are 96 segments, so the power is 64, the
                // selector 6, and the fields below are 192, 128, 6 and 64.
                int power = 1, selector = 0;
                while (power * 2 <= count)
                {
                    power *= 2;
                    ++selector;
                }
                U16(sub, 4);
                U16(sub, 16 + 8 * count);
                U16(sub, 0);
                U16(sub, 2 * count);
                U16(sub, 2 * power);
                U16(sub, selector);
                U16(sub, 2 * count - 2 * power);
                // End codes come first, then a padding word, then start codes. The map's ascending
                // order matters, since readers search the end codes.
                for (const auto& s : segments)
                    U16(sub, s.first);
                U16(sub, 0);
                for (const auto& s : segments)
                    U16(sub, s.first);
                // The reader adds this delta to the code modulo 65536: code 65 for glyph 3 stores
                // 65474, and 65 + 65474 = 65539 wraps to 3. The closing segment's 1 wraps to glyph
                // 0.
                for (const auto& s : segments)
                    U16(sub, s.first == 0xffff ? 1 : (s.second - s.first) & 0xffff);
                // A range offset of 0 tells the reader to use the delta alone.
                for (std::size_t i = 0; i < segments.size(); ++i)
                    U16(sub, 0);
            }
            Bytes table;
            U16(table, 0);
            U16(table, 1);
            U16(table, 3); // Microsoft
            U16(table, format == 12 ? 10 : 1);
            // The subtable starts after 4 bytes of header and one 8-byte record.
            U32(table, 12);
            table.insert(table.end(), sub.begin(), sub.end());
            return table;
        }
    } // namespace

    // The position counts from the table's start: Put16("maxp", 4, n) changes the glyph count. An
    // unknown table throws, but the position is not checked, so it must lie inside the font.
    // Checksums are written as 0 and need no update.
    void Built::Put16(const std::string& table, std::size_t at, std::uint16_t value)
    {
        const std::size_t where = offsets.at(table) + at;
        bytes[where] = static_cast<unsigned char>(value >> 8);
        bytes[where + 1] = static_cast<unsigned char>(value & 0xff);
    }

    void Built::Put32(const std::string& table, std::size_t at, std::uint32_t value)
    {
        Put16(table, at, static_cast<std::uint16_t>(value >> 16));
        Put16(table, at + 2, static_cast<std::uint16_t>(value & 0xffff));
    }

    // Goes up, right and down, which is clockwise with y upwards, the TrueType direction for a
    // filled outline.
    Contour Square(int x, int y, int side)
    {
        return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
    }

    // Glyph 0 is what codes without a glyph of their own show, so glyphs added later start at 1.
    Font::Font()
    {
        AddOutline({Square(100, 0, 500)});
    }

    // Stores the bytes unchecked, so a test can add a malformed or empty glyph.
    int Font::AddBytes(std::vector<unsigned char> bytes)
    {
        glyphs.push_back(std::move(bytes));
        return static_cast<int>(glyphs.size()) - 1;
    }

    // Needs at least one point, or the box keeps its starting extremes.
    int Font::AddOutline(const std::vector<Contour>& contours)
    {
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        for (const Contour& contour : contours)
            for (const Point& p : contour)
            {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
        Bytes glyph;
        U16(glyph, static_cast<int>(contours.size()));
        for (int v : {minX, minY, maxX, maxY})
            U16(glyph, v);
        int end = -1;
        // Stores the index of each contour's last point, counted over the whole glyph: contours of
        // 4 and 3 points give 3 and 6.
        for (const Contour& contour : contours)
            U16(glyph, end += static_cast<int>(contour.size()));
        U16(glyph, 0); // no instructions
        for (const Contour& contour : contours)
            for (const Point& p : contour)
                glyph.push_back(p.onCurve ? 1 : 0); // every coordinate a two-byte delta
        // All x values come before all y values, each as the difference from the point before,
        // even across contours. Square(100, 0, 500) gives 100, 0, 500, 0 and then 0, 500, 0, -500.
        for (int axis = 0; axis < 2; ++axis)
        {
            int last = 0;
            for (const Contour& contour : contours)
                for (const Point& p : contour)
                {
                    const int v = axis == 0 ? p.x : p.y;
                    U16(glyph, v - last);
                    last = v;
                }
        }
        return AddBytes(std::move(glyph));
    }

    // Parts refer to glyphs already added; another index throws. A scale of 0 means that no scale
    // is stored, and the part keeps its size.
    int Font::AddComposite(const std::vector<Part>& parts)
    {
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        Bytes body;
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            const Part& part = parts[i];
            const double s = part.scale != 0.0 ? part.scale : 1.0;
            const std::vector<int> box = BoxOf(glyphs.at(static_cast<std::size_t>(part.glyph)));
            // Rounded outwards so that the box encloses the scaled part: 100 to 600 at scale 0.5
            // with dx 10 gives 60 to 310.
            minX = std::min(minX, static_cast<int>(std::floor(box[0] * s)) + part.dx);
            minY = std::min(minY, static_cast<int>(std::floor(box[1] * s)) + part.dy);
            maxX = std::max(maxX, static_cast<int>(std::ceil(box[2] * s)) + part.dx);
            maxY = std::max(maxY, static_cast<int>(std::ceil(box[3] * s)) + part.dy);
            int flags = 1 | 2; // word offsets, offsets are x and y
            if (part.scale != 0.0)
                flags |= 8;
            // Tells the reader that another part follows; the last one must not have it.
            if (i + 1 < parts.size())
                flags |= 32;
            U16(body, flags);
            U16(body, part.glyph);
            U16(body, part.dx);
            U16(body, part.dy);
            if (part.scale != 0.0)
                U16(body, static_cast<int>(std::lround(part.scale * 16384.0)));
        }
        Bytes glyph;
        // A negative contour count marks the glyph as a composite.
        U16(glyph, -1);
        for (int v : {minX, minY, maxX, maxY})
            U16(glyph, v);
        glyph.insert(glyph.end(), body.begin(), body.end());
        return AddBytes(std::move(glyph));
    }

    Built Font::Build() const
    {
        // Printable ASCII falls back to glyph 0 unless the font's map gives a code its own glyph.
        std::map<int, int> codes;
        for (int c = 32; c <= 126; ++c)
            codes[c] = 0;
        for (const auto& [code, glyph] : map)
            codes[code] = glyph;

        const int count = static_cast<int>(glyphs.size());
        std::map<std::string, Bytes> tables;
        // References into a std::map stay valid while more tables are added.
        Bytes& glyf = tables["glyf"];
        Bytes& loca = tables["loca"];
        for (const Bytes& glyph : glyphs)
        {
            // Glyph i runs from entry i to entry i + 1, hence the extra entry after the loop. The
            // starting square takes 34 bytes, padded to 36, so the entries begin 0, 36; an empty
            // glyph has two equal ones.
            U32(loca, static_cast<std::uint32_t>(glyf.size()));
            glyf.insert(glyf.end(), glyph.begin(), glyph.end());
            while (glyf.size() % 4 != 0)
                glyf.push_back(0);
        }
        U32(loca, static_cast<std::uint32_t>(glyf.size()));

        Bytes& head = tables["head"];
        U32(head, 0x00010000); // version
        U32(head, 0x00010000); // revision
        U32(head, 0);          // checksum adjustment
        U32(head, 0x5F0F3CF5); // magic
        U16(head, 0);          // flags
        U16(head, 1000);       // units per em
        for (int i = 0; i < 4; ++i)
            U32(head, 0); // created, modified
        for (int v : {0, descent, 1000, ascent})
            U16(head, v);
        U16(head, 0); // style
        U16(head, 8); // smallest readable size
        U16(head, 2); // direction hint
        // Has to match the 32-bit offsets written to loca above.
        U16(head, 1); // long glyph locations
        U16(head, 0); // glyph data format

        Bytes& hhea = tables["hhea"];
        U32(hhea, 0x00010000);
        U16(hhea, ascent);
        U16(hhea, descent);
        for (int i = 0; i < 13; ++i)
            U16(hhea, i == 1 ? 1000 : 0); // line gap, widest advance, ..., metric data format
        // The number of width entries; hmtx has one for each glyph.
        U16(hhea, count);

        Bytes& hmtx = tables["hmtx"];
        for (const Bytes& glyph : glyphs)
        {
            U16(hmtx, 700);
            U16(hmtx, BoxOf(glyph)[0]);
        }

        Bytes& maxp = tables["maxp"];
        U32(maxp, 0x00005000);
        U16(maxp, count);

        tables["cmap"] = CharacterMap(cmapFormat, codes);

        // Omissions come first, so a table that is both omitted and replaced is present.
        // Replacement tags must have four characters, or the directory entries shift.
        for (const std::string& tag : omit)
            tables.erase(tag);
        for (const auto& [tag, bytes] : replace)
            tables[tag] = bytes;

        Built built;
        Bytes& out = built.bytes;
        U32(out, 0x00010000);
        U16(out, static_cast<int>(tables.size()));
        U16(out, 0);
        U16(out, 0);
        U16(out, 0);
        // The directory takes 12 bytes and 16 per table: the seven tables made above start at 124.
        std::size_t offset = 12 + 16 * tables.size();
        for (const auto& [tag, bytes] : tables)
        {
            out.insert(out.end(), tag.begin(), tag.end());
            U32(out, 0); // checksum
            U32(out, static_cast<std::uint32_t>(offset));
            U32(out, static_cast<std::uint32_t>(bytes.size()));
            built.offsets[tag] = offset;
            // Rounds up as the padding below does, so offsets and data agree: the 6 bytes of maxp
            // take 8. Both loops go through the map in the same tag order.
            offset += (bytes.size() + 3) / 4 * 4;
        }
        for (const auto& [tag, bytes] : tables)
        {
            out.insert(out.end(), bytes.begin(), bytes.end());
            while (out.size() % 4 != 0)
                out.push_back(0);
        }
        return built;
    }
} // namespace TestFont
