/*
 * Finds a script's function by name and gives the reflection database the types that script data
 * is written with; ScriptParser looks such types up by name when it saves a value.
 */
#include "scripting/Script.h"

#include "engine/reflection/AutoTypeRegister.h"
#include "scripting/ScriptData.h"

luabridge::LuaRef Script::GetFunction(const std::string& functionName) const
{
    // A linear scan: the first entry of that name wins, and an unknown name gives a nil reference.
    for (const Function& entry : functions)
        if (entry.name == functionName)
            return entry.function;
    return luabridge::LuaRef();
}

void RegisterScriptTypes()
{
    Reflection::AutoTypeRegister<Script>("Script")
        .AddProperty("name", &Script::name)
        .AddProperty("scriptFile", &Script::scriptFile);
    Reflection::AutoTypeRegister<Script*>("Script*");
    Reflection::AutoTypeRegister<ScriptData>("ScriptData");
    Reflection::AutoTypeRegister<void*>("VoidPointer");
    // The leaf types that script data is written as.
    Reflection::RegisterImplicitly<int>();
    Reflection::RegisterImplicitly<float>();
    Reflection::RegisterImplicitly<double>();
    Reflection::RegisterImplicitly<bool>();
    Reflection::RegisterImplicitly<std::string>();
}
