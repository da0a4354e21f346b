#include "physics/Physics.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 20: the Physics component class.
void ScriptingSystem::InitAPI_Physics()
{
    ScriptAPI::BeginComponentClass<ECS::Physics>(luaState, "Physics");
}
