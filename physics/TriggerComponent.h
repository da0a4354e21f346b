#pragma once
#include <string>
#include <unordered_map>

#include "engine/ecs/Component.h"

namespace ECS
{
    struct TriggerComponent;
}

// Every registered trigger under its channel name. Triggers hold an entry exactly while their
// `registered` flag is set; the map lives until the process ends, so triggers destroyed late
// can still leave it.
class TriggerChannelRegistry
{
public:
    static std::unordered_multimap<std::string, ECS::TriggerComponent*>& Get();
    // Whether the trigger has an entry under that channel name.
    static bool Holds(const std::string& channel, const ECS::TriggerComponent* trigger);
};

namespace ECS
{
    // Puts its entity on a named channel; firing it calls a script function on every other
    // trigger of the channel.
    struct TriggerComponent : Component
    {
        TriggerComponent() = default;
        // Copies are never registered.
        TriggerComponent(const TriggerComponent& other);
        TriggerComponent& operator=(const TriggerComponent& other);
        ~TriggerComponent();

        // Leaves the channel (which becomes empty); false when the registry lost this trigger's channel.
        bool Unregister();
        // Moves the trigger to the named channel, registering it.
        void SetChannel(const std::string& name);
        // Calls `targetFunction` on every other trigger of the channel with the argument (a Lua
        // registry reference, released here); returns how many there were, -1 when unregistered.
        int Fire(int argument);

        std::string channel;
        std::string targetFunction;
        bool registered = false;

        static void RegisterType();

    private:
        // Unregisters for good, wherever the registry holds this trigger.
        void Leave();
    };
}

REFLECT_TYPE_NAME(struct, ECS::TriggerComponent)
