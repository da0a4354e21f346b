#pragma once
#include <glm/vec2.hpp>

#include "engine/ecs/EntityID.h"
#include "engine/reflection/TypeName.h"

namespace ECS
{
    // What a segment crossed first. On a miss: hit false, the entity invalid, hitPosition the
    // segment's end (ray cast) or (0, 0) (single polygon), every other vector (0, 0).
    struct HitResult
    {
        bool hit = false;
        glm::vec2 hitPosition{0.0f, 0.0f};
        EntityID hitEntity;
        // (Q.y - P.y, P.x - Q.x) for the crossed edge P -> Q: not normalised; outward for the
        // counter-clockwise built-in shapes.
        glm::vec2 hitNormal{0.0f, 0.0f};
        glm::vec2 hitLineStart{0.0f, 0.0f};
        glm::vec2 hitLineEnd{0.0f, 0.0f};
    };
}

// Named for lookups only: the record is not registered in the reflection database.
REFLECT_TYPE_NAME(struct, ECS::HitResult)
