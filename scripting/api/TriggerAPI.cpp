#include "physics/TriggerComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 24: the trigger component as the class `Trigger` (the channel-wide firing joins here).
// Calling the class copies another trigger; copies are never registered on a channel.
void ScriptingSystem::InitAPI_Trigger()
{
    ScriptAPI::BeginComponentClass<ECS::TriggerComponent>(luaState, "Trigger", {.constructor = false})
        .AddConstructorFunction([](const ECS::TriggerComponent& other) { return other; });
}
