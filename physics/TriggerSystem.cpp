#include "physics/TriggerSystem.h"

#include <vector>

#include "physics/PhysicsScriptCalls.h"
#include "physics/TriggerComponent.h"

TriggerSystem::TriggerSystem() : SystemSingleton("Trigger System") {}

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
