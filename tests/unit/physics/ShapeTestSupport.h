#pragma once
#include "physics/Collider.h"
#include "physics/Collision.h"

// Colliders and placements for the shape tests, written the short way.
namespace ShapeTest
{
    inline Collision::Pose At(float x, float y, float sx = 1.0f, float sy = 1.0f, float rotation = 0.0f)
    {
        return Collision::Pose{{x, y, 0.0f}, {sx, sy}, rotation};
    }

    // A collider of the shape, or a custom polygon over the data when it is given.
    inline ECS::Collider Make(ECS::Shape shape, ECS::ShapeData* data = nullptr)
    {
        ECS::Collider collider;
        collider.colliderShape = shape;
        collider.shapeData = data;
        return collider;
    }
}
