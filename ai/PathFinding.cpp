#include "ai/PathFinding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"

namespace ECS
{
    namespace
    {
        // A dense index while the coordinates' box stays small; scattered coordinates are hashed.
        constexpr std::int64_t DenseIndexFactor = 16;
        constexpr std::int64_t DenseIndexFloor = 1 << 16;

        std::int64_t Key(const glm::ivec2& coordinates)
        {
            return (static_cast<std::int64_t>(coordinates.x) << 32) ^ static_cast<std::uint32_t>(coordinates.y);
        }

        bool Inside(const glm::vec2& p, const glm::vec2& low, const glm::vec2& high)
        {
            return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
        }

        // The records of one search: open and closed hold indices into `records`, and each node
        // knows its open and closed record so that lookups by coordinates cost nothing.
        class Search
        {
        public:
            Search(const glm::ivec2& start, const glm::ivec2& goal, const NavGraph& graph, const FitsTest& fits)
                : start(start), goal(goal), graph(graph), fits(fits), openOf(graph.nodes.size(), -1),
                  closedOf(graph.nodes.size(), -1)
            {
            }

            Path Run(std::int32_t startNode)
            {
                records.push_back(Make(startNode, {-1, -1}));
                Expand(0);
                while (!open.empty())
                {
                    // Descending f, stable: among equal f the record that stands last is taken.
                    std::stable_sort(open.begin(), open.end(),
                                     [this](std::int32_t a, std::int32_t b)
                                     { return records[a].F() > records[b].F(); });
                    const std::int32_t current = open.back();
                    open.pop_back();
                    const std::int32_t node = records[current].node;
                    openOf[node] = -1;
                    closedOf[node] = current;
                    if (graph.nodes[node].coordinates == goal)
                        return Build(current);
                    Expand(current);
                }
                return {};
            }

        private:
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
                const PathNode record = records[recordIndex];
                const NavGraph::Node& node = graph.nodes[record.node];
                for (std::uint32_t e = node.firstLink; e < node.firstLink + node.linkCount; ++e)
                {
                    const NavGraph::Edge& edge = graph.edges[e];
                    const std::int32_t target = edge.target;
                    if (target < 0 || closedOf[target] >= 0)
                        continue; // no such node (filtered out or never there), or closed
                    PathNode candidate = Make(target, node.coordinates);
                    const NavGraph::Node& neighbour = graph.nodes[target];
                    if (edge.action == NavNode::Link::Jump && !JumpFits(node.world, neighbour.world))
                        continue;
                    const std::int32_t existing = openOf[target];
                    // R's own g, not the candidate's, decides whether an open record may improve.
                    if (existing >= 0 && record.g >= records[existing].g)
                        continue;
                    // Every node within 1.4 cells of the start is reached straight from it.
                    if (candidate.g <= 14)
                        candidate.parent = start;
                    const std::int32_t step = CellScore(node.coordinates, neighbour.coordinates);
                    if (existing < 0)
                    {
                        candidate.g = record.g + step;
                        openOf[target] = static_cast<std::int32_t>(records.size());
                        open.push_back(static_cast<std::int32_t>(records.size()));
                        records.push_back(candidate);
                    }
                    else if (records[existing].parent != start)
                    {
                        records[existing].parent = node.coordinates;
                        records[existing].g = record.g + step;
                    }
                }
            }

            Path Build(std::int32_t goalRecord) const
            {
                std::vector<std::int32_t> collected{records[goalRecord].node};
                const PathNode* current = &records[goalRecord];
                while (current->parent != start && current->parent != glm::ivec2(-1, -1) &&
                       collected.size() <= records.size())
                {
                    const std::int32_t parentNode = graph.Find(current->parent);
                    if (parentNode < 0 || closedOf[parentNode] < 0)
                        break;
                    current = &records[closedOf[parentNode]];
                    collected.push_back(current->node);
                }
                std::reverse(collected.begin(), collected.end());
                Path path;
                if (collected.size() < 2)
                    return path;
                path.reserve(collected.size() - 1);
                path.emplace_back(graph.nodes[collected[0]].world, NavNode::Link::Walk);
                for (std::size_t i = 1; i + 1 < collected.size(); ++i)
                {
                    const NavGraph::Node& node = graph.nodes[collected[i]];
                    const glm::ivec2& next = graph.nodes[collected[i + 1]].coordinates;
                    NavNode::Link::Action action = path.back().second; // carried over when no link matches
                    for (std::uint32_t e = node.firstLink; e < node.firstLink + node.linkCount; ++e)
                    {
                        const std::int32_t target = graph.edges[e].target;
                        if (target >= 0 && graph.nodes[target].coordinates == next)
                            action = graph.edges[e].action; // the last matching link wins
                    }
                    path.emplace_back(node.world, action);
                }
                return path;
            }

            glm::ivec2 start, goal;
            const NavGraph& graph;
            const FitsTest& fits;
            std::vector<PathNode> records;
            std::vector<std::int32_t> open;
            std::vector<std::int32_t> openOf, closedOf;
        };
    } // namespace

    void NavGraph::Index()
    {
        grid.clear();
        sparse.clear();
        extent = {0, 0};
        if (nodes.empty())
            return;
        glm::ivec2 high = nodes.front().coordinates;
        low = high;
        for (const Node& node : nodes)
        {
            low = glm::min(low, node.coordinates);
            high = glm::max(high, node.coordinates);
        }
        const std::int64_t width = static_cast<std::int64_t>(high.x) - low.x + 1;
        const std::int64_t height = static_cast<std::int64_t>(high.y) - low.y + 1;
        if (width * height > std::max(DenseIndexFactor * static_cast<std::int64_t>(nodes.size()), DenseIndexFloor))
        {
            for (std::size_t i = 0; i < nodes.size(); ++i)
                sparse.emplace(Key(nodes[i].coordinates), static_cast<std::int32_t>(i)); // the first one stays
            return;
        }
        extent = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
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
            if (x < 0 || y < 0 || x >= extent.x || y >= extent.y)
                return -1;
            return grid[static_cast<std::size_t>(x * extent.y + y)];
        }
        const auto found = sparse.find(Key(coordinates));
        return found != sparse.end() ? found->second : -1;
    }

    std::int32_t CellScore(const glm::ivec2& a, const glm::ivec2& b)
    {
        const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
        const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
        return static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy) * 10.0f);
    }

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
            if (!any || distance < bestDistance)
            {
                any = true;
                bestDistance = distance;
                best = node.Coordinates;
            }
        }
        return best;
    }

    Path FindPathAStar(const glm::ivec2& start, const glm::ivec2& goal, const NavGraph& graph, const FitsTest& fits)
    {
        if (start == goal)
            return {};
        const std::int32_t startNode = graph.Find(start);
        if (startNode < 0)
            return {};
        return Search(start, goal, graph, fits).Run(startNode);
    }

    PathSearch PathSearch::Take(EntityManager& world, const glm::vec2& from, const glm::vec2& to, const glm::vec2& size,
                                bool useAir)
    {
        PathSearch search;
        search.size = size;
        const NavMeshComponent* mesh = nullptr;
        View<NavMeshComponent, Transform> view(world);
        for (const EntityID entity : view)
        {
            const Transform& transform = *view.Get<Transform>(entity);
            const glm::vec2 low(transform.globalPosition);
            const glm::vec2 high = low + transform.globalScale;
            if (Inside(from, low, high) && Inside(to, low, high))
                mesh = view.Get<NavMeshComponent>(entity); // the last match wins
        }
        if (mesh == nullptr)
            return search;
        search.start = FindClosestNavNode(*mesh, from, useAir);
        search.goal = FindClosestNavNode(*mesh, to, useAir);
        if (search.start == glm::ivec2(-1, -1) || search.goal == glm::ivec2(-1, -1))
            return search;
        search.found = true;
        search.gridSize = mesh->GridSize;
        search.graph =
            NavGraph::From(mesh->Data, [useAir](const NavNode& node)
                           { return useAir ? node.NodeType == NavNode::Air : node.NodeType != NavNode::Air; });
        search.obstacles = NavObstacles::FromWorld(world);
        return search;
    }

    Path PathSearch::Run()
    {
        if (!found)
            return {};
        Collider probe = NavObstacles::SquareProbe();
        const glm::vec2 half = size / 1.1f;
        const FitsTest fits = [&](const glm::vec2& p)
        {
            const Collision::Pose pose{{p.x, p.y + size.y / 2.0f, 0.0f}, half, 0.0f};
            return !obstacles.Overlaps(probe, pose);
        };
        Path path = FindPathAStar(start, goal, graph, fits);
        for (PathPoint& point : path)
            point.first.y += gridSize * 0.5f; // the top edge of the cell, where a character stands
        return path;
    }

    Path GetPathTo(const glm::vec2& from, const glm::vec2& to, const glm::vec2& size, bool useAir)
    {
        return PathSearch::Take(EntityManager::Active(), from, to, size, useAir).Run();
    }
} // namespace ECS
