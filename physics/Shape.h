#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

class Texture;

namespace ECS
{
    // For the built-in polygons the value is also their vertex count.
    enum Shape : std::int32_t
    {
        Circle = 0,
        Point = 1,
        Line = 2,
        Triangle = 3,
        Square = 4,
        CustomShape = -1,
    };

    // Layer flags; a collider may hold a combination.
    enum ColliderLayer : std::int32_t
    {
        NoCheck = 0,
        Ground = 1,
        Wall = 2,
        Player = 4,
        Enemy = 8,
        Pickup = 16,
        Obstacle = 32,
        Trigger = 64,
    };

    // The layers a collider or a query looks for.
    struct LayerMask
    {
        std::int32_t layersToCheck = 0;
    };

    // A custom polygon, shared as an asset. Collision reads only the vertices.
    struct ShapeData
    {
        std::vector<glm::vec2> verticies;
        float magX = 0.0f;
        float magY = 0.0f;
        bool fromTexture = false;
        Texture* texture = nullptr;
        // Set once the too-many-vertices warning has been logged for this asset.
        bool clampWarned = false;
    };

    inline constexpr int MaxShapeVertices = 16;
    inline constexpr int UnitShapeRows = 5;
}
