#pragma once
#include <cstdint>

#include "engine/ecs/Component.h"

namespace ECS
{
    // Animation data for scripts (Entity.GetAnimationComponent). No system reads it and it has no
    // reflection record, so it is never saved, loaded or inspected; copies keep every field.
    struct alignas(8) AnimationComponent : Component
    {
        std::uint64_t clip = 0;
        bool playing = true;
        std::uint64_t startTime = 0;
        std::uint64_t endTime = 0;
        std::uint32_t frame = 0;
        std::uint32_t frameCount = 0;
    };
}

REFLECT_TYPE_NAME(struct, ECS::AnimationComponent)
