/*
 * Turns a rectangle of the level into navigation nodes and the moves between them. A bake checks
 * the sizes, classifies the cells row by row against the scene's colliders, joins the rows into
 * one list and then links the nodes to others near them. Linking needs the complete list, so the
 * second pass starts only after the first has finished. Both passes can spread their rows over
 * worker jobs that write to separate places while the calling thread waits. A bake that gives up
 * empties the mesh and returns the reason; a successful one returns an empty string.
 */
#include "ai/NavMeshBake.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>

#include "assets/ScenePreset.h"
#include "engine/JobManager.h"
#include "engine/LogSystem.h"
#include "engine/ecs/Transform.h"

namespace ECS
{
    namespace
    {
        // Larger grids are refused: a node list that size is a mistake, not a level.
        constexpr std::uint64_t MaxCells = std::uint64_t(1) << 22;
        // Largest jump or drop, in world units.
        constexpr std::int32_t MaxJump = 400;
        // Both link passes test arcs with a circle of this radius.
        constexpr float ArcProbeRadius = 10.0f;

        // Row runs along y and column along x: with cells of 50 and an origin of (0, 0), row 2,
        // column 3 has its centre at (175, 125).
        glm::vec2 CellCentre(float gridSize, const glm::vec2& origin, std::int64_t row, std::int64_t column)
        {
            return {static_cast<float>(column) * gridSize + origin.x + gridSize / 2.0f,
                    static_cast<float>(row) * gridSize + origin.y + gridSize / 2.0f};
        }

        bool IsGround(NavNode::Type type)
        {
            return type != NavNode::Closed && type != NavNode::Air;
        }

        // Single does not count as an edge: a node of that type is no jump target and starts no
        // drops, though jumps can leave it and drops can land on it.
        bool IsEdge(NavNode::Type type)
        {
            return type == NavNode::LeftEdge || type == NavNode::RightEdge;
        }

        // Counts finished row jobs; the bake waits on it (the job system has no wait of its own).
        struct RowsDone
        {
            std::mutex mutex;
            std::condition_variable changed;
            std::size_t done = 0;

            void Finish()
            {
                // The notification is sent with the lock held because this object lives on the
                // waiter's stack: the waiter cannot return and destroy it until the last job has
                // let go of the mutex.
                std::lock_guard lock(mutex);
                ++done;
                changed.notify_all();
            }
            void WaitFor(std::size_t count)
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done >= count; });
            }
        };

        // Node index per cell, for finding the few nodes near another.
        struct CellIndex
        {
            std::int64_t rows = 0, columns = 0;
            std::vector<std::int32_t> cells;

            // Cells without a node keep -1. Nodes are recorded by their position in the list, so
            // the index holds only while no node is added, removed or moved.
            CellIndex(const std::vector<NavNode>& nodes, std::int64_t rows, std::int64_t columns)
                : rows(rows), columns(columns), cells(static_cast<std::size_t>(rows * columns), -1)
            {
                for (std::size_t i = 0; i < nodes.size(); ++i)
                    cells[Slot(nodes[i].Coordinates.x, nodes[i].Coordinates.y)] = static_cast<std::int32_t>(i);
            }
            std::size_t Slot(std::int64_t row, std::int64_t column) const
            {
                return static_cast<std::size_t>(row * columns + column);
            }
            // The nodes within `reach` rows and columns of a cell, in list order.
            void Near(const glm::ivec2& cell, std::int64_t reach, std::vector<std::int32_t>& out) const
            {
                out.clear();
                // The window is clipped to the grid, so cells at a border have fewer neighbours.
                // The cell asked about is included, and callers have to skip it themselves.
                const std::int64_t r0 = std::max<std::int64_t>(0, cell.x - reach);
                const std::int64_t r1 = std::min<std::int64_t>(rows - 1, cell.x + reach);
                const std::int64_t c0 = std::max<std::int64_t>(0, cell.y - reach);
                const std::int64_t c1 = std::min<std::int64_t>(columns - 1, cell.y + reach);
                for (std::int64_t r = r0; r <= r1; ++r)
                    for (std::int64_t c = c0; c <= c1; ++c)
                        if (const std::int32_t node = cells[Slot(r, c)]; node >= 0)
                            out.push_back(node);
                std::sort(out.begin(), out.end());
            }
        };

        // Truncation allows whole-number limits: a side neighbour scores 10, a diagonal one 14
        // (from 14.14) and a cell two columns away 20.
        std::int32_t CellDistanceScore(const NavNode& a, const NavNode& b)
        {
            const glm::vec2 d = glm::vec2(a.Coordinates) - glm::vec2(b.Coordinates);
            return static_cast<std::int32_t>(std::sqrt(d.x * d.x + d.y * d.y) * 10.0f);
        }

        std::int32_t WorldDistance(const NavNode& a, const NavNode& b)
        {
            const glm::vec2 d = a.WorldCoordinates - b.WorldCoordinates;
            return static_cast<std::int32_t>(std::sqrt(d.x * d.x + d.y * d.y));
        }

        // The links of node n: every Walk link, then Jump, Drop and Fly, each pass in list order.
        void LinkNode(std::vector<NavNode>& nodes, std::size_t n, const CellIndex& index, std::int64_t jumpReach,
                      AI::NavObstacles& obstacles, std::vector<std::int32_t>& near)
        {
            // Other jobs read the type, coordinates and run of this node at the same time, so
            // nothing but its Links may change here, and no other node's Links may be read.
            NavNode& node = nodes[n];
            const auto other = [&](std::int32_t m) { return static_cast<std::size_t>(m) != n; };
            if (IsGround(node.NodeType))
            {
                index.Near(node.Coordinates, 1, near);
                for (const std::int32_t m : near)
                {
                    const NavNode& target = nodes[static_cast<std::size_t>(m)];
                    const std::int32_t score = CellDistanceScore(node, target);
                    // The same row and a score of at most 10 leave just the cells directly left
                    // and right. The neighbour adds the link back when its own turn comes.
                    if (other(m) && target.NodeType != NavNode::Air && score <= 10 &&
                        target.Coordinates.x == node.Coordinates.x)
                        node.Links.push_back({score, NavNode::Link::Walk, target.Coordinates});
                }
                index.Near(node.Coordinates, jumpReach, near);
                for (const std::int32_t m : near)
                {
                    const NavNode& target = nodes[static_cast<std::size_t>(m)];
                    if (!other(m) || !IsEdge(target.NodeType))
                        continue;
                    const std::int32_t distance = WorldDistance(node, target);
                    // RunIndex starts again at zero in each row, so equal numbers on different
                    // rows do not mean one run; a higher target in another column is therefore
                    // accepted whatever its index. On the node's own row, a target with the same
                    // index can be reached on foot and gets no jump.
                    const bool higherElsewhere =
                        target.Coordinates.x > node.Coordinates.x && target.Coordinates.y != node.Coordinates.y;
                    if (distance <= MaxJump && (higherElsewhere || target.RunIndex != node.RunIndex) &&
                        IsJumpArcClear(node.WorldCoordinates, target.WorldCoordinates, ArcProbeRadius, obstacles))
                        node.Links.push_back({distance, NavNode::Link::Jump, target.Coordinates});
                }
            }
            if (IsEdge(node.NodeType))
            {
                index.Near(node.Coordinates, jumpReach, near);
                for (const std::int32_t m : near)
                {
                    const NavNode& target = nodes[static_cast<std::size_t>(m)];
                    if (!other(m) || target.NodeType == NavNode::Air)
                        continue;
                    const std::int32_t distance = WorldDistance(node, target);
                    const bool lowerElsewhere =
                        target.Coordinates.x < node.Coordinates.x && target.Coordinates.y != node.Coordinates.y;
                    // Tested from the lower node up, along the arc a jump back would take.
                    if (distance <= MaxJump && lowerElsewhere &&
                        IsJumpArcClear(target.WorldCoordinates, node.WorldCoordinates, ArcProbeRadius, obstacles))
                        node.Links.push_back({distance, NavNode::Link::Drop, target.Coordinates});
                }
            }
            // Air nodes link to air alone, and the limit of 14 lets the diagonals in, so a node
            // has at most eight Fly links. No link joins air and ground in either direction.
            if (node.NodeType == NavNode::Air)
            {
                index.Near(node.Coordinates, 1, near);
                for (const std::int32_t m : near)
                {
                    const NavNode& target = nodes[static_cast<std::size_t>(m)];
                    const std::int32_t score = CellDistanceScore(node, target);
                    if (other(m) && target.NodeType == NavNode::Air && score <= 14)
                        node.Links.push_back({score, NavNode::Link::Fly, target.Coordinates});
                }
            }
        }

        // Runs work(row) for every row, one job each (or all here), and returns when all are done.
        template <typename Work> void RunRows(std::uint64_t rows, AI::BakeThreads threads, const Work& work)
        {
            // The jobs hold references to done and work, so this function must not return before
            // the last one has finished; the wait at the end ensures that.
            RowsDone done;
            std::size_t posted = 0;
            for (std::uint64_t row = 0; row < rows; ++row)
            {
                auto task = [&done, &work, row]
                {
                    // Counting in a destructor covers a work call that throws as well; a row left
                    // uncounted would block the wait for ever.
                    struct Count
                    {
                        RowsDone& done;
                        ~Count() { done.Finish(); }
                    } count{done};
                    work(row);
                };
                ++posted;
                if (threads == AI::BakeThreads::Jobs)
                {
                    try
                    {
                        JobManager::Get().Submit(task);
                        continue;
                    }
                    catch (const std::system_error& e)
                    {
                        LogWarning("Nav mesh bake: no worker for row %llu (%s); baking it here",
                                   static_cast<unsigned long long>(row), e.what());
                    }
                }
                // A failure in a row run here is logged and goes no further: leaving early would
                // destroy done while submitted jobs still use it.
                try
                {
                    task();
                }
                catch (const std::exception& e)
                {
                    LogError("Nav mesh bake: row %llu failed: %s", static_cast<unsigned long long>(row), e.what());
                }
            }
            done.WaitFor(posted);
        }

        // Drops the earlier nodes and releases their memory, so that a failed bake leaves no
        // outdated mesh behind, and hands the reason back for the caller to return.
        std::string EmptyMesh(NavMeshComponent& mesh, std::string why)
        {
            mesh.Data.clear();
            mesh.Data.shrink_to_fit();
            mesh.IsBaked = false;
            return why;
        }

        // "50" rather than "50.000000": the numbers the user typed.
        std::string BakeNumberText(float value)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
            return text;
        }

        // The bound keeps the later casts to 64-bit integers in range; casting a float too large
        // for the type is undefined behaviour.
        bool SaneScale(float value)
        {
            return std::isfinite(value) && std::fabs(value) < 1e9f;
        }
    } // namespace

    float RoundScaleToCells(float scale, float gridSize)
    {
        // Rounds to the nearest multiple of the cell size in whole numbers: with 50, 130 becomes
        // 155 - 5 = 150, 120 becomes 145 - 45 = 100 and -130 becomes -150. A value under half a
        // cell, such as 20, gives 0. Fractions are cut first, and a cell size below 1 counts as 1
        // to avoid a division by zero.
        std::int64_t g = static_cast<std::int64_t>(gridSize);
        if (g == 0)
            g = 1;
        const auto s = static_cast<std::int64_t>(scale);
        std::int64_t r = (s < 0 ? -s : s) + g / 2;
        r -= r % g;
        return static_cast<float>(s >= 0 ? r : -r);
    }

    bool IsNavCellBlocked(float gridSize, const glm::vec2& origin, const glm::ivec2& cell, AI::NavObstacles& obstacles)
    {
        Collider probe = AI::NavObstacles::SquareProbe();
        const glm::vec2 centre = CellCentre(gridSize, origin, cell.x, cell.y);
        const Collision::Pose pose{{centre.x, centre.y, 0.0f}, {gridSize / 2.0f, gridSize / 2.0f}, 0.0f};
        return obstacles.Overlaps(probe, pose);
    }

    bool IsJumpArcClear(const glm::vec2& from, const glm::vec2& to, float size, AI::NavObstacles& obstacles)
    {
        // Direction matters: the curve is built from the first point, so swapping the ends tests
        // different points.
        Collider probe = AI::NavObstacles::CircleProbe();
        // t accumulates in floats: 101 samples, the last just below 1.
        for (float t = 0.0f; t < 1.0f; t += 0.01f)
        {
            const glm::vec2 point = JumpArcPoint(from, to, t);
            if (obstacles.Overlaps(probe, Collision::Pose{{point.x, point.y, 0.0f}, {size, size}, 0.0f}))
                return false;
        }
        return true;
    }

    std::vector<NavNode> BakeNavigationMeshRow(float gridSize, const glm::vec2& origin, std::int32_t row,
                                               std::uint64_t columns, AI::NavObstacles& obstacles)
    {
        std::vector<NavNode> nodes;
        // A run's end shows only at the next cell, so ground cells get a provisional type that the
        // cell after them may correct: three ground cells and an air cell start as LeftEdge,
        // Platform, Platform, and the air cell turns the last into RightEdge.
        bool runStart = true;
        std::int32_t run = 0;
        for (std::uint64_t column = 0; column < columns; ++column)
        {
            const auto c = static_cast<std::int32_t>(column);
            NavNode node;
            node.Coordinates = {row, c};
            node.WorldCoordinates = CellCentre(gridSize, origin, row, c);
            const bool blocked = IsNavCellBlocked(gridSize, origin, {row, c}, obstacles);
            // The cell below is probed only when this one is free. Row 0 has no row below it to
            // test, so its free cells become Air.
            if (!blocked && row >= 1 && IsNavCellBlocked(gridSize, origin, {row - 1, c}, obstacles))
            {
                // In the last column no later cell can correct the type, so a run of two or more
                // is closed at once with RightEdge.
                node.NodeType =
                    runStart ? NavNode::LeftEdge : (column + 1 == columns ? NavNode::RightEdge : NavNode::Platform);
                runStart = false;
                node.RunIndex = run;
                nodes.push_back(std::move(node));
                continue;
            }
            // This cell ends the run: its last cell, just left of here, becomes an edge.
            if (c > 0 && !nodes.empty() && nodes.back().Coordinates.y == c - 1)
            {
                NavNode::Type& type = nodes.back().NodeType;
                if (type == NavNode::Platform)
                    type = NavNode::RightEdge;
                else if (type == NavNode::LeftEdge)
                    type = NavNode::Single;
            }
            // Each cell that is not ground moves the number on, so two ground runs of one row
            // never share it: ground, ground, air, ground get 0, 0, 1, 1.
            ++run;
            runStart = true;
            if (!blocked)
            {
                node.NodeType = NavNode::Air;
                node.RunIndex = run;
                nodes.push_back(std::move(node));
            }
        }
        return nodes;
    }

    std::string BakeNavigationMesh(NavMeshComponent& mesh, Transform* transform, const ScenePreset* scene,
                                   AI::BakeThreads threads)
    {
        if (transform == nullptr)
            return EmptyMesh(mesh, "the entity has no transform");
        const float gridSize = mesh.GridSize;
        if (!SaneScale(gridSize) || gridSize <= 0.0f)
            return EmptyMesh(mesh, "the cell size (GridSize) is not a positive number");
        if (!SaneScale(transform->scale.x) || !SaneScale(transform->scale.y))
            return EmptyMesh(mesh, "the scale is not finite or too large");
        // Written into the transform only by a bake that makes nodes, and never as 0: an area the
        // bake cannot use (a Transform just added, at its scale of 1) stays as the user left it.
        const glm::vec2 rounded(RoundScaleToCells(transform->scale.x, gridSize),
                                RoundScaleToCells(transform->scale.y, gridSize));

        // The global scale is read as it is: the rounding reaches it with the next transform update.
        const glm::vec2 cellsWide = transform->globalScale / gridSize;
        if (!std::isfinite(cellsWide.x) || !std::isfinite(cellsWide.y) || cellsWide.x < 0.0f || cellsWide.y < 0.0f)
            return EmptyMesh(mesh, "the area is negative or not finite");
        // Each side is limited as well as the product: an area a fraction of a cell wide could
        // pass the product test with a huge number of rows. The limits also keep rows, columns and
        // node indices within 32 bits.
        if (cellsWide.x > static_cast<float>(MaxCells) || cellsWide.y > static_cast<float>(MaxCells) ||
            cellsWide.x * cellsWide.y > static_cast<float>(MaxCells))
            return EmptyMesh(mesh, "the area holds too many cells");
        // The casts drop a part cell at the far edge: 130 units with cells of 50 make 2.6 cells
        // and give 2 columns.
        const auto columns = static_cast<std::uint64_t>(cellsWide.x);
        const auto rows = static_cast<std::uint64_t>(cellsWide.y);
        if (columns == 0 || rows == 0)
            return EmptyMesh(mesh, "its area is smaller than one cell: " + BakeNumberText(transform->globalScale.x) +
                                       " x " + BakeNumberText(transform->globalScale.y) + " world units hold " +
                                       std::to_string(columns) + " x " + std::to_string(rows) + " whole cells of " +
                                       BakeNumberText(gridSize) +
                                       " (the Transform's scale is the area's width and height)");
        const glm::vec2 origin(transform->position);

        const AI::NavObstacles obstacles = scene != nullptr ? AI::NavObstacles::FromPreset(*scene) : AI::NavObstacles();
        // Each row fills its own list: no job touches another's nodes or colliders.
        std::vector<std::vector<NavNode>> rowNodes(rows);
        RunRows(rows, threads,
                [&](std::uint64_t row)
                {
                    AI::NavObstacles own = obstacles;
                    rowNodes[row] =
                        BakeNavigationMeshRow(gridSize, origin, static_cast<std::int32_t>(row), columns, own);
                });

        // Rows in order: one of the orders that appending from the jobs could give, and the same
        // file from every bake.
        std::vector<NavNode> nodes;
        nodes.reserve(static_cast<std::size_t>(rows * columns));
        std::vector<std::size_t> rowStart;
        for (std::vector<NavNode>& row : rowNodes)
        {
            rowStart.push_back(nodes.size());
            std::move(row.begin(), row.end(), std::back_inserter(nodes));
        }
        // The closing entry lets the nodes of row r be read as rowStart[r] up to rowStart[r + 1]
        // for the last row too; a row without nodes gives an empty range.
        rowStart.push_back(nodes.size());

        // The links of a node depend only on the finished node list, so rows of nodes are linked
        // in parallel too; each job writes only its own nodes' links.
        const CellIndex index(nodes, static_cast<std::int64_t>(rows), static_cast<std::int64_t>(columns));
        // With cells of 50 the reach is 8 + 1 = 9 cells. It only narrows the lookup; LinkNode
        // still tests the distance itself.
        const auto jumpReach = static_cast<std::int64_t>(static_cast<float>(MaxJump) / gridSize) + 1;
        RunRows(rows, threads,
                [&](std::uint64_t row)
                {
                    AI::NavObstacles own = obstacles;
                    std::vector<std::int32_t> near;
                    for (std::size_t n = rowStart[row]; n < rowStart[row + 1]; ++n)
                        LinkNode(nodes, n, index, jumpReach, own, near);
                });

        if (nodes.empty())
            return EmptyMesh(mesh, "every one of its " + std::to_string(rows * columns) +
                                       " cells is inside a collider, so none is free to stand in or fly through");
        // This comes after the last exit with an error, so a refused bake leaves the transform
        // untouched. An axis that rounds to 0, such as 20 with cells of 50, keeps its scale.
        for (int axis = 0; axis < 2; ++axis)
            if (rounded[axis] != 0.0f)
                transform->scale[axis] = rounded[axis];
        mesh.Data = std::move(nodes);
        mesh.Data.shrink_to_fit();
        mesh.IsBaked = true;
        return {};
    }
} // namespace ECS
