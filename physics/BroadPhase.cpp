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
    spans.assign(count, Span{});
    always.clear();
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(256, 4 * static_cast<std::size_t>(count)));
    if (buckets.size() != wanted)
        buckets.resize(wanted);
    for (auto& bucket : buckets)
        bucket.clear();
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

std::uint32_t BroadPhase::Bucket(std::int32_t x, std::int32_t y) const
{
    const std::uint32_t hash = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    return hash & static_cast<std::uint32_t>(buckets.size() - 1);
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
            buckets[Bucket(x, y)].push_back(item);
}

void BroadPhase::Erase(std::uint32_t item, const Span& span)
{
    const auto take = [item](std::vector<std::uint32_t>& list) {
        const auto found = std::find(list.begin(), list.end(), item);
        if (found != list.end())
        {
            *found = list.back();
            list.pop_back();
        }
    };
    if (!span.gridded)
    {
        take(always);
        return;
    }
    for (std::int32_t y = span.y0; y <= span.y1; ++y)
        for (std::int32_t x = span.x0; x <= span.x1; ++x)
            take(buckets[Bucket(x, y)]);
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
    if (old.placed)
        Erase(item, old);
    Insert(item, span);
    span.moves = old.moves + 1;
    old = span;
}

bool BroadPhase::Query(std::uint32_t self, std::uint32_t from, std::vector<std::uint32_t>& out) const
{
    const Span& box = spans[self];
    if (!box.gridded)
        return false;
    out.clear();
    for (std::int32_t y = box.y0; y <= box.y1; ++y)
        for (std::int32_t x = box.x0; x <= box.x1; ++x)
            for (std::uint32_t item : buckets[Bucket(x, y)])
            {
                if (item < from || item == self)
                    continue;
                // Taken only in the first cell the two spans share: once, and never for another
                // cell that hashed into the same bucket.
                const Span& span = spans[item];
                if (x != std::max(span.x0, box.x0) || y != std::max(span.y0, box.y0) || span.x1 < box.x0 ||
                    span.x0 > box.x1 || span.y1 < box.y0 || span.y0 > box.y1)
                    continue;
                out.push_back(item);
            }
    for (std::uint32_t item : always)
        if (item >= from && item != self)
            out.push_back(item);
    std::sort(out.begin(), out.end());
    // Two cells of one span may hash into the same bucket.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}
