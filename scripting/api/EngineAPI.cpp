/*
 * Publishes engine and window controls to Lua as one table bound straight to `Engine` functions.
 */
#include "engine/Engine.h"
#include "engine/WindowSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `Engine`: quitting, the cursor, the resolution and full screen.
void ScriptingSystem::InitAPI_Engine()
{
    // The two build constants are numbers, and Lua counts 0 as true, so scripts must compare them
    // with 1. `IsCursorShown` is a property read without parentheses, whereas `isFullscreen` is a
    // function and has to be called.
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Engine")
        .AddFunction("Quit", &Engine::Quit)
        .AddConstant("IsDebugBuild", 0)
        .AddConstant("IsTestBuild", 1)
        .AddFunction("ShowCursor", &Engine::ShowCursor)
        .AddFunction("HideCursor", &Engine::HideCursor)
        .AddProperty("IsCursorShown", &Engine::IsCursorShown)
        .AddFunction("SetResolution", &Engine::SetResolution)
        .AddFunction("GetResolution", &Engine::GetResolution)
        .AddFunction("EnableFullscreen", &Engine::EnableFullscreen)
        .AddFunction("DisableFullscreen", &Engine::DisableFullscreen)
        .AddFunction("isFullscreen", &Engine::IsFullscreen)
        .EndNamespace();
}
