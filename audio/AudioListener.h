#pragma once
#include "engine/ecs/Component.h"

namespace ECS
{
    // The ears: the first entity of the active world that has one is the listener.
    struct AudioListener : Component
    {
        // World units at which a source of volume 1 falls silent.
        float hearingDistance = 1000.0f;
        // Horizontal offset in world units at which a source of volume 1 is panned fully to one side.
        float fullPanDistance = 200.0f;

        static void RegisterType();
    };
} // namespace ECS

REFLECT_TYPE_NAME(struct, ECS::AudioListener)
