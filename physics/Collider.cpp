/*
 * Copies a collider's settings without its contact state, and registers those same settings as
 * reflected properties.
 */
#include "physics/Collider.h"

#include <algorithm>

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    // The members first take their in-class defaults, so the cached angle, cosine and sine start
    // as a matching 0, 1, 0 before the assignment runs.
    Collider::Collider(const Collider& other)
    {
        *this = other;
    }

    Collider& Collider::operator=(const Collider& other)
    {
        // Without this exit, assigning a collider to itself would wipe its contact record and
        // flags.
        if (this == &other)
            return *this;
        colliderShape = other.colliderShape;
        colliderLayer = other.colliderLayer;
        layersToCheck = other.layersToCheck;
        // Only the pointer is copied: both colliders then share one ShapeData, including its
        // clampWarned flag.
        shapeData = other.shapeData;
        length = other.length;
        height = other.height;
        offset = other.offset;
        collisionInfo = CollisionInfo{};
        supported = false;
        detect = true;
        if (colliderShape == CustomShape)
        {
            // Null shape data counts as 0 vertices, and a longer list is cut to MaxShapeVertices,
            // the size of worldVertices.
            const std::size_t count = shapeData ? shapeData->verticies.size() : 0;
            vertexCount = static_cast<std::int32_t>(std::min<std::size_t>(count, MaxShapeVertices));
        }
        else
        {
            // A value outside the shape table has no vertices: never more than the 16 slots.
            vertexCount = colliderShape < UnitShapeRows ? colliderShape : 0;
        }
        return *this;
    }
}

namespace ECS
{
    // vertexCount is not registered; TransformShape derives it again from the shape.
    void Collider::RegisterType()
    {
        Reflection::AutoTypeRegister<Collider>("Collider")
            .AddParent<Component>()
            .AddProperty("Collider Shape", &Collider::colliderShape)
            .AddProperty("Collider Layer", &Collider::colliderLayer)
            .AddProperty("Layers To Check", &Collider::layersToCheck)
            .AddProperty("Shape Data", &Collider::shapeData)
            .AddProperty("Length Scale", &Collider::length)
            .AddProperty("Height Scale", &Collider::height)
            .AddProperty("Offset (from Transform position)", &Collider::offset);
    }
}
