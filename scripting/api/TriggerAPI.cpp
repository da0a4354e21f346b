#include <string>

#include "physics/TriggerComponent.h"
#include "physics/TriggerSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

namespace
{
    // The value at stack index `index` as a registry reference; whoever fires releases it.
    int ArgumentReference(lua_State* L, int index)
    {
        lua_pushvalue(L, index);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
} // namespace

// Step 24: firing a channel, and the trigger component as the class `Trigger`. Calling the class
// copies another trigger; copies are never registered on a channel.
void ScriptingSystem::InitAPI_Trigger()
{
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("TriggerSystem")
        .AddFunction("FireChannel", [](const std::string& channel, lua_State* L)
                     { return TriggerSystem::FireChannel(channel, ArgumentReference(L, 2)); });

    ScriptAPI::BeginComponentClass<ECS::TriggerComponent>(luaState, "Trigger", {.constructor = false})
        .AddConstructorFunction([](const ECS::TriggerComponent& other) { return other; })
        .AddProperty(
            "channel", [](const ECS::TriggerComponent& trigger) { return trigger.channel; },
            [](ECS::TriggerComponent& trigger, const std::string& channel) { trigger.SetChannel(channel); })
        .AddData("targetFunction", &ECS::TriggerComponent::targetFunction)
        .AddFunction("Fire", [](ECS::TriggerComponent& trigger, lua_State* L)
                     { return trigger.Fire(ArgumentReference(L, 2)); });
}
