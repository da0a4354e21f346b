#include "physics/Collider.h"

#include <algorithm>

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    Collider::Collider(const Collider& other)
    {
        *this = other;
    }

    Collider& Collider::operator=(const Collider& other)
    {
        if (this == &other)
            return *this;
        colliderShape = other.colliderShape;
        colliderLayer = other.colliderLayer;
        layersToCheck = other.layersToCheck;
        shapeData = other.shapeData;
        length = other.length;
        height = other.height;
        offset = other.offset;
        collisionInfo = CollisionInfo{};
        supported = false;
        detect = true;
        if (colliderShape == CustomShape)
            vertexCount = shapeData ? static_cast<std::int32_t>(std::min<std::size_t>(shapeData->verticies.size(), MaxShapeVertices)) : 0;
        else
            vertexCount = colliderShape;
        return *this;
    }
}

namespace ECS
{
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
