#include "graphics/Light.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 17: the Light component class.
void ScriptingSystem::InitAPI_Light()
{
    ScriptAPI::BeginComponentClass<ECS::Light>(luaState, "Light");
}
