#include "physics/TriggerSystem.h"

#include <vector>

#include "assets/SceneSystem.h"
#include "engine/Messaging.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/TriggerComponent.h"

TriggerSystem::TriggerSystem() : SystemSingleton("Trigger System") {}

bool TriggerSystem::Startup()
{
    // One listener however often the system starts: a second rebuild of the same switch would find
    // every trigger registered by the first and leave the registry empty.
    auto* message = Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage);
    if (message != nullptr && message != heard)
    {
        message->Subscribe(Messaging::Bind(&TriggerSystem::OnSceneSwitch, this));
        heard = message;
    }
    return true;
}

void TriggerSystem::OnSceneSwitch(const std::string&)
{
    // The old scene's triggers left with their entities; a registered trigger held outside any
    // entity keeps its flag but loses its entry.
    auto& registry = TriggerChannelRegistry::Get();
    registry.clear();
    EntityManager& world = EntityManager::Active();
    for (EntityID id : ECS::View<ECS::TriggerComponent>(world))
    {
        auto* trigger = EntityGetComponent<ECS::TriggerComponent>(world, id);
        if (trigger == nullptr || trigger->registered)
            continue;
        trigger->registered = true;
        registry.emplace(trigger->channel, trigger);
    }
}

int TriggerSystem::FireChannel(const std::string& name, int argument)
{
    std::vector<ECS::TriggerComponent*> triggers;
    const auto range = TriggerChannelRegistry::Get().equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        triggers.push_back(it->second);

    int sum = 0;
    for (ECS::TriggerComponent* trigger : triggers)
    {
        // A callback may have moved or destroyed a trigger that has not fired yet.
        if (!TriggerChannelRegistry::Holds(name, trigger))
            continue;
        sum += trigger->Fire(PhysicsScriptCalls::CopyArgument(argument));
    }
    PhysicsScriptCalls::ReleaseArgument(argument);
    return sum;
}
