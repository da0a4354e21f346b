#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

namespace ECS
{
    // The last contact found with a collider as the first of a pair; also the "OnCollision" payload.
    struct CollisionInfo
    {
        std::uint64_t ID1 = 0xFFFFFFFF00000000ull;
        std::uint64_t ID2 = 0xFFFFFFFF00000000ull;
        std::int32_t Layer = 0;
        glm::vec2 MTV{0.0f, 0.0f};
        glm::vec2 normal{0.0f, 0.0f};
    };
}
