#include "scripting/ScriptingSystem.h"

// Step 1 of the Lua API: the vector classes first, since every later step uses them. Ranges,
// random numbers and the additions to `math` join here.
void ScriptingSystem::InitAPI_Math()
{
    InitAPI_Vec2();
    InitAPI_Vec3();
    InitAPI_Vec4();
}
