#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "ai/NavMesh.h"
#include "ai/NavObstacles.h"

namespace AI
{
    // Where the bake classifies its rows: on worker jobs (the editor's way) or all on the calling
    // thread (for comparison).
    enum class BakeThreads
    {
        Jobs,
        CallingThread,
    };
} // namespace AI

namespace ECS
{
    struct ScenePreset;
    struct Transform;

    // Bakes a nav-mesh entity of a scene in place, from the main thread: classifies every row of
    // cells against the scene's colliders (one job per row, all at once; the call waits for them),
    // links the nodes (Walk, Jump, Drop and Fly) and rounds the transform's local scale to whole
    // cells (an axis that would round to 0 keeps its scale). A null scene blocks nothing. A bake
    // that ends with no node (a negative, non-finite, huge or less than one cell large area, a cell
    // size that is not positive, every cell inside a collider) leaves an empty mesh and the
    // transform as it was, and returns why, for the caller to tell; empty otherwise.
    std::string BakeNavigationMesh(NavMeshComponent& mesh, Transform* transform, const ScenePreset* scene,
                                   AI::BakeThreads threads = AI::BakeThreads::Jobs);

    // The whole-cell scale: the scale rounded to the nearest multiple of the truncated cell size
    // (halves away from zero), e.g. with 50: 74.9 -> 50, 75 -> 100, -75 -> -100, 24 -> 0.
    float RoundScaleToCells(float scale, float gridSize);

    // The nodes of one row in column order (RunIndex set), classified against the obstacles.
    // `origin` is the transform's local position.
    std::vector<NavNode> BakeNavigationMeshRow(float gridSize, const glm::vec2& origin, std::int32_t row,
                                               std::uint64_t columns, AI::NavObstacles& obstacles);

    // Whether a collider overlaps cell (row, column).
    bool IsNavCellBlocked(float gridSize, const glm::vec2& origin, const glm::ivec2& cell, AI::NavObstacles& obstacles);

    // Whether a circle of radius `size` passes the jump arc from `from` to `to` (101 samples).
    bool IsJumpArcClear(const glm::vec2& from, const glm::vec2& to, float size, AI::NavObstacles& obstacles);
} // namespace ECS
