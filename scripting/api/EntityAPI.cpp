#include <string>

#include "engine/ecs/EntityID.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "graphics/render/AnimationComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ClassConventions.h"

// The class `Entity`, a value holding one EntityID. The component steps reopen it to add their
// getter methods.
namespace
{
    std::string GetName(const EntityID& entity)
    {
        const auto* name = EntityGetComponent<ECS::NameComponent>(EntityManager::Active(), entity);
        return name ? name->name : "unnamed entity";
    }

    // A dead entity can hold no name: the assignment is ignored.
    void SetName(const EntityID& entity, const std::string& text)
    {
        EntityManager& world = EntityManager::Active();
        auto* name = EntityGetComponent<ECS::NameComponent>(world, entity);
        if (name == nullptr)
            name = EntityManager::AddComponent<ECS::NameComponent>(world, entity);
        if (name != nullptr)
            name->name = text;
    }
} // namespace

void ScriptingSystem::InitAPI_Entity()
{
    const auto entity = luabridge::GetGlobalNamespace(luaState).BeginClass<EntityID>("Entity");
    ScriptAPI::AddTypeMembers(entity, "Entity");
    entity
        .AddConstructorFunction([](lua_State*) { return EntityID(); }) // arguments are ignored
        .AddData("ID", &EntityID::Id, false)
        .AddProperty("name", &GetName, &SetName)
        // No Lua class exists for the animation component: an entity that has one raises "The
        // class is not registered in LuaBridge", one without answers nil.
        .AddFunction("GetAnimationComponent",
                     [](const EntityID& entity)
                     { return EntityGetComponent<ECS::AnimationComponent>(EntityManager::Active(), entity); });
}
