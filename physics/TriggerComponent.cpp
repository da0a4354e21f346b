/*
 * Lets a trigger call a script function on the others that share its channel name. SetChannel
 * enters a trigger in the registry; Unregister takes it out on request, and Leave does so on
 * assignment and destruction. The registry holds bare pointers, so a dying trigger has to take its
 * entry along. Fire gathers its receivers before calling any script, because scripts can change
 * the registry meanwhile.
 */
#include "physics/TriggerComponent.h"

#include <iterator>
#include <vector>

#include "engine/reflection/AutoTypeRegister.h"
#include "physics/PhysicsScriptCalls.h"

std::unordered_multimap<std::string, ECS::TriggerComponent*>& TriggerChannelRegistry::Get()
{
    // Never destroyed: component pools may release their triggers after other statics are gone.
    static auto* registry = new std::unordered_multimap<std::string, ECS::TriggerComponent*>();
    return *registry;
}

bool TriggerChannelRegistry::Holds(const std::string& channel, const ECS::TriggerComponent* trigger)
{
    // Compares addresses without following them, so the pointer may belong to a trigger that has
    // since been destroyed.
    const auto range = Get().equal_range(channel);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == trigger)
            return true;
    return false;
}

namespace ECS
{
    // Takes only the two names; the Component part is default-built, not copied from the other
    // trigger.
    TriggerComponent::TriggerComponent(const TriggerComponent& other)
        : channel(other.channel), targetFunction(other.targetFunction)
    {
    }

    TriggerComponent& TriggerComponent::operator=(const TriggerComponent& other)
    {
        // Without this test, assigning a trigger to itself would take it off its channel.
        if (this == &other)
            return *this;
        Leave();
        channel = other.channel;
        targetFunction = other.targetFunction;
        return *this;
    }

    TriggerComponent::~TriggerComponent()
    {
        Leave();
    }

    void TriggerComponent::Leave()
    {
        if (!registered)
            return;
        // Every entry goes, wherever it sits: the channel text may have been changed behind the
        // registry's back (an editor, a preset load), and no entry may outlive this trigger.
        auto& registry = TriggerChannelRegistry::Get();
        // erase returns the next valid iterator, so the scan can go on after a removal.
        for (auto it = registry.begin(); it != registry.end();)
            it = it->second == this ? registry.erase(it) : std::next(it);
        registered = false;
    }

    // Searches only under the current channel text, unlike Leave, which scans the whole registry.
    // An unregistered trigger returns true and keeps its text.
    bool TriggerComponent::Unregister()
    {
        if (!registered)
            return true;
        auto& registry = TriggerChannelRegistry::Get();
        const auto range = registry.equal_range(channel);
        if (range.first == range.second)
            return false;
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second == this)
            {
                registry.erase(it);
                break;
            }
        }
        channel.clear();
        registered = false;
        return true;
    }

    void TriggerComponent::SetChannel(const std::string& name)
    {
        Unregister();
        // Still registered means that Unregister found no such channel; the move is then given up
        // and the old text stays.
        if (registered)
            return;
        channel = name;
        registered = true;
        TriggerChannelRegistry::Get().emplace(name, this);
    }

    int TriggerComponent::Fire(int argument)
    {
        if (!registered)
        {
            PhysicsScriptCalls::ReleaseArgument(argument);
            return -1;
        }
        // Callbacks may move or destroy triggers, this one included: work from copies and
        // call only receivers that are still on the channel.
        const std::string firedChannel = channel;
        // The firing trigger names the function; the receivers' own targetFunction plays no part.
        const std::string function = targetFunction;
        std::vector<TriggerComponent*> receivers;
        const auto range = TriggerChannelRegistry::Get().equal_range(firedChannel);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second != this)
                receivers.push_back(it->second);

        int count = 0;
        for (TriggerComponent* receiver : receivers)
        {
            // If A fires to B and C, and B's callback runs first and moves C away, C is skipped
            // and the count is 1.
            if (!TriggerChannelRegistry::Holds(firedChannel, receiver))
                continue;
            PhysicsScriptCalls::CallTriggerFunction(*receiver, function, argument);
            // Counts receivers tried: one whose script lacks the function or fails still counts.
            ++count;
        }
        // Released after the last call, because all receivers share this one reference.
        PhysicsScriptCalls::ReleaseArgument(argument);
        return count;
    }
}

namespace ECS
{
    void TriggerComponent::RegisterType()
    {
        // The registered flag is not a property, so a loaded trigger joins its channel separately,
        // as in TriggerSystem::OnSceneSwitch.
        Reflection::AutoTypeRegister<TriggerComponent>("TriggerComponent")
            .AddParent<Component>()
            .AddProperty("channel", &TriggerComponent::channel)
            .AddProperty("targetFunction", &TriggerComponent::targetFunction);
    }
}
