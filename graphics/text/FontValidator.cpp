/*
 * Decides whether a font can be baked into an atlas by walking its bytes beforehand, and returns
 * the first problem as text, or an empty string. One Checker serves one call: the directory fills
 * in the tables, the headers and character map follow, and then each requested character is mapped
 * to a glyph, walked and measured. Later steps rely on ranges the earlier ones established, so the
 * order is fixed. Walked glyphs are kept by index, which spares shared parts a second walk and
 * exposes a glyph that contains itself.
 */
#include "graphics/text/FontValidator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

// Each step below mirrors, read for read, what stb_truetype (stbtt_InitFont, stbtt_FindGlyphIndex,
// stbtt_GetGlyphBox, stbtt_GetGlyphShape, stbtt_GetGlyphHMetrics and the pack functions) does with
// the same bytes, with the same integer types where an address is computed, so that the reads
// checked here are the reads it makes.
namespace
{
    // Bounds on the work one bake may take: far above any text face (a Latin glyph has tens to a few
    // hundred points and at most a handful of parts), far below what would stall the start-up.
    constexpr int MaxCompositeDepth = 8;
    constexpr int MaxParts = 64;
    constexpr std::int64_t MaxGlyphPoints = 8192;
    constexpr std::int64_t MaxBakePoints = std::int64_t{1} << 17;
    // stb_truetype converts moved part coordinates back to 16 bits; a float outside this range
    // has no such conversion.
    constexpr double CoordinateLimit = 32766.0;

    constexpr int PlatformUnicode = 0, PlatformMicrosoft = 3;
    constexpr int MicrosoftUnicodeBmp = 1, MicrosoftUnicodeFull = 10;

    // A table as the directory lists it; offset 0 reads as absent, as it does to stb_truetype.
    struct Table
    {
        // Both come from 32-bit fields but are held in 64 bits, so that adding positions and sizes
        // to them does not wrap.
        std::int64_t offset = 0, length = 0;
        bool Present() const { return offset != 0; }
        bool Holds(std::int64_t at, std::int64_t bytes) const
        {
            // ReadDirectory refuses tables that leave the file, so a range that passes here lies
            // inside the data as well, and U8 to U32 may read it.
            return at >= offset && bytes >= 0 && at + bytes <= offset + length;
        }
    };

    // The range of every coordinate a glyph's outline holds, in font units; the origin is always
    // inside (stb_truetype's line vertices carry a zero control point).
    struct Extent
    {
        double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
        void Add(double x, double y)
        {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // The minima never rise above 0 and the maxima never fall below it, so this is the largest
        // distance from the origin along either axis: x from -50 to 600 and y from -200 to 700
        // gives 700.
        double Reach() const { return std::max({-minX, maxX, -minY, maxY}); }
    };

    // What one walk learned about a glyph. Unseen is the state of a fresh map entry, Walking marks
    // a glyph whose parts are still being followed, and Done means the other fields are final.
    struct Glyph
    {
        enum class State
        {
            Unseen,
            Walking,
            Done
        } state = State::Unseen;
        std::int64_t begin = 0, end = 0; // its bytes; equal when it has no outline
        int height = 0;                  // levels of parts below it
        std::int64_t points = 0;         // outline points once every part is placed
        Extent extent;
    };

    class Checker
    {
    public:
        explicit Checker(const std::vector<unsigned char>& data) : data(data) {}

        std::string Run(const FontValidator::Bake& bake)
        {
            if (ReadDirectory() && ReadHeaders() && ReadCharacterMap())
                CheckBake(bake);
            return problem;
        }

    private:
        const std::vector<unsigned char>& data;
        std::string problem;
        Table cmap, head, hhea, hmtx, loca, glyf, maxp;
        int numGlyphs = 0;
        int locFormat = 0;
        int fontHeight = 0;
        int longMetrics = 0;
        // Position of the chosen character map from the start of the data, not from the start of
        // the cmap table; 0 means none was found.
        std::uint32_t indexMap = 0;
        std::unordered_map<int, Glyph> glyphs; // those walked so far, by index

        // Returns false so that a caller can report and leave in one statement. The first reason
        // is kept, so a general message from further up cannot replace the precise one.
        bool Fail(const std::string& why)
        {
            if (problem.empty())
                problem = why;
            return false;
        }
        Glyph* Refuse(const std::string& why)
        {
            Fail(why);
            return nullptr;
        }
        static std::string Name(int index) { return "glyph " + std::to_string(index); }

        // Callers check that the bytes lie inside the data first.
        std::uint8_t U8(std::int64_t at) const { return data[static_cast<std::size_t>(at)]; }
        std::uint16_t U16(std::int64_t at) const { return static_cast<std::uint16_t>((U8(at) << 8) | U8(at + 1)); }
        std::int16_t S16(std::int64_t at) const { return static_cast<std::int16_t>(U16(at)); }
        std::uint32_t U32(std::int64_t at) const { return (std::uint32_t{U16(at)} << 16) | U16(at + 2); }

        bool ReadDirectory()
        {
            if (data.size() < 12)
                return Fail("too short to be a font");
            // stb_truetype keeps offsets in ints.
            if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
                return Fail("too large to be a font");
            const auto tag = [&](std::int64_t at, const char* name)
            {
                return data[at] == static_cast<unsigned char>(name[0]) &&
                       data[at + 1] == static_cast<unsigned char>(name[1]) &&
                       data[at + 2] == static_cast<unsigned char>(name[2]) &&
                       data[at + 3] == static_cast<unsigned char>(name[3]);
            };
            // A single font (a collection's first font lies elsewhere than the start).
            const bool single = (U32(0) == 0x00010000u) || tag(0, "true") || tag(0, "typ1") || tag(0, "OTTO") ||
                                (U32(0) == 0x31000000u);
            if (!single)
                return Fail("not a TrueType font");
            const std::int64_t count = U16(4);
            const auto size = static_cast<std::int64_t>(data.size());
            if (12 + count * 16 > size)
                return Fail("its table directory runs past the end of the file");
            struct Wanted
            {
                const char* tag;
                Table* table;
                bool seen;
            } wanted[] = {{"cmap", &cmap, false}, {"head", &head, false}, {"hhea", &hhea, false},
                          {"hmtx", &hmtx, false}, {"loca", &loca, false}, {"glyf", &glyf, false},
                          {"maxp", &maxp, false}};
            for (std::int64_t i = 0; i < count; ++i)
            {
                const std::int64_t entry = 12 + i * 16;
                const Table table{U32(entry + 8), U32(entry + 12)};
                if (table.offset + table.length > size)
                    return Fail("a table lies outside the file");
                for (Wanted& w : wanted) // the first entry of a tag counts, as it does to stb_truetype
                    if (!w.seen && tag(entry, w.tag))
                    {
                        *w.table = table;
                        // Kept apart from Present because a first entry with offset 0 still
                        // counts: the table is then absent, and a later entry with the same tag
                        // does not replace it.
                        w.seen = true;
                    }
            }
            for (const Wanted& w : wanted)
                if (w.table != &maxp && !w.table->Present())
                    return Fail(std::string("it has no ") + w.tag + " table" +
                                (w.table == &glyf ? " (only TrueType outlines are baked)" : ""));
            return true;
        }

        bool ReadHeaders()
        {
            if (!head.Holds(head.offset + 50, 2))
                return Fail("its head table is cut short");
            locFormat = U16(head.offset + 50);
            if (locFormat > 1)
                return Fail("its glyph locations are in an unknown format");
            if (!hhea.Holds(hhea.offset + 4, 4) || !hhea.Holds(hhea.offset + 34, 2))
                return Fail("its hhea table is cut short");
            // The descent is normally negative, so an ascent of 1900 and a descent of -500 give
            // 2400. CheckBake divides by this value, hence it must be above 0.
            fontHeight = S16(hhea.offset + 4) - S16(hhea.offset + 6);
            if (fontHeight <= 0)
                return Fail("its ascent is not above its descent");
            longMetrics = U16(hhea.offset + 34);
            // Without maxp the glyph count is unknown, so this high figure is used and the loca
            // bounds in Walk decide which glyphs have a place.
            numGlyphs = 0xffff;
            if (maxp.Present())
            {
                if (!maxp.Holds(maxp.offset + 4, 2))
                    return Fail("its maxp table is cut short");
                numGlyphs = U16(maxp.offset + 4);
            }
            return true;
        }

        bool ReadCharacterMap()
        {
            if (!cmap.Holds(cmap.offset + 2, 2))
                return Fail("its cmap table is cut short");
            const int subtables = U16(cmap.offset + 2);
            // The sum with a record's offset is taken in 32 bits and may wrap; whatever comes out
            // must pass the range test after the loop.
            const auto base = static_cast<std::uint32_t>(cmap.offset);
            for (int i = 0; i < subtables; ++i)
            {
                const std::int64_t record = cmap.offset + 4 + 8 * std::int64_t{i};
                if (!cmap.Holds(record, 8))
                    return Fail("its cmap table is cut short");
                const int platform = U16(record), encoding = U16(record + 2);
                // The last Unicode map listed is the one used.
                if (platform == PlatformUnicode ||
                    (platform == PlatformMicrosoft &&
                     (encoding == MicrosoftUnicodeBmp || encoding == MicrosoftUnicodeFull)))
                    indexMap = base + U32(record + 4);
            }
            if (indexMap == 0)
                return Fail("it has no Unicode character map");
            if (!cmap.Holds(indexMap, 2))
                return Fail("its character map lies outside the cmap table");
            const int format = U16(indexMap);
            if (format != 0 && format != 4 && format != 6 && format != 12 && format != 13)
                return Fail("its character map has the unsupported format " + std::to_string(format));
            return true;
        }

        // Reads for the character map: each must lie inside the cmap table.
        std::optional<std::uint16_t> MapU16(std::int64_t at)
        {
            if (!cmap.Holds(at, 2))
            {
                Fail("its character map points outside the cmap table");
                return std::nullopt;
            }
            return U16(at);
        }
        std::optional<std::uint32_t> MapU32(std::int64_t at)
        {
            if (!cmap.Holds(at, 4))
            {
                Fail("its character map points outside the cmap table");
                return std::nullopt;
            }
            return U32(at);
        }

        // The glyph index of a code point, as the lookup computes it; nothing when a read would
        // leave the table.
        std::optional<int> GlyphOf(int codepoint)
        {
            // Callers must keep two results apart: 0 means the map lacks the character, and glyph
            // 0 is then checked in its place, while an empty result means Fail has been called.
            const std::int64_t map = indexMap;
            const int format = U16(map);
            if (format == 0)
            {
                const auto bytes = MapU16(map + 2);
                if (!bytes)
                    return std::nullopt;
                // The table's byte length includes six bytes of header, so a length of 262 leaves
                // codes 0 to 255.
                if (codepoint >= int{*bytes} - 6)
                    return 0;
                if (!cmap.Holds(map + 6 + codepoint, 1))
                {
                    Fail("its character map points outside the cmap table");
                    return std::nullopt;
                }
                return U8(map + 6 + codepoint);
            }
            if (format == 6)
            {
                const auto first = MapU16(map + 6), count = MapU16(map + 8);
                if (!first || !count)
                    return std::nullopt;
                // With first 32 and count 95 the map covers codes 32 to 126; code 65 is entry 33,
                // read at map + 10 + 66.
                const auto code = static_cast<std::uint32_t>(codepoint);
                if (code < *first || code >= std::uint32_t{*first} + *count)
                    return 0;
                const auto glyph = MapU16(map + 10 + std::int64_t{code - *first} * 2);
                return glyph ? std::optional<int>(*glyph) : std::nullopt;
            }
            if (format == 4)
                return GlyphOfSegments(codepoint);
            // Formats 12 and 13: groups of (first code, last code, glyph), searched by halves.
            const auto groups = MapU32(map + 12);
            if (!groups)
                return std::nullopt;
            // The whole group array is checked once, so the search below reads it without further
            // tests. The count is widened first, since twelve times a 32-bit count may not fit in
            // 32 bits.
            if (!cmap.Holds(map + 16, std::int64_t{*groups} * 12))
            {
                Fail("its character map points outside the cmap table");
                return std::nullopt;
            }
            // The candidates are the groups from low up to, but not including, high. That range
            // shrinks at each step, so the loop ends even when the groups are not sorted.
            std::int64_t low = 0, high = *groups;
            const auto code = static_cast<std::uint32_t>(codepoint);
            while (low < high)
            {
                const std::int64_t mid = low + ((high - low) >> 1);
                const std::uint32_t startChar = U32(map + 16 + mid * 12), endChar = U32(map + 16 + mid * 12 + 4);
                if (code < startChar)
                    high = mid;
                else if (code > endChar)
                    low = mid + 1;
                else
                {
                    const std::uint32_t startGlyph = U32(map + 16 + mid * 12 + 8);
                    // Format 12 counts glyphs up along with the codes, while format 13 gives a
                    // whole group one glyph. For codes 65 to 90 starting at glyph 36, code 67
                    // gives 38 in format 12 and 36 in format 13. A result too large for an int
                    // comes out negative, which Walk refuses.
                    return static_cast<int>(format == 12 ? startGlyph + code - startChar : startGlyph);
                }
            }
            return 0;
        }

        // Format 4: segments found by a binary search whose steps come from the table's own header.
        std::optional<int> GlyphOfSegments(int codepoint)
        {
            const std::int64_t map = indexMap;
            const auto segX2 = MapU16(map + 6), rangeX2 = MapU16(map + 8), selector = MapU16(map + 10),
                       shiftX2 = MapU16(map + 12);
            if (!segX2 || !rangeX2 || !selector || !shiftX2)
                return std::nullopt;
            const std::uint16_t segments = *segX2 >> 1;
            std::uint16_t searchRange = *rangeX2 >> 1;
            std::uint16_t entrySelector = *selector;
            const std::uint16_t rangeShift = *shiftX2 >> 1;
            const std::uint32_t endCount = indexMap + 14;
            std::uint32_t search = endCount;

            const auto shifted = MapU16(std::int64_t{search} + rangeShift * 2);
            if (!shifted)
                return std::nullopt;
            if (codepoint >= *shifted)
                search += rangeShift * 2;
            // Starting one entry early lets the loop step over the end codes below the character;
            // adding 2 afterwards lands on the segment itself. With 8 segments (searchRange 8,
            // entrySelector 3, rangeShift 0) the steps are 4, 2 and 1 entries, so the result runs
            // from segment 0 to 7.
            search -= 2;
            while (entrySelector)
            {
                searchRange >>= 1;
                const auto end = MapU16(std::int64_t{search} + searchRange * 2);
                if (!end)
                    return std::nullopt;
                if (codepoint > *end)
                    search += searchRange * 2;
                --entrySelector;
            }
            search += 2;

            const auto item = static_cast<std::uint16_t>((search - endCount) >> 1);
            // Four arrays with one word per segment follow the header: end codes at 14, then a
            // spare word, start codes, deltas and range offsets. The spare word is the extra 2 in
            // these positions.
            const auto start = MapU16(map + 14 + segments * 2 + 2 + 2 * item);
            const auto last = MapU16(std::int64_t{endCount} + 2 * item);
            if (!start || !last)
                return std::nullopt;
            // In a sorted table the segment found is the first whose end code is not below the
            // character. A character below its start falls in a gap between segments and has no
            // glyph.
            if (codepoint < *start || codepoint > *last)
                return 0;
            const auto offset = MapU16(map + 14 + segments * 6 + 2 + 2 * item);
            if (!offset)
                return std::nullopt;
            if (*offset == 0)
            {
                const auto delta = MapU16(map + 14 + segments * 4 + 2 + 2 * item);
                if (!delta)
                    return std::nullopt;
                // The sum is taken modulo 65536: code 65 with a delta of -29 gives 36, and code 10
                // with a delta of -20 gives 65526.
                return static_cast<std::uint16_t>(codepoint + static_cast<std::int16_t>(*delta));
            }
            // A range offset counts from the position of its own word, so that position is added
            // back in. An offset of 4 for the segment's first character reads the word two places
            // further on.
            const auto glyph =
                MapU16(std::int64_t{*offset} + (codepoint - *start) * 2 + map + 14 + segments * 6 + 2 + 2 * item);
            return glyph ? std::optional<int>(*glyph) : std::nullopt;
        }

        // A glyph and every part it is built from, once each; depth counts the parts above it.
        Glyph* Walk(int index, int depth)
        {
            if (index < 0 || index >= numGlyphs)
                return Refuse("it refers to " + Name(index) + ", which it does not have");
            // The reference stays valid while WalkParts calls back into Walk, since inserting into
            // an unordered_map does not move its elements.
            Glyph& glyph = glyphs[index];
            // Meeting a glyph whose parts are still being followed means the chain of parts has
            // come back round to it.
            if (glyph.state == Glyph::State::Walking)
                return Refuse(Name(index) + " is built from itself");
            // A finished glyph is not walked again, so the levels recorded below it count instead:
            // at depth 6, a glyph of height 3 makes 9 and is refused.
            if (depth + (glyph.state == Glyph::State::Done ? glyph.height : 0) > MaxCompositeDepth)
                return Refuse(Name(index) + " lies under too many levels of composite glyphs");
            if (glyph.state == Glyph::State::Done)
                return &glyph;
            glyph.state = Glyph::State::Walking;

            std::int64_t from = 0, to = 0;
            if (locFormat == 0)
            {
                // An entry tells where a glyph starts and the next entry where it ends, so both
                // must lie in the table. Short entries hold half the offset: 100 stands for byte
                // 200.
                const std::int64_t at = loca.offset + std::int64_t{index} * 2;
                if (!loca.Holds(at, 4))
                    return Refuse(Name(index) + " has no place in the loca table");
                from = std::int64_t{U16(at)} * 2;
                to = std::int64_t{U16(at + 2)} * 2;
            }
            else
            {
                const std::int64_t at = loca.offset + std::int64_t{index} * 4;
                if (!loca.Holds(at, 8))
                    return Refuse(Name(index) + " has no place in the loca table");
                from = U32(at);
                to = U32(at + 4);
            }
            // Once this passes, from <= to <= glyf.length, so a read that stops at glyph.end stays
            // inside the data.
            if (from > to || to > glyf.length)
                return Refuse(Name(index) + " lies outside the glyf table");
            glyph.begin = glyf.offset + from;
            glyph.end = glyf.offset + to;
            if (glyph.begin != glyph.end)
            {
                if (glyph.end - glyph.begin < 10)
                    return Refuse(Name(index) + " is cut short");
                // A count of 0 takes neither branch: the glyph is finished with no points and an
                // extent that holds just the origin.
                const int contours = S16(glyph.begin);
                if (contours > 0 && !WalkOutline(glyph, contours, Name(index)))
                    return nullptr;
                if (contours < 0 && !WalkParts(glyph, depth, Name(index)))
                    return nullptr;
            }
            glyph.state = Glyph::State::Done;
            return &glyph;
        }

        // A simple glyph: contour ends, instructions, then flags, x and y coordinates packed by flag.
        bool WalkOutline(Glyph& glyph, int contours, const std::string& name)
        {
            const std::int64_t endPoints = glyph.begin + 10;
            std::int64_t at = endPoints + std::int64_t{contours} * 2;
            if (at + 2 > glyph.end)
                return Fail(name + " is cut short");
            // The instructions are skipped by their length. That may carry the position past the
            // glyph; the first flag read tests for it, and there is at least one flag.
            at += 2 + U16(at);
            // The last contour's end is the index of the last point, so an end of 11 means 12
            // points. Being a 16-bit value it allows at most 65536 points, which bounds the
            // vectors below.
            const int count = 1 + U16(endPoints + std::int64_t{contours} * 2 - 2);
            std::vector<std::uint8_t> flags(static_cast<std::size_t>(count));
            const auto cutShort = [&] { return Fail(name + " is cut short"); };

            std::uint8_t flag = 0, repeat = 0;
            for (auto& f : flags)
            {
                if (repeat == 0)
                {
                    if (at >= glyph.end)
                        return cutShort();
                    flag = U8(at++);
                    if (flag & 8)
                    {
                        if (at >= glyph.end)
                            return cutShort();
                        repeat = U8(at++);
                    }
                }
                else
                    --repeat;
                f = flag;
            }
            std::vector<std::int16_t> xs(flags.size()), ys(flags.size());
            // Coordinates are deltas, one byte with a sign flag, two bytes, or none (repeat).
            const auto readCoordinates =
                [&](std::vector<std::int16_t>& out, std::uint8_t shortBit, std::uint8_t sameBit)
            {
                std::int32_t value = 0;
                for (std::size_t i = 0; i < flags.size(); ++i)
                {
                    if (flags[i] & shortBit)
                    {
                        if (at + 1 > glyph.end)
                            return false;
                        const std::int16_t delta = U8(at++);
                        value += (flags[i] & sameBit) ? delta : -delta;
                    }
                    else if (!(flags[i] & sameBit))
                    {
                        if (at + 2 > glyph.end)
                            return false;
                        value += S16(at);
                        at += 2;
                    }
                    out[i] = static_cast<std::int16_t>(value);
                }
                return true;
            };
            // All x values are stored before the y values and both calls advance the same
            // position, so xs has to be read first.
            if (!readCoordinates(xs, 2, 16) || !readCoordinates(ys, 4, 32))
                return cutShort();

            // A contour that starts off the curve looks at its next point; the last point has none.
            int nextMove = 0, contour = 0;
            // Just the start of each contour matters here, and the points up to nextMove are
            // skipped. With contour ends 3 and 7, the starts are 0 and 4.
            for (int i = 0; i < count; ++i)
            {
                if (nextMove != i)
                    continue;
                if (!(flags[static_cast<std::size_t>(i)] & 1))
                {
                    if (i + 1 >= count)
                        return Fail(name + " ends with a contour that has no point on its curve");
                    if (flags[static_cast<std::size_t>(i) + 1] & 1)
                        ++i;
                }
                if (contour >= contours)
                    return Fail(name + " has more contours than it lists");
                nextMove = 1 + U16(endPoints + std::int64_t{contour} * 2);
                ++contour;
            }
            glyph.points = count;
            // Points off the curve count too: a curve stays within the hull of its control points,
            // so the extent bounds the drawn shape.
            for (std::size_t i = 0; i < flags.size(); ++i)
                glyph.extent.Add(xs[i], ys[i]);
            return true;
        }

        // A composite glyph: parts, each another glyph moved and scaled.
        bool WalkParts(Glyph& glyph, int depth, const std::string& name)
        {
            const auto cutShort = [&] { return Fail(name + " is cut short"); };
            std::int64_t at = glyph.begin + 10;
            int parts = 0;
            for (bool more = true; more;)
            {
                if (++parts > MaxParts)
                    return Fail(name + " has too many parts");
                if (at + 4 > glyph.end)
                    return cutShort();
                const std::uint16_t flags = U16(at), part = U16(at + 2);
                at += 4;
                if (!(flags & 2))
                    return Fail(name + " places a part by matching points, which is not supported");
                // Starts as the identity, and fields the flags leave out keep these values. x
                // becomes m[0] * x + m[2] * y + m[4], and y becomes m[1] * x + m[3] * y + m[5],
                // before the factors sx and sy.
                float m[6] = {1, 0, 0, 1, 0, 0};
                const int offsetBytes = (flags & 1) ? 4 : 2;
                if (at + offsetBytes > glyph.end)
                    return cutShort();
                if (flags & 1)
                {
                    m[4] = S16(at);
                    m[5] = S16(at + 2);
                }
                else
                {
                    m[4] = static_cast<std::int8_t>(U8(at));
                    m[5] = static_cast<std::int8_t>(U8(at + 1));
                }
                at += offsetBytes;
                // When several scale flags are set, the first in this order wins. The branches
                // below test in the same order, so the bytes checked are the bytes read.
                const int scaleBytes = (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
                if (at + scaleBytes > glyph.end)
                    return cutShort();
                // Scales are fixed point with 14 fraction bits: 16384 is 1 and 8192 is 0.5.
                if (flags & 8)
                    m[0] = m[3] = S16(at) / 16384.0f;
                else if (flags & 64)
                {
                    m[0] = S16(at) / 16384.0f;
                    m[3] = S16(at + 2) / 16384.0f;
                }
                else if (flags & 128)
                    for (int k = 0; k < 4; ++k)
                        m[k] = S16(at + 2 * k) / 16384.0f;
                at += scaleBytes;
                more = (flags & 32) != 0;

                const Glyph* placed = Walk(part, depth + 1);
                if (placed == nullptr)
                    return false;
                glyph.height = std::max(glyph.height, placed->height + 1);
                if (placed->points == 0)
                    continue; // nothing of it is drawn or moved
                // The factors are the lengths of the matrix's two pairs, and they multiply the
                // moved coordinate with its offset included. For a plain scale of 0.5, an offset
                // of 100 and an x of 200, px is 0.5 * (100 + 100) = 100.
                const double sx = static_cast<float>(std::sqrt(m[0] * m[0] + m[1] * m[1]));
                const double sy = static_cast<float>(std::sqrt(m[2] * m[2] + m[3] * m[3]));
                const Extent& e = placed->extent;
                // A linear map plus an offset takes its extremes over a box at the corners, so
                // testing these four covers all points inside the part's extent.
                for (double x : {e.minX, e.maxX})
                    for (double y : {e.minY, e.maxY})
                    {
                        const double px = sx * (m[0] * x + m[2] * y + m[4]);
                        const double py = sy * (m[1] * x + m[3] * y + m[5]);
                        if (std::abs(px) > CoordinateLimit || std::abs(py) > CoordinateLimit)
                            return Fail(name + " moves a part out of the coordinate range");
                        glyph.extent.Add(px, py);
                    }
                // Capped one above the limit: that is still too many for CheckBake, yet nested
                // composites cannot make the sum grow without bound.
                glyph.points = std::min(glyph.points + placed->points, MaxGlyphPoints + 1);
            }
            return true;
        }

        void CheckBake(const FontValidator::Bake& bake)
        {
            const float scale = bake.pixelHeight / static_cast<float>(fontHeight);
            const int room = bake.atlasSize - bake.padding;
            std::int64_t points = 0;
            for (int c = bake.firstChar; c < bake.firstChar + bake.charCount; ++c)
            {
                const std::optional<int> index = GlyphOf(c);
                if (!index)
                    return;
                const Glyph* glyph = Walk(*index, 0);
                if (glyph == nullptr)
                    return;
                const std::string name = Name(*index);

                // Its horizontal metrics: a long record, or the last long record's advance and a
                // side bearing from the list after the long records.
                const std::int64_t g = *index;
                // With 3 long records, glyph 5 takes its advance from byte 8 of the table and its
                // bearing from byte 16. With no long records the advance would lie before the
                // table, and Holds refuses it.
                const bool metrics =
                    g < longMetrics
                        ? hmtx.Holds(hmtx.offset + 4 * g, 4)
                        : hmtx.Holds(hmtx.offset + 4 * (std::int64_t{longMetrics} - 1), 2) &&
                              hmtx.Holds(hmtx.offset + 4 * std::int64_t{longMetrics} + 2 * (g - longMetrics), 2);
                if (!metrics)
                {
                    Fail(name + " has no place in the hmtx table");
                    return;
                }

                // Its pixel rectangle, from the box its header gives, as the packer computes it.
                int box[4] = {0, 0, 0, 0};
                if (glyph->begin != glyph->end)
                    for (int k = 0; k < 4; ++k)
                        box[k] = S16(glyph->begin + 2 + 2 * k);
                // Pixel y runs downwards, so the top of the box, with its sign turned, gives y0.
                // At 32 pixels for a font height of 2048, a box from -400 to 1500 gives y0 =
                // floor(-23.44) = -24 and y1 = ceil(6.25) = 7. Rounding outwards keeps partly
                // covered pixels.
                const int x0 = static_cast<int>(std::floor(static_cast<float>(box[0]) * scale));
                const int y0 = static_cast<int>(std::floor(static_cast<float>(-box[3]) * scale));
                const int x1 = static_cast<int>(std::ceil(static_cast<float>(box[2]) * scale));
                const int y1 = static_cast<int>(std::ceil(static_cast<float>(-box[1]) * scale));
                if (x1 < x0 || y1 < y0)
                {
                    Fail(name + " has a box of negative size");
                    return;
                }
                // room already has the padding taken off once, so it counts twice: with an atlas
                // of 512 and a padding of 1, a glyph may be up to 510 pixels wide or high.
                if (x1 - x0 + bake.padding > room || y1 - y0 + bake.padding > room)
                {
                    Fail(name + " is larger than the atlas");
                    return;
                }
                // The box is what the glyph's header claims, while the extent comes from the
                // points themselves, so an outline far larger than its box is caught here.
                if (glyph->extent.Reach() * scale > bake.atlasSize)
                {
                    Fail("the outline of " + name + " reaches further than the atlas is wide");
                    return;
                }
                // Counted per character, so a glyph shared by two characters adds its points
                // twice.
                points += glyph->points;
                if (glyph->points > MaxGlyphPoints || points > MaxBakePoints)
                {
                    Fail("its outlines have too many points");
                    return;
                }
            }
        }
    };
} // namespace

std::string FontValidator::Check(const std::vector<unsigned char>& font, const Bake& bake)
{
    // A fresh checker for each call carries no glyphs or message over from an earlier font, and
    // its reference to the bytes ends with this statement.
    return Checker(font).Run(bake);
}
