#include "engine/ecs/Transform.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 14: the Transform component class.
void ScriptingSystem::InitAPI_Transform()
{
    ScriptAPI::BeginComponentClass<ECS::Transform>(luaState, "Transform");
}
