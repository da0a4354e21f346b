/*
 * Registers the reflected type NameComponent under its parent Component, exposing its name string
 * as a property.
 */
#include "engine/ecs/NameComponent.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void RegisterNameComponentTypes()
    {
        Reflection::AutoTypeRegister<NameComponent>("NameComponent")
            .AddParent<Component>()
            .AddProperty("name", &NameComponent::name);
    }
}
