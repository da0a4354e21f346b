/*
 * Calls a component's Lua functions and keeps its instance data in step with the script file. A
 * call goes through only for a started component that has a script and an instance table, and it
 * runs under a time limit. ReloadScript reads the fields anew when the file or its path has
 * changed, then merges the new defaults into the existing table so that saved values survive.
 */
#include "scripting/ScriptComponent.h"

#include <vector>

#include "engine/LogSystem.h"
#include "engine/reflection/AutoTypeRegister.h"
#include "scripting/Script.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptReload.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/CallTimeLimit.h"

using luabridge::LuaRef;

namespace ECS
{
    LuaRef ScriptComponent::CallFunction(ScriptComponent& component, const std::string& name, const LuaRef& argument)
    {
        if (component.Data.table.IsNil() || !component.started || component.instance == nullptr)
            return LuaRef();
        const LuaRef function = component.instance->GetFunction(name);
        if (function.IsNil())
            return LuaRef();
        // The limit lasts until this scope ends, so it must be a named object to cover the call in
        // the return statement.
        const luabridge::CallTimeLimit limit(function.State(), component.instance->name.c_str(), name.c_str());
        return function(argument);
    }

    LuaRef ScriptComponent::CallFunction(ScriptComponent& component, const std::string& name, const LuaRef& instance,
                                         const LuaRef& argument)
    {
        if (component.Data.table.IsNil() || !component.started || component.instance == nullptr)
            return LuaRef();
        const LuaRef function = component.instance->GetFunction(name);
        if (function.IsNil())
            return LuaRef();
        const luabridge::CallTimeLimit limit(function.State(), component.instance->name.c_str(), name.c_str());
        return function(instance, argument);
    }

    bool ScriptComponent::ReloadScript(ScriptComponent* component)
    {
        if (component == nullptr)
            return false;
        ScriptData& data = component->Data;
        const Script* script = component->instance;
        if (script == nullptr)
        {
            // Without a script there are no fields and the table is nil, which also makes
            // CallFunction return nil.
            data.path.clear();
            data.scriptClass.clear();
            data.fields.clear();
            data.table = LuaRef(ScriptingSystem::luaState);
            return true;
        }
        if (script->scriptFile.empty() || script->name.empty())
        {
            // A script whose file could not be read says nothing about the fields: keep them.
            LogWarning("Script data kept as it was: the script \"%s\" has no readable class", script->scriptFile.c_str());
            return false;
        }

        const auto fileTime = ScriptReload::FileWriteTime(script->scriptFile);
        if (!fileTime)
            return false;
        // A changed path forces the rebuild even when the script's stamp is as recent as its file.
        const bool pathChanged = data.path != script->scriptFile;
        if (pathChanged)
            data.path = script->scriptFile;
        // With a stamp of 100 and the same path, a file time of 100 ends here and one of 120 goes
        // on.
        if (script->writeTime >= *fileTime && !pathChanged)
            return false;

        // LoadScriptData appends to this list, so the old entries must go first; the HasField test
        // below relies on finding just the current ones.
        data.fields.clear();
        const LuaRef defaults = ScriptParser::LoadScriptData(script->scriptFile, data.fields);
        data.scriptClass = ScriptParser::GetScriptName(script->scriptFile);
        if (data.table.IsNil())
        {
            data.table = defaults;
            return true;
        }
        // Saved values of fields still marked stay; new fields get their defaults; the rest goes.
        for (const auto& [key, value] : defaults)
            if (data.table[key].IsNil())
                data.table.Set(key, value);
        // Keys are gathered first and removed afterwards, so the table is not changed while it is
        // walked. If the file no longer marks `speed`, that key is set to nil, which removes it
        // from a Lua table.
        std::vector<LuaRef> dropped;
        for (const auto& [key, value] : data.table)
            if (!data.HasField(key.ToString()))
                dropped.push_back(key);
        for (const LuaRef& key : dropped)
            data.table.Set(key, LuaRef(ScriptingSystem::luaState));
        return true;
    }

    void RegisterScriptComponentTypes()
    {
        Reflection::AutoTypeRegister<ScriptComponent>("ScriptComponent")
            .AddParent<Component>()
            .AddProperty("instance", &ScriptComponent::instance)
            .AddProperty("Data", &ScriptComponent::Data, "Properties");
    }
}
