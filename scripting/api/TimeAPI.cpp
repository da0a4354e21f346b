#include "engine/Engine.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `Time`: frame and fixed-step times, read afresh at every use; only the time
// scale can be written (a negative scale is stored as 0).
void ScriptingSystem::InitAPI_Time()
{
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Time")
        .AddProperty("deltaTime", &Time::deltaTime)
        .AddProperty("fixedDeltaTime", &Time::fixedDeltaTime)
        .AddProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .AddProperty("unscaledFixedDeltaTime", &Time::unscaledFixedDeltaTime)
        .AddProperty("timeSinceStartup", &Time::timeSinceStartup)
        .AddProperty("timeScale", &Time::GetTimeScale, &Time::SetTimeScale)
        .EndNamespace();
}
