#pragma once
#include <string>

#include "engine/ecs/Component.h"

namespace ECS
{
    // An entity's name; every entity built from an archetype gets the archetype's name.
    struct NameComponent : Component
    {
        std::string name;
    };

    void RegisterNameComponentTypes();
}

REFLECT_TYPE_NAME(struct, ECS::NameComponent)
