#pragma once
#include "engine/ecs/Component.h"
#include "engine/reflection/TypeName.h"

class BehaviorTree;

namespace ECS
{
    // Gives an entity a behaviour tree. The tree is an asset: copies of the component share it.
    struct BehaviorComponent : Component
    {
        BehaviorTree* Tree = nullptr;
        bool Started = false; // the behaviour system has prepared Tree for this component
        // The tree that was prepared; a different Tree is prepared again on its next visit.
        BehaviorTree* PreparedTree = nullptr;

        static void RegisterType();
    };
}

REFLECT_TYPE_NAME(struct, ECS::BehaviorComponent)
