/*
 * Answers whether a probe shape touches any obstacle in a private copy of a scene's colliders. The
 * two factories feed colliders through Add, which sorts them into those with a bounding box and
 * those without, and BuildBuckets then lays the boxed ones over a coarse grid. Overlaps tests the
 * boxless obstacles first, then those in the buckets under the probe, and stops at the first hit.
 * A query number stamped on the entries keeps an obstacle that spans several buckets from being
 * tested twice. Adding an obstacle makes the grid stale, and the next Overlaps rebuilds it.
 */
#include "ai/NavObstacles.h"

#include <algorithm>
#include <cmath>

#include "assets/ScenePreset.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"

namespace AI
{
    namespace
    {
        // Buckets per side at most; a larger area gets larger buckets.
        constexpr std::int32_t MaxBucketsPerSide = 256;

        // The bucket index along one axis, clamped to the grid, so that obstacles and probes past
        // an edge land in the same edge bucket. With origin 0, size 50 and 4 buckets, 120 gives 2,
        // -10 gives 0 and 500 gives 3.
        std::int32_t Cell(float value, float origin, float size, std::int32_t count)
        {
            const float cell = std::floor((value - origin) / size);
            // Written as a negation so that NaN, which fails the comparison, also ends up in
            // bucket 0 and never reaches the cast.
            if (!(cell >= 0.0f))
                return 0;
            // Compared as floats before the cast, because converting a float too large for 32 bits
            // would be undefined.
            return cell >= static_cast<float>(count - 1) ? count - 1 : static_cast<std::int32_t>(cell);
        }
    } // namespace

    NavObstacles NavObstacles::FromWorld(EntityManager& world)
    {
        NavObstacles obstacles;
        ECS::View<ECS::Transform, ECS::Collider> view(world);
        for (const EntityID entity : view)
            obstacles.Add(*view.Get<ECS::Collider>(entity), Collision::PoseOf(*view.Get<ECS::Transform>(entity)));
        obstacles.BuildBuckets();
        return obstacles;
    }

    NavObstacles NavObstacles::FromPreset(const ECS::ScenePreset& scene)
    {
        NavObstacles obstacles;
        for (const ECS::Archetype& archetype : scene.entities)
        {
            // The components the entity has in the game: its own, else its base archetype's (a
            // dropped archetype holds only its own Transform).
            const auto* collider = archetype.GetComponent<ECS::Collider>();
            const auto* transform = archetype.GetComponent<ECS::Transform>();
            if (collider != nullptr && transform != nullptr)
                obstacles.Add(*collider, Collision::PoseOf(*transform));
        }
        obstacles.BuildBuckets();
        return obstacles;
    }

    void NavObstacles::Add(const ECS::Collider& collider, const Collision::Pose& pose)
    {
        if (collider.colliderLayer == ECS::NoCheck)
            return; // NoCheck colliders block neither cells nor jumps
        Entry entry{collider, pose, {}, {}, false};
        const auto index = static_cast<std::uint32_t>(entries.size());
        // An obstacle for which Bounds reports no box cannot be placed on the grid, so it goes to
        // the list that queries go through in full.
        entry.bounded = Collision::Bounds(entry.collider, pose, entry.centre, entry.reach);
        if (entry.bounded)
            bounded.push_back(index);
        else
            unbounded.push_back(index);
        entries.push_back(std::move(entry));
        // The offsets and stamps were sized for the earlier entries; the next Overlaps rebuilds
        // them before it reads any.
        bucketsBuilt = false;
    }

    ECS::Collider NavObstacles::SquareProbe()
    {
        ECS::Collider probe;
        probe.colliderShape = ECS::Square;
        probe.colliderLayer = ECS::NoCheck;
        probe.layersToCheck.layersToCheck = ECS::Ground | ECS::Wall;
        probe.length = 1.0f;
        probe.height = 1.0f;
        return probe;
    }

    ECS::Collider NavObstacles::CircleProbe()
    {
        ECS::Collider probe = SquareProbe();
        probe.colliderShape = ECS::Circle;
        return probe;
    }

    // Builds the grid with a counting sort: count the items per bucket, sum the counts into
    // offsets, then fill one shared array. Stamps restart at 0, which means untested, since
    // Overlaps raises the query number before its first test.
    void NavObstacles::BuildBuckets()
    {
        bucketsBuilt = true;
        visitStamp.assign(entries.size(), 0);
        query = 0;
        bucketStart.clear();
        bucketItems.clear();
        columns = rows = 0;
        // The column count stays 0 here, which Overlaps takes as the sign to test all entries in
        // turn.
        if (bounded.empty())
            return;

        glm::vec2 low(INFINITY), high(-INFINITY);
        float extent = 0.0f;
        for (const std::uint32_t index : bounded)
        {
            const Entry& entry = entries[index];
            low = glm::min(low, entry.centre - entry.reach);
            high = glm::max(high, entry.centre + entry.reach);
            // Half the width plus half the height is the mean of the two sides: a 40 by 20 box has
            // reach (20, 10) and adds 30.
            extent += entry.reach.x + entry.reach.y;
        }
        // About the size of a typical obstacle, so each lands in few buckets.
        cellSize = std::max(extent / static_cast<float>(bounded.size()), 1.0f);
        const glm::vec2 span = high - low;
        // Larger buckets keep the side count within the limit: a span of 51200 needs buckets of at
        // least 200.
        cellSize = std::max({cellSize, span.x / MaxBucketsPerSide, span.y / MaxBucketsPerSide});
        origin = low;
        // The extra bucket holds the far edge, which falls exactly on a boundary when the span is
        // a multiple of the size. At the limit, 256 + 1 is clamped to 256 and Cell puts that edge
        // in the last bucket.
        columns = std::clamp(static_cast<std::int32_t>(span.x / cellSize) + 1, 1, MaxBucketsPerSide);
        rows = std::clamp(static_cast<std::int32_t>(span.y / cellSize) + 1, 1, MaxBucketsPerSide);

        // Counting pass, then filling pass (a compact list per bucket).
        const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
        // Counts are stored one slot late so that the running sum yields start offsets: buckets
        // with 2, 0 and 1 items give 0, 2, 0, 1 and then 0, 2, 2, 3.
        std::vector<std::uint32_t> counts(cells + 1, 0);
        auto forEachCell = [&](const Entry& entry, auto&& visit)
        {
            const std::int32_t x0 = Cell(entry.centre.x - entry.reach.x, origin.x, cellSize, columns);
            const std::int32_t x1 = Cell(entry.centre.x + entry.reach.x, origin.x, cellSize, columns);
            const std::int32_t y0 = Cell(entry.centre.y - entry.reach.y, origin.y, cellSize, rows);
            const std::int32_t y1 = Cell(entry.centre.y + entry.reach.y, origin.y, cellSize, rows);
            for (std::int32_t y = y0; y <= y1; ++y)
                for (std::int32_t x = x0; x <= x1; ++x)
                    visit(static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) +
                          static_cast<std::size_t>(x));
        };
        for (const std::uint32_t index : bounded)
            forEachCell(entries[index], [&](std::size_t cell) { ++counts[cell + 1]; });
        for (std::size_t i = 1; i <= cells; ++i)
            counts[i] += counts[i - 1];
        // Copied before the fill, which advances the offsets in counts as write positions.
        bucketStart = counts;
        bucketItems.resize(counts[cells]);
        for (const std::uint32_t index : bounded)
            forEachCell(entries[index], [&](std::size_t cell) { bucketItems[counts[cell]++] = index; });
    }

    // The centre and reach are read only when probeBounded is true; the full scan in Overlaps
    // passes false, which also turns off the stamps.
    bool NavObstacles::Test(std::uint32_t index, ECS::Collider& probe, const Collision::Pose& probePose,
                            bool probeBounded, const glm::vec2& centre, const glm::vec2& reach)
    {
        Entry& entry = entries[index];
        if (probeBounded && index < visitStamp.size())
        {
            if (visitStamp[index] == query)
                return false; // already tested by this query through another bucket
            visitStamp[index] = query;
        }
        // A cheap box comparison that spares most distant pairs the narrow phase.
        if (probeBounded && entry.bounded && Collision::ClearlyApart(centre, reach, entry.centre, entry.reach))
            return false;
        const glm::vec2 push = Collision::TestShapes(probe, probePose, entry.collider, entry.pose);
        return push.x != 0.0f || push.y != 0.0f;
    }

    bool NavObstacles::Overlaps(ECS::Collider& probe, const Collision::Pose& probePose)
    {
        if (!bucketsBuilt)
            BuildBuckets();
        glm::vec2 centre, reach;
        const bool probeBounded = Collision::Bounds(probe, probePose, centre, reach);
        // Without a box for the probe, or without a grid, there are no buckets to choose from.
        if (!probeBounded || columns == 0)
        {
            for (std::uint32_t index = 0; index < entries.size(); ++index)
                if (Test(index, probe, probePose, false, centre, reach))
                    return true;
            return false;
        }

        // After 2^32 queries the counter wraps to 0, and old stamps could then match new query
        // numbers and hide obstacles, so they are cleared and counting restarts at 1.
        if (++query == 0)
        {
            std::fill(visitStamp.begin(), visitStamp.end(), 0);
            query = 1;
        }
        for (const std::uint32_t index : unbounded)
            if (Test(index, probe, probePose, true, centre, reach))
                return true;

        // A margin above the rounding that ClearlyApart allows for.
        const float margin = 1e-4f * (std::fabs(centre.x) + std::fabs(centre.y) + reach.x + reach.y) + 1e-3f;
        // For a probe at (1000, 1000) with reach (10, 10) the margin is 0.0001 * 2020 + 0.001 =
        // 0.203 on each side.
        const glm::vec2 low = centre - reach - margin, high = centre + reach + margin;
        // The grid covers the boxes of all bounded obstacles, so a probe beyond it can miss them
        // all. Without this exit, Cell would clamp it to an edge bucket and test obstacles far
        // away.
        if (high.x < origin.x || high.y < origin.y || low.x > origin.x + cellSize * static_cast<float>(columns) ||
            low.y > origin.y + cellSize * static_cast<float>(rows))
            return false;
        const std::int32_t x0 = Cell(low.x, origin.x, cellSize, columns),
                           x1 = Cell(high.x, origin.x, cellSize, columns);
        const std::int32_t y0 = Cell(low.y, origin.y, cellSize, rows), y1 = Cell(high.y, origin.y, cellSize, rows);
        for (std::int32_t y = y0; y <= y1; ++y)
            for (std::int32_t x = x0; x <= x1; ++x)
            {
                // Must stay the same row-by-row numbering that BuildBuckets fills with.
                const std::size_t cell =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x);
                for (std::uint32_t i = bucketStart[cell]; i < bucketStart[cell + 1]; ++i)
                    if (Test(bucketItems[i], probe, probePose, true, centre, reach))
                        return true;
            }
        return false;
    }
} // namespace AI
