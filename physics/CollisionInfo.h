#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/ecs/EntityID.h"
#include "engine/reflection/TypeName.h"

namespace ECS
{
    // The last contact found with a collider as the first of a pair; also the "OnCollision" payload.
    struct CollisionInfo
    {
        EntityID ID1;
        EntityID ID2;
        std::int32_t Layer = 0;
        glm::vec2 MTV{0.0f, 0.0f};
        glm::vec2 normal{0.0f, 0.0f};
    };
}

// Named for lookups only: the record is not registered in the reflection database.
REFLECT_TYPE_NAME(struct, ECS::CollisionInfo)
