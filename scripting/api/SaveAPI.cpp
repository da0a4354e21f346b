#include "engine/Save.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `Save`: typed values in the two save documents, the global one when the last
// argument is true and the local one otherwise (nil included). A stored value of another JSON type
// reaches the script as a Lua error with the JSON library's text.
void ScriptingSystem::InitAPI_Save()
{
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Save")
        .AddFunction("GetInt", &Save::GetInt)
        .AddFunction("SetInt", &Save::SetInt)
        .AddFunction("GetFloat", &Save::GetFloat)
        .AddFunction("SetFloat", &Save::SetFloat)
        .AddFunction("GetString", &Save::GetString)
        .AddFunction("SetString", &Save::SetString)
        .EndNamespace();
}
