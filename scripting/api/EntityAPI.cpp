#include "engine/ecs/EntityID.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ClassConventions.h"

// Step 11: the class `Entity`, a value holding one EntityID. The component steps reopen it to add
// their getter methods.
void ScriptingSystem::InitAPI_Entity()
{
    const auto entity = luabridge::GetGlobalNamespace(luaState).BeginClass<EntityID>("Entity");
    ScriptAPI::AddTypeMembers(entity, "Entity");
    entity
        .AddConstructorFunction([](lua_State*) { return EntityID(); }) // arguments are ignored
        .AddData("ID", &EntityID::Id, false);
}
