#pragma once
#include <string>

#include "engine/ecs/Component.h"

namespace ECS
{
    // A free text by which game code groups entities; compared exactly.
    struct Tag : Component
    {
        std::string text;
    };

    void RegisterTagTypes();
}

REFLECT_TYPE_NAME(struct, ECS::Tag)
