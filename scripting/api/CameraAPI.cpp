#include "graphics/Camera.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 16: the Camera component class, reached from an entity only (the render layers join here).
void ScriptingSystem::InitAPI_Camera()
{
    ScriptAPI::BeginComponentClass<ECS::Camera>(luaState, "Camera", {.getterForms = ScriptAPI::EntityMethod});
}
