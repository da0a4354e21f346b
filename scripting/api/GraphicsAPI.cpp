#include "graphics/Graphics.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 15: the Graphics component class (the palette joins here).
void ScriptingSystem::InitAPI_Graphics()
{
    ScriptAPI::BeginComponentClass<ECS::Graphics>(luaState, "Graphics");
}
