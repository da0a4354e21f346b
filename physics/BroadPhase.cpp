#include "physics/BroadPhase.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
    // A box spanning more cells than this is returned by every query instead of filling buckets.
    constexpr std::int64_t MaxCellsPerBox = 256;
    // Cell coordinates beyond this are not formed (the float-to-int conversion would overflow).
    constexpr float MaxCellCoordinate = 1.0e8f;

    // floor for values within the coordinate limit, without a library call.
    std::int32_t Floor(float value)
    {
        const auto truncated = static_cast<std::int32_t>(value);
        return truncated - (value < static_cast<float>(truncated) ? 1 : 0);
    }
}

float BroadPhase::TypicalWidth(std::vector<float>& widths)
{
    if (widths.empty())
        return 1.0f;
    auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    const float width = *middle;
    return std::isfinite(width) && width > 0.0f ? width : 1.0f;
}

void BroadPhase::Reset(std::uint32_t count, float cellSize)
{
    inverseCell = 1.0f / cellSize;
    searchedItem = ~0u;
    spans.assign(count, Span{});
    always.clear();
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(256, 4 * static_cast<std::size_t>(count)));
    // Buckets are emptied as they are next used, not all at once.
    if (buckets.size() != wanted || ++stamp == 0)
    {
        buckets.assign(wanted, Bucket{});
        stamp = 1;
    }
    for (std::uint32_t i = 0; i < spillsUsed; ++i)
        spills[i].clear();
    spillsUsed = 0;
}

bool BroadPhase::SpanOf(bool bounded, const glm::vec2& centre, const glm::vec2& reach, Span& span) const
{
    if (!bounded)
        return false;
    // Wider than ClearlyApart's slack (2e-5 of the reaches for a pair) and the rounding of its
    // differences (a few ulps of the centres), so a pair it would test always shares a cell.
    const float margin = 1e-4f * (reach.x + reach.y + std::fabs(centre.x) + std::fabs(centre.y)) + 1e-4f;
    const float x0 = (centre.x - reach.x - margin) * inverseCell;
    const float x1 = (centre.x + reach.x + margin) * inverseCell;
    const float y0 = (centre.y - reach.y - margin) * inverseCell;
    const float y1 = (centre.y + reach.y + margin) * inverseCell;
    // Written so that NaN fails too.
    if (!(std::fabs(x0) < MaxCellCoordinate && std::fabs(x1) < MaxCellCoordinate &&
          std::fabs(y0) < MaxCellCoordinate && std::fabs(y1) < MaxCellCoordinate))
        return false;
    span.x0 = Floor(x0);
    span.x1 = Floor(x1);
    span.y0 = Floor(y0);
    span.y1 = Floor(y1);
    const std::int64_t cells =
        (static_cast<std::int64_t>(span.x1) - span.x0 + 1) * (static_cast<std::int64_t>(span.y1) - span.y0 + 1);
    return cells <= MaxCellsPerBox;
}

std::uint32_t BroadPhase::CellHash(std::int32_t x, std::int32_t y)
{
    // Neighbours along x land in neighbouring buckets, so a query's row of cells stays close in memory.
    return static_cast<std::uint32_t>(y) * 19349663u + static_cast<std::uint32_t>(x);
}

std::uint32_t BroadPhase::BucketIndex(std::uint32_t cell) const
{
    return cell & static_cast<std::uint32_t>(buckets.size() - 1);
}

BroadPhase::Bucket& BroadPhase::BucketOf(std::uint32_t cell)
{
    Bucket& bucket = buckets[BucketIndex(cell)];
    if (bucket.stamp != stamp)
    {
        bucket.count = 0;
        bucket.spill = 0;
        bucket.stamp = stamp;
    }
    return bucket;
}

void BroadPhase::Add(Bucket& bucket, const Slot& slot)
{
    if (bucket.count < Bucket::InPlace)
    {
        bucket.slots[bucket.count++] = slot;
        return;
    }
    if (bucket.spill == 0)
    {
        if (spillsUsed == spills.size())
            spills.emplace_back();
        bucket.spill = ++spillsUsed;
    }
    spills[bucket.spill - 1].push_back(slot);
    ++bucket.count;
}

void BroadPhase::Take(Bucket& bucket, std::uint32_t item, std::uint32_t cell)
{
    // The last slot fills the taken one's place.
    const auto at = [this, &bucket](std::uint32_t i) -> Slot& {
        return i < Bucket::InPlace ? bucket.slots[i] : spills[bucket.spill - 1][i - Bucket::InPlace];
    };
    for (std::uint32_t i = 0; i < bucket.count; ++i)
    {
        const Slot& slot = at(i);
        if ((slot.tagged & Slot::ItemBits) != item || slot.cell != cell)
            continue;
        const std::uint32_t last = bucket.count - 1;
        at(i) = at(last);
        if (last >= Bucket::InPlace)
            spills[bucket.spill - 1].pop_back();
        bucket.count = last;
        return;
    }
}

void BroadPhase::Retag(Bucket& bucket, std::uint32_t item, std::uint32_t cell, std::uint32_t tagged)
{
    for (std::uint32_t i = 0; i < bucket.count; ++i)
    {
        Slot& slot = i < Bucket::InPlace ? bucket.slots[i] : spills[bucket.spill - 1][i - Bucket::InPlace];
        if ((slot.tagged & Slot::ItemBits) == item && slot.cell == cell)
        {
            slot.tagged = tagged;
            return;
        }
    }
}

bool BroadPhase::Holds(const Span& span, std::int32_t x, std::int32_t y)
{
    return x >= span.x0 && x <= span.x1 && y >= span.y0 && y <= span.y1;
}

std::uint32_t BroadPhase::FirstOf(const Span& span, std::int32_t x, std::int32_t y)
{
    return (x == span.x0 ? Slot::FirstColumn : 0u) | (y == span.y0 ? Slot::FirstRow : 0u);
}

void BroadPhase::Insert(std::uint32_t item, const Span& span)
{
    if (!span.gridded)
    {
        always.push_back(item);
        return;
    }
    for (std::int32_t y = span.y0; y <= span.y1; ++y)
        for (std::int32_t x = span.x0; x <= span.x1; ++x)
        {
            const std::uint32_t cell = CellHash(x, y);
            Add(BucketOf(cell), Slot{item | FirstOf(span, x, y), cell});
        }
}

void BroadPhase::Move(std::uint32_t item, const Span& old, const Span& now)
{
    for (std::int32_t y = old.y0; y <= old.y1; ++y)
        for (std::int32_t x = old.x0; x <= old.x1; ++x)
        {
            const std::uint32_t cell = CellHash(x, y);
            if (!Holds(now, x, y))
                Take(BucketOf(cell), item, cell);
            else if (FirstOf(old, x, y) != FirstOf(now, x, y))
                Retag(BucketOf(cell), item, cell, item | FirstOf(now, x, y));
        }
    for (std::int32_t y = now.y0; y <= now.y1; ++y)
        for (std::int32_t x = now.x0; x <= now.x1; ++x)
            if (!Holds(old, x, y))
            {
                const std::uint32_t cell = CellHash(x, y);
                Add(BucketOf(cell), Slot{item | FirstOf(now, x, y), cell});
            }
}

void BroadPhase::Erase(std::uint32_t item, const Span& span)
{
    if (!span.gridded)
    {
        const auto found = std::find(always.begin(), always.end(), item);
        if (found != always.end())
        {
            *found = always.back();
            always.pop_back();
        }
        return;
    }
    for (std::int32_t y = span.y0; y <= span.y1; ++y)
        for (std::int32_t x = span.x0; x <= span.x1; ++x)
        {
            const std::uint32_t cell = CellHash(x, y);
            Take(BucketOf(cell), item, cell);
        }
}

void BroadPhase::Place(std::uint32_t item, bool bounded, const glm::vec2& centre, const glm::vec2& reach)
{
    Span span;
    span.gridded = SpanOf(bounded, centre, reach, span);
    span.placed = true;
    Span& old = spans[item];
    if (old.placed && old.gridded == span.gridded &&
        (!span.gridded || (old.x0 == span.x0 && old.x1 == span.x1 && old.y0 == span.y0 && old.y1 == span.y1)))
        return;
    if (old.placed && old.gridded && span.gridded)
    {
        Move(item, old, span);
    }
    else
    {
        if (old.placed)
            Erase(item, old);
        Insert(item, span);
    }
    old = span;
}

bool BroadPhase::WithinLastQuery(std::uint32_t item) const
{
    const Span& box = spans[item];
    return item == searchedItem && box.gridded && box.x0 >= searched.x0 && box.x1 <= searched.x1 &&
           box.y0 >= searched.y0 && box.y1 <= searched.y1;
}

bool BroadPhase::Query(std::uint32_t self, std::uint32_t from, std::vector<std::uint32_t>& out)
{
    const Span& box = spans[self];
    searchedItem = ~0u;
    if (!box.gridded)
        return false;
    searchedItem = self;
    searched = box;
    // Every slot looked at is written, and kept by advancing past it: the test rarely follows a
    // pattern the processor could guess.
    std::size_t kept = 0;
    for (std::int32_t y = box.y0; y <= box.y1; ++y)
        for (std::int32_t x = box.x0; x <= box.x1; ++x)
        {
            const std::uint32_t cell = CellHash(x, y);
            const Bucket& bucket = buckets[BucketIndex(cell)];
            if (bucket.stamp != stamp || bucket.count == 0)
                continue;
            if (found.size() < kept + bucket.count)
                found.resize(2 * (kept + bucket.count));
            std::uint32_t* const written = found.data();
            // Taken only in the first cell the two spans share (a column and row where either
            // span starts, both holding the cell): once. An item of far cells that hash like these
            // is taken once too: the hash is linear, so its span stands for one span near this one.
            const std::uint32_t column = x == box.x0 ? Slot::FirstColumn : 0u;
            const std::uint32_t row = y == box.y0 ? Slot::FirstRow : 0u;
            const auto consider = [&](const Slot& slot) {
                const std::uint32_t item = slot.tagged & Slot::ItemBits;
                const bool keep = (slot.cell == cell) & (item >= from) & (item != self) &
                                  (((slot.tagged | column) & Slot::FirstColumn) != 0) &
                                  (((slot.tagged | row) & Slot::FirstRow) != 0);
                written[kept] = item;
                kept += keep;
            };
            const std::uint32_t inPlace = std::min(bucket.count, Bucket::InPlace);
            for (std::uint32_t i = 0; i < inPlace; ++i)
                consider(bucket.slots[i]);
            if (bucket.count > Bucket::InPlace)
                for (const Slot& slot : spills[bucket.spill - 1])
                    consider(slot);
        }
    out.assign(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept));
    for (std::uint32_t item : always)
        if (item >= from && item != self)
            out.push_back(item);
    std::sort(out.begin(), out.end());
    return true;
}
