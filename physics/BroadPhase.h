#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

// A uniform grid over the boxes of the collision step's colliders (items 0..count-1). A query
// returns, in ascending order, every item whose box may fail Collision::ClearlyApart against the
// given box: boxes are widened by more than that test's slack, and items without a usable box
// (none, not finite, or spanning too many cells) are returned by every query. Cells are hashed
// into a fixed table, so far-apart cells may share a bucket and, rarely, an item of a far cell
// that hashes alike is returned too (its box clearly apart).
class BroadPhase
{
public:
    // Forgets every item; `cellSize` should be near the typical box's width.
    void Reset(std::uint32_t count, float cellSize);
    // Places item i by its box (or among the always-returned items when it has none); a box that
    // stays within the same cells costs no bucket work.
    void Place(std::uint32_t item, bool bounded, const glm::vec2& centre, const glm::vec2& reach);
    // The items from `from` on, `item` excluded, that may touch the item's box as last placed,
    // ascending, into `out`: every item listed in the cells of that box. False (and `out`
    // untouched) when that box cannot narrow the search: every item is a candidate.
    bool Query(std::uint32_t item, std::uint32_t from, std::vector<std::uint32_t>& out);
    // Whether the last query was the item's and its box, as now placed, lies within the cells
    // that query searched: while the others stay put, its answer still holds every item that may
    // touch the box.
    bool WithinLastQuery(std::uint32_t item) const;

    // The median of the widths (reordered), a cell size for Reset; 1 when it is not positive and finite.
    static float TypicalWidth(std::vector<float>& widths);

private:
    struct Span
    {
        std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool gridded = false; // in the buckets; otherwise returned by every query
        bool placed = false;
    };

    // An item listed in a cell, with that cell's hash and whether it is the first column or row of
    // the item's span, which the query's once-only rule reads. Cells that hash alike share a
    // bucket; two cells less than 1,100 apart on both axes never hash alike, so within one item's
    // span or one query's the hash tells cells apart, and a far cell taken for a near one only
    // adds an item whose box is clearly apart (once: see Query).
    struct Slot
    {
        static constexpr std::uint32_t FirstColumn = 1u << 31;
        static constexpr std::uint32_t FirstRow = 1u << 30;
        static constexpr std::uint32_t ItemBits = FirstRow - 1; // items stay below 2^30
        std::uint32_t tagged;
        std::uint32_t cell;
    };
    // A cell's items, unordered: the first few in place, so a query reads one cache line per cell,
    // the rest in a spill list.
    struct alignas(64) Bucket
    {
        static constexpr std::uint32_t InPlace = 6;
        std::uint32_t count = 0;
        std::uint32_t spill = 0; // 1 + index into spills; 0 for none yet
        std::uint32_t stamp = 0; // the Reset it belongs to: older buckets are empty
        Slot slots[InPlace];
    };
    static_assert(sizeof(Bucket) == 64);

    bool SpanOf(bool bounded, const glm::vec2& centre, const glm::vec2& reach, Span& span) const;
    static std::uint32_t CellHash(std::int32_t x, std::int32_t y);
    std::uint32_t BucketIndex(std::uint32_t cell) const;
    // The cell's bucket for a change, emptied first when it is left from an earlier Reset.
    Bucket& BucketOf(std::uint32_t cell);
    static bool Holds(const Span& span, std::int32_t x, std::int32_t y);
    // The first-column and first-row flags of the span's cell.
    static std::uint32_t FirstOf(const Span& span, std::int32_t x, std::int32_t y);
    void Insert(std::uint32_t item, const Span& span);
    void Erase(std::uint32_t item, const Span& span);
    // From one gridded span to another: only the cells left or entered change hands, and the
    // cells kept change their flags where the first column or row moved.
    void Move(std::uint32_t item, const Span& old, const Span& now);
    void Add(Bucket& bucket, const Slot& slot);
    void Take(Bucket& bucket, std::uint32_t item, std::uint32_t cell);
    void Retag(Bucket& bucket, std::uint32_t item, std::uint32_t cell, std::uint32_t tagged);

    float inverseCell = 1.0f;
    std::vector<Span> spans;
    std::vector<Bucket> buckets;
    std::uint32_t stamp = 1;
    std::vector<std::vector<Slot>> spills; // the first spillsUsed are in use
    std::uint32_t spillsUsed = 0;
    std::vector<std::uint32_t> always; // unordered
    std::uint32_t searchedItem = ~0u;   // the last query's item and cells
    Span searched;
    std::vector<std::uint32_t> found; // a query's room to write every slot it looks at; only grows
};
