#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "physics/Collider.h"
#include "physics/Physics.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `EntityManager`: creating, finding, querying and destroying entities of the active
// world. Entities arrive as `Entity` values (ids); a dead id answers nil, false or nothing.
namespace
{
    EntityManager& World()
    {
        return EntityManager::Active();
    }

    // A new table {1: f(id1), 2: f(id2), ...} of the live entities that pass `keep`, in index order.
    template <class Keep, class PushEntry> int PushEntities(lua_State* L, Keep keep, PushEntry pushEntry)
    {
        lua_newtable(L);
        lua_Integer next = 1;
        for (const EntityRecord& record : World().Records())
        {
            if (!World().IsLive(record.id) || !keep(record))
                continue;
            pushEntry(record.id);
            lua_rawseti(L, -2, next++);
        }
        return 1;
    }

    int PushEntityValues(lua_State* L, auto keep)
    {
        return PushEntities(L, keep, [L](EntityID id) { luabridge::Push(L, id); });
    }

    int GetAllEntities(lua_State* L)
    {
        return PushEntities(
            L, [](const EntityRecord&) { return true; },
            [L](EntityID id) { lua_pushinteger(L, static_cast<lua_Integer>(id.Id)); });
    }

    int GetEntitiesWithTag(lua_State* L)
    {
        const std::string tag = luabridge::Stack<std::string>::Get(L, 1);
        return PushEntityValues(L,
                                [&tag](const EntityRecord& record)
                                {
                                    const auto* t = EntityGetComponent<ECS::Tag>(World(), record.id);
                                    return t != nullptr && t->text == tag;
                                });
    }

    // The registered component type whose qualified name is "ECS::" + name; id -1 when none.
    ECS::ComponentInfo ComponentByName(const std::string& name)
    {
        const std::string qualified = "ECS::" + name;
        for (std::size_t id = 0; id < ECS::ComponentRegistry::Count(); ++id)
        {
            ECS::ComponentInfo info = ECS::ComponentRegistry::Get(static_cast<int>(id));
            if (info.id >= 0 && info.name == qualified)
                return info;
        }
        return {};
    }

    int PushNil(lua_State* L)
    {
        lua_pushnil(L);
        return 1;
    }

    // A failed lookup answers nil, a value the caller can test, not an empty list of results.
    int GetEntitiesWithComponent(lua_State* L)
    {
        ECS::ComponentInfo info;
        if (lua_type(L, 1) == LUA_TSTRING)
        {
            const std::string name = lua_tostring(L, 1);
            info = ComponentByName(name);
            if (!luabridge::Expect(info.id >= 0, "GetEntitiesWithComponent - `" + name + "` is not a component."))
                return PushNil(L);
        }
        else
        {
            info = ECS::ComponentRegistry::Get(static_cast<int>(luaL_checkinteger(L, 1)));
            if (!luabridge::Expect(info.id >= 0, "GetEntitiesWithComponent - This is not a component. Did you use "
                                                 "the ComponentID enum?"))
                return PushNil(L);
        }
        const int componentId = info.id;
        return PushEntityValues(L,
                                [componentId](const EntityRecord& record) {
                                    return World().GetComponent(record.id, componentId, true) != nullptr;
                                });
    }

    // Entities are returned as values; nil stands for "no entity".
    int PushEntityOrNil(lua_State* L, EntityID id)
    {
        if (id.IsValid())
            luabridge::Push(L, id);
        else
            lua_pushnil(L);
        return 1;
    }

    int FindEntityByName(lua_State* L)
    {
        return PushEntityOrNil(L, EntityManager::FindEntityByName(luabridge::Stack<std::string>::Get(L, 1)));
    }

    int Instantiate(lua_State* L)
    {
        return PushEntityOrNil(L, EntityManager::Instantiate(luabridge::Stack<std::string>::Get(L, 1)));
    }

    // The new entity is placed at the position (a local position for the same world point under a
    // parent); without a transform nil comes back, although the entity stays.
    int InstantiateAt(lua_State* L)
    {
        const std::string name = luabridge::Stack<std::string>::Get(L, 1);
        const glm::vec3 position = luabridge::Stack<glm::vec3>::Get(L, 2);
        const EntityID id = EntityManager::Instantiate(name);
        auto* transform = EntityGetComponent<ECS::Transform>(World(), id);
        if (transform == nullptr)
            return PushEntityOrNil(L, EntityID::Invalid());
        transform->SetGlobalPosition(position);
        return PushEntityOrNil(L, id);
    }

    // Invalid or dead entities give false; ids outside 0..31 raise "invalid bitset position".
    bool RemoveComponent(const EntityID& entity, int componentId)
    {
        if (!World().HasComponent(entity, componentId))
            return false;
        World().GetComponent(entity, componentId, true); // the owner warnings
        World().RemoveComponent(entity, componentId);
        return true;
    }

    template <class T> T* Add(const EntityID& entity)
    {
        return EntityManager::AddComponent<T>(World(), entity);
    }
} // namespace

void ScriptingSystem::InitAPI_EntityManager()
{
    using luabridge::Forms;
    using Entities = std::vector<EntityID>;
    using EntityOrNil = std::optional<EntityID>;
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("EntityManager")
        .AddFunction("Destroy", [](const EntityID& entity) { World().DestroyEntity(entity); })
        .AddFunction("GetAllEntities", &GetAllEntities, Forms<std::vector<std::int64_t>()>())
        .AddFunction("GetEntitiesWithTag", &GetEntitiesWithTag, Forms<Entities(std::string)>())
        .AddFunction("GetEntitiesWithComponent", &GetEntitiesWithComponent,
                     Forms<std::optional<Entities>(std::string), std::optional<Entities>(std::int32_t)>())
        .AddFunction("FindEntityByName", &FindEntityByName, Forms<EntityOrNil(std::string)>())
        .AddFunction("SpawnEntity", [] { return World().CreateEntity(); })
        .AddFunction("Instantiate", &Instantiate, Forms<EntityOrNil(std::string)>())
        .AddFunction("InstantiateAt", &InstantiateAt, Forms<EntityOrNil(std::string, glm::vec3)>())
        .AddFunction("RemoveComponent", &RemoveComponent)
        .AddFunction("AddTransform", &Add<ECS::Transform>)
        .AddFunction("AddGraphics", &Add<ECS::Graphics>)
        .AddFunction("AddPhysics", &Add<ECS::Physics>)
        .AddFunction("AddCollider", &Add<ECS::Collider>)
        .EndNamespace();
}
