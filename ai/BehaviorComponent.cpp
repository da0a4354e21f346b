/*
 * Registers the component for reflection with Tree as its one listed property; Started and
 * PreparedTree stay runtime state.
 */
#include "ai/BehaviorComponent.h"

#include "ai/BehaviorTree.h"
#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void BehaviorComponent::RegisterType()
    {
        Reflection::AutoTypeRegister<BehaviorComponent>("BehaviorComponent")
            .AddParent<Component>()
            .AddProperty("Tree", &BehaviorComponent::Tree, "Default", true);
    }
}
