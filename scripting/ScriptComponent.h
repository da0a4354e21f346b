#pragma once
#include <string>

#include "engine/ecs/Component.h"
#include "scripting/ScriptData.h"

struct Script;

namespace ECS
{
    // Attaches a Lua class to an entity: the script asset and the entity's own instance data,
    // whose table is the instance passed to every callback.
    struct ScriptComponent : Component
    {
        bool started = false;
        Script* instance = nullptr; // owned by the asset manager
        ScriptData Data;

        // Calls the named function of the script with one argument when the component is started;
        // nil otherwise. A Lua error reaches the caller as a LuaException.
        static luabridge::LuaRef CallFunction(ScriptComponent& component, const std::string& name,
                                              const luabridge::LuaRef& argument);
        // The same with two arguments, `instance` first (the form physics, triggers and perception
        // use: function(instance, argument)).
        static luabridge::LuaRef CallFunction(ScriptComponent& component, const std::string& name,
                                              const luabridge::LuaRef& instance, const luabridge::LuaRef& argument);
        // Rebuilds the data's fields and defaults from the current script file, keeping the saved
        // values of fields that are still marked. True when the data was rebuilt or cleared.
        static bool ReloadScript(ScriptComponent* component);
    };

    void RegisterScriptComponentTypes();
}

REFLECT_TYPE_NAME(struct, ECS::ScriptComponent)
