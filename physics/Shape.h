#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/reflection/TypeName.h"

struct Texture;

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

        static void RegisterType();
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

    void RegisterColliderLayerType();
    // "Shape" and "ShapeData".
    void RegisterShapeTypes();

    inline constexpr int MaxShapeVertices = 16;
    inline constexpr int UnitShapeRows = 5;
}

REFLECT_TYPE_NAME(enum, ECS::Shape)
REFLECT_TYPE_NAME(enum, ECS::ColliderLayer)
REFLECT_TYPE_NAME(struct, ECS::LayerMask)
REFLECT_TYPE_NAME(struct, ECS::ShapeData)
