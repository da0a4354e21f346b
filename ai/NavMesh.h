#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/Component.h"

// The navigation mesh: where characters can stand, walk, jump, drop and fly inside one rectangle.
//
// Geometry. The owner's Transform gives the area: its position is the lower-left corner, its scale
// the width and height in world units. The area is cut into square cells of GridSize world units;
// with transform position P:
//   - the grid has floor(globalScale.x / GridSize) columns and floor(globalScale.y / GridSize) rows;
//   - cell (row r, column c) has its centre at (c*G + P.x + G/2, r*G + P.y + G/2);
//   - row 0 is the bottom row, column 0 the left one; the cell below (r, c) is (r - 1, c).
// Every free cell becomes at most one NavNode; blocked cells are never stored.
//
// The mesh is baked in the editor (ai/NavMeshBake.h), saved with the scene and searched at run
// time (ai/PathFinding.h). Drawing code needs only this header.
namespace ECS
{
    struct NavNode
    {
        // Stored by name ("NavNodeType").
        enum Type : std::int32_t
        {
            Closed = 0,    // blocked; never stored by the bake, never chosen by a search
            Air = 1,       // free with a free cell (or the grid's edge) below; every free cell of row 0
            Platform = 2,  // ground (free, blocked below) inside a run of ground cells
            LeftEdge = 3,  // first ground cell of a run; also a one-cell run in the last column
            RightEdge = 4, // last ground cell of a run of two or more
            Single = 5,    // a run of exactly one ground cell followed by a blocked or air cell
        };

        // One directed move from this node to the node whose Coordinates are Other.
        struct Link
        {
            // Stored by name ("NavLinkAction"). Paths carry the same values to the move-to node.
            enum Action : std::int32_t
            {
                Jump = 0,
                Walk = 1,
                Drop = 2,
                Fly = 3,
            };

            // Walk and Fly: ten times the distance in cells; Jump and Drop: the distance in world
            // units (both truncated). Informative only: the path search does not read it.
            std::int32_t Score = 0;
            Action ActionType = Jump;
            glm::ivec2 Other{0, 0}; // (row, column) of the target; may name no node (ignored then)
        };

        Type NodeType = Closed;
        glm::ivec2 Coordinates{0, 0};     // x holds the ROW, y the COLUMN
        glm::vec2 WorldCoordinates{0, 0}; // the cell's centre in world units
        std::vector<Link> Links;          // Walk links first, then Jump, Drop and Fly
        std::int32_t RunIndex = -1;       // which run of its row the bake put it in; not stored
    };

    // Component-type id 17. Data holds the nodes in the order the bake appended them.
    struct NavMeshComponent : Component
    {
        std::vector<NavNode> Data;
        float GridSize = 50.0f; // world units per cell edge
        bool IsBaked = false;   // set by every bake; the search does not consult it
    };

    // The one curve along which jumps are tested and made, from a to b at t in [0, 1]:
    // x moves linearly, y = a.y + 10*h*t^2*(1 - 0.9*t) with h = |b.y - a.y| (100 when level).
    // It rises to about 1.83*h above a near t = 0.74 and ends at a.y + h, which is b only when b
    // lies above a.
    glm::vec2 JumpArcPoint(const glm::vec2& a, const glm::vec2& b, float t);

    // "NavMesh", "NavNodeType", "NavNode", "NavLink", "ivec", "NavLinkAction".
    void RegisterNavMeshTypes();
} // namespace ECS

REFLECT_TYPE_NAME(struct, ECS::NavMeshComponent)
REFLECT_TYPE_NAME(struct, ECS::NavNode)
REFLECT_TYPE_NAME(struct, ECS::NavNode::Link)
REFLECT_TYPE_NAME(enum, ECS::NavNode::Type)
REFLECT_TYPE_NAME(enum, ECS::NavNode::Link::Action)
