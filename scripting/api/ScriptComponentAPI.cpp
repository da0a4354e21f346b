#include <string>

#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// The ScriptComponent class: a script's view of an entity's script component, its instance
// table and the class name the refresh recorded.
namespace
{
    luabridge::LuaRef GetData(const ECS::ScriptComponent& component)
    {
        return component.Data.table;
    }

    // Later callbacks receive the assigned table; anything but a table or nil would break them.
    void SetData(ECS::ScriptComponent& component, const luabridge::LuaRef& value)
    {
        luabridge::Require(value.IsNil() || value.IsTable(), "ScriptComponent.data",
                           std::string("a table or nil expected, got ") + value.TypeName());
        component.Data.table = value;
    }
} // namespace

void ScriptingSystem::InitAPI_ScriptComponent()
{
    ScriptAPI::BeginComponentClass<ECS::ScriptComponent>(luaState, "ScriptComponent",
                                                         {.constructor = false, .getterName = "GetScript"})
        .AddProperty("data", &GetData, &SetData)
        .AddProperty("name", [](const ECS::ScriptComponent& component) { return component.Data.scriptClass; });
}
