#pragma once
#include "engine/ecs/EntityID.h"
#include "engine/reflection/TypeName.h"

namespace ECS
{
    // Base of every component: a plain record attached to at most one entity.
    // The virtual function makes every component polymorphic, so a Component* can be
    // tested for its dynamic type (reflection's isA and castFromComponent).
    struct Component
    {
        // Every place that ends a component (its type's record, reflection, the Lua binding, a
        // container) ends the whole component, whichever type it holds it as.
        virtual ~Component() = default;
        virtual void Polymorphic() {}

        EntityID owner;
    };
}

REFLECT_TYPE_NAME(struct, ECS::Component)
