#include "physics/Collider.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 19: the Collider component class (the shapes, layers, collision records and ray cast join here).
void ScriptingSystem::InitAPI_Collider()
{
    ScriptAPI::BeginComponentClass<ECS::Collider>(luaState, "Collider");
}
