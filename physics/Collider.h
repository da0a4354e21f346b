#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/ecs/Component.h"
#include "physics/CollisionInfo.h"
#include "physics/Shape.h"

namespace ECS
{
    // A 2D shape for contact tests and ray casts. World vertices are recomputed by
    // Collision::TransformShape right before every use.
    struct Collider : Component
    {
        Collider() = default;
        // A copy starts with a fresh contact state: no record, not supported, detecting.
        Collider(const Collider& other);
        Collider& operator=(const Collider& other);

        Shape colliderShape = Circle;
        ColliderLayer colliderLayer = NoCheck;
        LayerMask layersToCheck;
        CollisionInfo collisionInfo;
        ShapeData* shapeData = nullptr;
        glm::vec2 worldVertices[MaxShapeVertices]{};
        float length = 1.0f;
        float height = 1.0f;
        std::int32_t vertexCount = 0;
        glm::vec2 offset{0.0f, 0.0f};
        bool supported = false;
        bool detect = true;

        // Cosine and sine of the last rotation seen, so an unrotated body skips the trigonometry.
        float trigAngle = 0.0f;
        float trigCos = 1.0f;
        float trigSin = 0.0f;

        static void RegisterType();
    };
}

REFLECT_TYPE_NAME(struct, ECS::Collider)
