#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "ai/NavMesh.h"
#include "ai/NavObstacles.h"

class EntityManager;

// Path finding over a baked nav mesh: an A*-like search whose nodes are the mesh's cells and whose
// edges are their links (docs/navigation.md lists where it departs from textbook A*). A search is
// split in two: PathSearch::Take copies what it needs from a world on the main thread, Run searches
// that copy on any thread.
namespace ECS
{
    // A world position and the move by which the character leaves it.
    using PathPoint = std::pair<glm::vec2, NavNode::Link::Action>;
    // Empty: no path.
    using Path = std::vector<PathPoint>;

    // Whether a box of the character's size fits with its bottom centre at a world position.
    using FitsTest = std::function<bool(const glm::vec2&)>;

    // The search's record of one visited node. g and h are in tenths of a cell; 64 bits, since g
    // sums the steps of a whole route.
    struct PathNode
    {
        std::int32_t node = -1;    // index in the search's NavGraph
        glm::ivec2 parent{-1, -1}; // coordinates of the node this was reached from
        std::int64_t g = 0;        // cost so far
        std::int64_t h = 0;        // estimate to the goal
        std::int64_t F() const { return g + h; }
    };

    // The widest span of rows or columns that one mesh may have: ten times the longest distance
    // across it (the diagonal, under 1.5 spans) stays within a 32-bit score.
    constexpr std::int64_t MaxCellSpan = 0x7FFFFFFF / 15;

    // Ten times the Euclidean distance of two coordinates in cells, in floats, truncated. Meant for
    // coordinates less than MaxCellSpan apart; farther ones give the largest 32-bit score.
    std::int32_t CellScore(const glm::ivec2& a, const glm::ivec2& b);

    // The coordinates of the non-Closed node nearest to a world position (earlier wins ties);
    // Air nodes only qualify with useAir. (-1, -1) when none does.
    glm::ivec2 FindClosestNavNode(const NavMeshComponent& mesh, const glm::vec2& position, bool useAir);
} // namespace ECS

// The graph a search walks and the copy of the world it takes.
namespace AI
{
    // The mesh as a search sees it: the nodes left after the air filter, in mesh order, with each
    // link's target resolved to the first node holding its coordinates (-1 for none).
    struct NavGraph
    {
        struct Node
        {
            ECS::NavNode::Type type = ECS::NavNode::Closed;
            glm::ivec2 coordinates{0, 0};
            glm::vec2 world{0.0f, 0.0f};
            std::uint32_t firstLink = 0;
            std::uint32_t linkCount = 0;
        };
        struct Edge
        {
            std::int32_t target = -1;
            ECS::NavNode::Link::Action action = ECS::NavNode::Link::Jump;
        };

        // Keeps the nodes that `keep` accepts.
        template <typename Keep> static NavGraph From(const std::vector<ECS::NavNode>& nodes, Keep&& keep);
        // The first node with the coordinates, or -1.
        std::int32_t Find(const glm::ivec2& coordinates) const;
        // Whether every distance between two nodes has a path score (CellScore): the coordinates
        // span at most MaxCellSpan rows and MaxCellSpan columns.
        bool Scorable() const;

        std::vector<Node> nodes;
        std::vector<Edge> edges;

    private:
        void Index();
        glm::ivec2 low{0, 0};
        glm::ivec2 high{0, 0};
        glm::ivec2 extent{0, 0};                               // of the dense grid; 0 when the index is sparse
        std::vector<std::int32_t> grid;                        // first node per cell of the coordinates' bounding box
        std::unordered_map<std::int64_t, std::int32_t> sparse; // first node per coordinates, when the box is large
    };

    // Everything one search needs, copied from a world on the main thread.
    struct PathSearch
    {
        // Finds the mesh whose area (its transform's global rectangle, bounds included) holds both
        // ends (the last such entity in index order), the start and goal nodes, and copies the
        // mesh's nodes through the air filter and the blocking colliders. A mesh whose nodes are
        // too far apart to be scored (NavGraph::Scorable) is refused with a warning.
        static PathSearch Take(EntityManager& world, const glm::vec2& from, const glm::vec2& to, const glm::vec2& size,
                               bool useAir);
        // The search itself; touches nothing but this object. Points are raised by half a cell.
        // `firstMove` as for FindPathAStar.
        ECS::Path Run(ECS::NavNode::Link::Action* firstMove = nullptr);

        bool found = false; // a mesh holds both ends and both have a node
        glm::ivec2 start{-1, -1};
        glm::ivec2 goal{-1, -1};
        float gridSize = 0.0f;
        glm::vec2 size{0.0f, 0.0f};
        NavGraph graph;
        NavObstacles obstacles;
    };

    template <typename Keep> NavGraph NavGraph::From(const std::vector<ECS::NavNode>& source, Keep&& keep)
    {
        NavGraph graph;
        std::size_t linkCount = 0;
        for (const ECS::NavNode& node : source)
            if (keep(node))
            {
                graph.nodes.push_back(Node{node.NodeType, node.Coordinates, node.WorldCoordinates, 0,
                                           static_cast<std::uint32_t>(node.Links.size())});
                linkCount += node.Links.size();
            }
        graph.Index();
        graph.edges.reserve(linkCount);
        std::size_t next = 0;
        for (const ECS::NavNode& node : source)
        {
            if (!keep(node))
                continue;
            graph.nodes[next++].firstLink = static_cast<std::uint32_t>(graph.edges.size());
            for (const ECS::NavNode::Link& link : node.Links)
                graph.edges.push_back(Edge{graph.Find(link.Other), link.ActionType});
        }
        return graph;
    }
} // namespace AI

namespace ECS
{
    // The path between two node coordinates over a graph: the cells strictly between start and
    // goal, each with the move that leaves it (its last link to the next cell; when none leads
    // there, the previous point's move, or Walk). Jumps are taken only where `fits` holds along
    // the arc.
    // `firstMove`, when given, receives the move out of the start cell to the first point: the
    // action of the start node's link to it (the last such link), Walk when it has none or there
    // is no path. A graph that is not Scorable has no path.
    Path FindPathAStar(const glm::ivec2& start, const glm::ivec2& goal, const AI::NavGraph& graph, const FitsTest& fits,
                       NavNode::Link::Action* firstMove = nullptr);

    // Take and Run on the active world, on the calling thread (main thread only).
    Path GetPathTo(const glm::vec2& from, const glm::vec2& to, const glm::vec2& size, bool useAir,
                   NavNode::Link::Action* firstMove = nullptr);
} // namespace ECS
