/*
 * Finds a route between two world positions over the cells of a nav mesh. PathSearch::Take picks
 * the mesh and the end nodes, then copies the filtered graph and the obstacles; PathSearch::Run
 * works on that copy alone. NavGraph::Index makes nodes findable by coordinates, which link
 * resolving and path building both rely on. The Search class expands nodes from the start by
 * lowest estimated total cost, checks jump arcs against the obstacles through a callback, and
 * walks the parents back from the goal to build the path.
 */
#include "ai/PathFinding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"

namespace AI
{
    namespace
    {
        // A dense index while the coordinates' box stays small; scattered coordinates are hashed.
        constexpr std::int64_t DenseIndexFactor = 16;
        // Up to 65536 cells, or 256 KiB of 32-bit indices, are accepted however few nodes there
        // are.
        constexpr std::int64_t DenseIndexFloor = 1 << 16;

        // Packs both coordinates into one unique key, the row in the upper half. Going through
        // unsigned 32 bits stops a negative column from spreading its sign bits over the row: (1,
        // -1) becomes 0x00000001FFFFFFFF.
        std::int64_t Key(const glm::ivec2& coordinates)
        {
            const std::uint64_t row = static_cast<std::uint32_t>(coordinates.x);
            return static_cast<std::int64_t>((row << 32) | static_cast<std::uint32_t>(coordinates.y));
        }

        bool Inside(const glm::vec2& p, const glm::vec2& low, const glm::vec2& high)
        {
            return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
        }
    } // namespace

    // Fills either the dense grid or the hash map, never both; Find tells which by whether the
    // grid is empty. It has to run again if the nodes or their coordinates change.
    void NavGraph::Index()
    {
        grid.clear();
        sparse.clear();
        extent = {0, 0};
        if (nodes.empty())
            return;
        high = nodes.front().coordinates;
        low = high;
        for (const Node& node : nodes)
        {
            low = glm::min(low, node.coordinates);
            high = glm::max(high, node.coordinates);
        }
        // Each is at most 2^32, so the product is compared by division.
        const std::int64_t width = static_cast<std::int64_t>(high.x) - low.x + 1;
        // Widened before the subtraction, since the difference of two 32-bit coordinates can
        // overflow 32 bits.
        const std::int64_t height = static_cast<std::int64_t>(high.y) - low.y + 1;
        const std::int64_t denseLimit =
            std::max(DenseIndexFactor * static_cast<std::int64_t>(nodes.size()), DenseIndexFloor);
        // With 1000 nodes the limit is 65536 cells. At height 300 the quotient is 218, so a width
        // of 218 (65400 cells) is dense and 219 (65700 cells) is hashed.
        if (width > denseLimit / height)
        {
            for (std::size_t i = 0; i < nodes.size(); ++i)
                sparse.emplace(Key(nodes[i].coordinates), static_cast<std::int32_t>(i)); // the first one stays
            return;
        }
        extent = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
        // Cells of the box that hold no node keep -1, the same answer Find gives outside the box.
        grid.assign(static_cast<std::size_t>(width * height), -1);
        for (std::size_t i = nodes.size(); i-- > 0;) // backwards, so the first node wins
        {
            const glm::ivec2 at = nodes[i].coordinates - low;
            grid[static_cast<std::size_t>(at.x) * static_cast<std::size_t>(extent.y) + static_cast<std::size_t>(at.y)] =
                static_cast<std::int32_t>(i);
        }
    }

    std::int32_t NavGraph::Find(const glm::ivec2& coordinates) const
    {
        if (!grid.empty())
        {
            const std::int64_t x = static_cast<std::int64_t>(coordinates.x) - low.x;
            const std::int64_t y = static_cast<std::int64_t>(coordinates.y) - low.y;
            // Both axes need the check: a column past the extent would otherwise read a cell of
            // the next row.
            if (x < 0 || y < 0 || x >= extent.x || y >= extent.y)
                return -1;
            return grid[static_cast<std::size_t>(x * extent.y + y)];
        }
        // An empty graph also comes here and gets -1 from the empty map.
        const auto found = sparse.find(Key(coordinates));
        return found != sparse.end() ? found->second : -1;
    }

    // Relies on the bounds that Index computed; they mean nothing without nodes, so an empty graph
    // is answered first.
    bool NavGraph::Scorable() const
    {
        return nodes.empty() || (static_cast<std::int64_t>(high.x) - low.x <= ECS::MaxCellSpan &&
                                 static_cast<std::int64_t>(high.y) - low.y <= ECS::MaxCellSpan);
    }

    // Each early return leaves `found` false, which makes Run return an empty path. The obstacles
    // are copied last, so a search that is turned down does not pay for them.
    PathSearch PathSearch::Take(EntityManager& world, const glm::vec2& from, const glm::vec2& to, const glm::vec2& size,
                                bool useAir)
    {
        PathSearch search;
        search.size = size;
        const ECS::NavMeshComponent* mesh = nullptr;
        EntityID meshEntity;
        ECS::View<ECS::NavMeshComponent, ECS::Transform> view(world);
        for (const EntityID entity : view)
        {
            const ECS::Transform& transform = *view.Get<ECS::Transform>(entity);
            const glm::vec2 low(transform.globalPosition);
            // The position is the lower corner of the area, not its centre. A negative scale puts
            // high below low, and then no point is inside.
            const glm::vec2 high = low + transform.globalScale;
            if (Inside(from, low, high) && Inside(to, low, high))
            {
                mesh = view.Get<ECS::NavMeshComponent>(entity); // the last match wins
                meshEntity = entity;
            }
        }
        if (mesh == nullptr)
            return search;
        search.start = ECS::FindClosestNavNode(*mesh, from, useAir);
        search.goal = ECS::FindClosestNavNode(*mesh, to, useAir);
        if (search.start == glm::ivec2(-1, -1) || search.goal == glm::ivec2(-1, -1))
            return search;
        search.gridSize = mesh->GridSize;
        // The graph is either all Air or without Air, so one route never mixes flying and ground
        // cells.
        search.graph = NavGraph::From(
            mesh->Data, [useAir](const ECS::NavNode& node)
            { return useAir ? node.NodeType == ECS::NavNode::Air : node.NodeType != ECS::NavNode::Air; });
        if (!search.graph.Scorable())
        {
            const auto* name = EntityGetComponent<ECS::NameComponent>(world, meshEntity);
            LogWarning("Nav mesh of entity %u (%s): its cells span more than %lld rows or columns, too far apart to "
                       "score a path; no path is searched on it",
                       meshEntity.Index(), name != nullptr ? name->name.c_str() : "unnamed",
                       static_cast<long long>(ECS::MaxCellSpan));
            // Drops the copied nodes, since this search will not be run on them.
            search.graph = {};
            return search;
        }
        search.found = true;
        search.obstacles = NavObstacles::FromWorld(world);
        return search;
    }

    ECS::Path PathSearch::Run(ECS::NavNode::Link::Action* firstMove)
    {
        // Set before anything can return, so the caller reads Walk rather than an old value when
        // there is no path.
        if (firstMove != nullptr)
            *firstMove = ECS::NavNode::Link::Walk;
        if (!found)
            return {};
        ECS::Collider probe = NavObstacles::SquareProbe();
        const glm::vec2 half = size / 1.1f;
        // Captures locals by reference, which holds because the search finishes within this call.
        const ECS::FitsTest fits = [&](const glm::vec2& p)
        {
            // The tested point is the bottom centre while the pose wants the middle: with a height
            // of 40, a point at y 100 gives a pose at y 120.
            const Collision::Pose pose{{p.x, p.y + size.y / 2.0f, 0.0f}, half, 0.0f};
            return !obstacles.Overlaps(probe, pose);
        };
        ECS::Path path = ECS::FindPathAStar(start, goal, graph, fits, firstMove);
        // Shifted after the search, so the jump tests work on the unshifted node positions. With a
        // grid size of 50, y 125 becomes 100.
        for (ECS::PathPoint& point : path)
            point.first.y -= gridSize * 0.5f; // the bottom edge of a ground cell: the surface a character stands on
        return path;
    }
} // namespace AI

namespace ECS
{
    namespace
    {
        // The records of one search: open and closed hold indices into `records`, and each node
        // knows its open and closed record so that lookups by coordinates cost nothing.
        class Search
        {
        public:
            // The graph and the callback are held by reference and must outlive the search. openOf
            // and closedOf have one slot per graph node, with -1 for no record.
            Search(const glm::ivec2& start, const glm::ivec2& goal, const AI::NavGraph& graph, const FitsTest& fits)
                : start(start), goal(goal), graph(graph), fits(fits), openOf(graph.nodes.size(), -1),
                  closedOf(graph.nodes.size(), -1)
            {
            }

            // The start record is expanded directly and enters neither the open nor the closed
            // list, so a link back to the start can still give it a second record.
            Path Run(std::int32_t startNode, NavNode::Link::Action* firstMove)
            {
                records.push_back(Make(startNode, {-1, -1}));
                Expand(0);
                // The whole list is sorted again on each round because Expand changes the cost of
                // open records in place.
                while (!open.empty())
                {
                    // Descending f, stable: among equal f the record that stands last is taken.
                    std::stable_sort(open.begin(), open.end(),
                                     [this](std::int32_t a, std::int32_t b)
                                     { return records[a].F() > records[b].F(); });
                    const std::int32_t current = open.back();
                    open.pop_back();
                    const std::int32_t node = records[current].node;
                    // The node changes lists before it is expanded, so a link to itself is skipped
                    // as closed.
                    openOf[node] = -1;
                    closedOf[node] = current;
                    // Tested when the goal is taken from the list, not when it is first seen, so
                    // its record can still change while it is open.
                    if (graph.nodes[node].coordinates == goal)
                        return Build(current, startNode, firstMove);
                    Expand(current);
                }
                return {};
            }

        private:
            // Here g is the straight distance from the start, not the cost of a route; Expand
            // replaces it when it stores the record.
            PathNode Make(std::int32_t node, const glm::ivec2& parent) const
            {
                const glm::ivec2& at = graph.nodes[node].coordinates;
                return PathNode{node, parent, CellScore(at, start), CellScore(at, goal)};
            }

            bool JumpFits(const glm::vec2& from, const glm::vec2& to) const
            {
                // t accumulates in floats: ten samples, the last at about 0.9.
                for (float t = 0.0f; t < 1.0f; t += 0.1f)
                    if (!fits(JumpArcPoint(from, to, t)))
                        return false;
                return true;
            }

            void Expand(std::int32_t recordIndex)
            {
                // A copy, not a reference: the push_back below may move the records and leave a
                // reference dangling.
                const PathNode record = records[recordIndex];
                const AI::NavGraph::Node& node = graph.nodes[record.node];
                for (std::uint32_t e = node.firstLink; e < node.firstLink + node.linkCount; ++e)
                {
                    const AI::NavGraph::Edge& edge = graph.edges[e];
                    const std::int32_t target = edge.target;
                    if (target < 0 || closedOf[target] >= 0)
                        continue; // no such node (filtered out or never there), or closed
                    PathNode candidate = Make(target, node.coordinates);
                    const AI::NavGraph::Node& neighbour = graph.nodes[target];
                    if (edge.action == NavNode::Link::Jump && !JumpFits(node.world, neighbour.world))
                        continue;
                    // At most one open record exists per node, so a second way to it updates that
                    // record instead of adding another.
                    const std::int32_t existing = openOf[target];
                    // R's own g, not the candidate's, decides whether an open record may improve.
                    if (existing >= 0 && record.g >= records[existing].g)
                        continue;
                    // Every node within 1.4 cells of the start is reached straight from it.
                    if (candidate.g <= 14)
                        candidate.parent = start;
                    // A side neighbour costs 10 and a diagonal one 14 (14.14 truncated).
                    const std::int64_t step = CellScore(node.coordinates, neighbour.coordinates);
                    if (existing < 0)
                    {
                        // Must follow the comparison with 14, which needs the straight distance.
                        // From a record with g 14, a side step stores 24.
                        candidate.g = record.g + step;
                        // The size before the push is the index the new record will get.
                        openOf[target] = static_cast<std::int32_t>(records.size());
                        open.push_back(static_cast<std::int32_t>(records.size()));
                        records.push_back(candidate);
                    }
                    else if (records[existing].parent != start)
                    {
                        // Records whose parent is the start keep their parent and cost. The others
                        // are rewritten in place: reached from a record with g 20 by a step of 10,
                        // one with g 34 drops to 30. h stays, as it depends on the coordinates
                        // alone.
                        records[existing].parent = node.coordinates;
                        records[existing].g = record.g + step;
                    }
                }
            }

            // The action of the node's last link to the coordinates, or `otherwise` when none leads there.
            NavNode::Link::Action LinkAction(std::int32_t from, const glm::ivec2& to,
                                             NavNode::Link::Action otherwise) const
            {
                const AI::NavGraph::Node& node = graph.nodes[from];
                NavNode::Link::Action action = otherwise;
                for (std::uint32_t e = node.firstLink; e < node.firstLink + node.linkCount; ++e)
                {
                    const std::int32_t target = graph.edges[e].target;
                    if (target >= 0 && graph.nodes[target].coordinates == to)
                        action = graph.edges[e].action;
                }
                return action;
            }

            // Walks from the goal record back through the parents to the cell whose parent is the
            // start, then turns the list round.
            Path Build(std::int32_t goalRecord, std::int32_t startNode, NavNode::Link::Action* firstMove) const
            {
                std::vector<std::int32_t> collected{records[goalRecord].node};
                const PathNode* current = &records[goalRecord];
                // The start's own record has parent (-1, -1). The size bound ends the walk even if
                // parents form a loop, since a chain without repeats cannot be longer than the
                // record list.
                while (current->parent != start && current->parent != glm::ivec2(-1, -1) &&
                       collected.size() <= records.size())
                {
                    const std::int32_t parentNode = graph.Find(current->parent);
                    // Parents are stored as coordinates, so each step goes through the graph's
                    // index and then to the closed record, the one whose parent no longer changes.
                    if (parentNode < 0 || closedOf[parentNode] < 0)
                        break;
                    current = &records[closedOf[parentNode]];
                    collected.push_back(current->node);
                }
                std::reverse(collected.begin(), collected.end());
                Path path;
                // A goal entered straight from the start leaves no cell in between. The path is
                // then empty, as when there is none, and firstMove keeps the Walk it was given
                // earlier.
                if (collected.size() < 2)
                    return path;
                // The start cell is no point of the path: the move out of it is reported beside it.
                if (firstMove != nullptr)
                    *firstMove = LinkAction(startNode, graph.nodes[collected[0]].coordinates, NavNode::Link::Walk);
                path.reserve(collected.size() - 1);
                // The goal serves only as the target of the last move: cells A, B and goal give A
                // with the move to B, and B with the move to the goal.
                for (std::size_t i = 0; i + 1 < collected.size(); ++i)
                {
                    const glm::ivec2& next = graph.nodes[collected[i + 1]].coordinates;
                    // Carried over from the previous point when no link matches (a Walk for the first).
                    const NavNode::Link::Action otherwise = path.empty() ? NavNode::Link::Walk : path.back().second;
                    path.emplace_back(graph.nodes[collected[i]].world, LinkAction(collected[i], next, otherwise));
                }
                return path;
            }

            glm::ivec2 start, goal;
            // References, not copies; see the lifetime rule at the constructor.
            const AI::NavGraph& graph;
            const FitsTest& fits;
            // Append-only, so the indices kept in open, openOf and closedOf stay valid while the
            // vector grows.
            std::vector<PathNode> records;
            std::vector<std::int32_t> open;
            std::vector<std::int32_t> openOf, closedOf;
        };
    } // namespace

    // Coordinates (0, 0) and (3, 4) score 50, and (0, 0) and (1, 1) score 14. Both the step costs
    // and the estimate use it, so they share one unit.
    std::int32_t CellScore(const glm::ivec2& a, const glm::ivec2& b)
    {
        // Converted before subtracting, since the integer difference could overflow.
        const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
        const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
        const float score = std::sqrt(dx * dx + dy * dy) * 10.0f;
        // A float at or past 2^31 has no 32-bit integer: converting it would be undefined.
        constexpr float Limit = 2147483648.0f;
        return score < Limit ? static_cast<std::int32_t>(score) : std::numeric_limits<std::int32_t>::max();
    }

    // Scans all nodes and compares positions, so it needs no graph or index.
    glm::ivec2 FindClosestNavNode(const NavMeshComponent& mesh, const glm::vec2& position, bool useAir)
    {
        glm::ivec2 best{-1, -1};
        float bestDistance = std::numeric_limits<float>::infinity();
        bool any = false;
        for (const NavNode& node : mesh.Data)
        {
            if (node.NodeType == NavNode::Closed || (!useAir && node.NodeType == NavNode::Air))
                continue;
            const glm::vec2 d = node.WorldCoordinates - position;
            const float distance = std::sqrt(d.x * d.x + d.y * d.y);
            // The flag admits the first candidate even at an infinite distance, which the
            // comparison alone would refuse. The strict comparison leaves ties to the earlier
            // node.
            if (!any || distance < bestDistance)
            {
                any = true;
                bestDistance = distance;
                best = node.Coordinates;
            }
        }
        return best;
    }

    Path FindPathAStar(const glm::ivec2& start, const glm::ivec2& goal, const AI::NavGraph& graph, const FitsTest& fits,
                       NavNode::Link::Action* firstMove)
    {
        if (firstMove != nullptr)
            *firstMove = NavNode::Link::Walk;
        // The span check comes before any scoring, because farther coordinates would all get the
        // same capped score.
        if (start == goal || !graph.Scorable())
            return {};
        // The goal is not looked up. If the graph lacks it, the search goes through what it can
        // reach from the start and then returns an empty path.
        const std::int32_t startNode = graph.Find(start);
        if (startNode < 0)
            return {};
        return Search(start, goal, graph, fits).Run(startNode, firstMove);
    }

    // Copies the mesh's nodes and the world's blocking colliders anew on each call that finds a
    // usable mesh, so its cost grows with the scene and not just with the length of the route.
    Path GetPathTo(const glm::vec2& from, const glm::vec2& to, const glm::vec2& size, bool useAir,
                   NavNode::Link::Action* firstMove)
    {
        return AI::PathSearch::Take(EntityManager::Active(), from, to, size, useAir).Run(firstMove);
    }
} // namespace ECS
