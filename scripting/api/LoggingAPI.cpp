#include "engine/LogSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `Logging`: a script's text goes to the log unchanged, never used as a format.
void ScriptingSystem::InitAPI_Logging()
{
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Logging")
        .AddFunction("Log", &Logging::Log)
        .AddFunction("LogWarning", &Logging::LogWarning)
        .AddFunction("LogError", &Logging::LogError)
        .EndNamespace();
}
