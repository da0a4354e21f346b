#pragma once
#include <string>

#include "engine/ecs/EntityManager.h"
#include "scripting/api/ClassConventions.h"

namespace ScriptAPI
{
    namespace detail
    {
        // A script's reference to a component checks on every access that the component is still
        // the one its entity holds in the active world (the pool slot and the owner match).
        template <class T> bool ComponentStillExists(const void* object, std::uint64_t tag)
        {
            const EntityID id(tag);
            const int componentId = ECS::ComponentId<T>();
            EntityManager& world = EntityManager::Active();
            return world.HasComponent(id, componentId) && world.ElementAt(id.Index(), componentId) == object &&
                   static_cast<const T*>(object)->owner == id;
        }

        template <class T>
        const luabridge::ReferenceGuard componentGuard{[](const void* object)
                                                       { return static_cast<const T*>(object)->owner.Id; },
                                                       &ComponentStillExists<T>, "component no longer exists"};
    } // namespace detail

    // Where an entity getter of a component class is registered.
    enum GetterForms
    {
        GlobalGetter = 1, // Get<X>(entity) in _G
        EntityMethod = 2, // entity:Get<X>()
    };

    struct ComponentClassOptions
    {
        int getterForms = GlobalGetter | EntityMethod;
        bool componentId = true;          // publishes ComponentID.<X>
        bool constructor = true;          // `<X>()` makes a default value instance
        const char* getterName = nullptr; // "Get" + the class name by default
    };

    // The shape every component class takes: the getter (global and/or `Entity` method, the same
    // function), `ComponentID.<X>`, and the class with its special members, constructor and a
    // reference guard. The step then adds the class's own members to the returned class.
    template <class T>
    luabridge::Class<T> BeginComponentClass(lua_State* L, const std::string& luaName,
                                            const ComponentClassOptions& options = {})
    {
        const std::string getterName = options.getterName ? options.getterName : "Get" + luaName;
        const auto global = luabridge::GetGlobalNamespace(L);
        // One function serves as the global getter and as the Entity method.
        const auto get = [](const EntityID& entity) { return EntityGetComponent<T>(EntityManager::Active(), entity); };
        using Get = decltype(get);
        luabridge::detail::PushFunction<1>(L, get);
        const luabridge::LuaRef getter = luabridge::LuaRef::FromTop(L);
        if (options.getterForms & GlobalGetter)
        {
            luabridge::detail::RecordCallable<Get>(global.Path(), getterName.c_str(), luabridge::MemberKind::Function);
            getter.Push(L);
            luabridge::detail::RawSetField(L, global.Table(), getterName.c_str());
        }
        if (options.componentId)
            global.BeginNamespace("ComponentID").AddConstant(luaName.c_str(), ECS::ComponentId<T>());
        auto component = global.template BeginClass<T>(luaName.c_str());
        AddTypeMembers(component, luaName);
        if (options.constructor)
            component.template AddConstructor<>();
        component.SetReferenceGuard(&detail::componentGuard<T>);
        if (options.getterForms & EntityMethod)
        {
            const auto entity = global.template BeginClass<EntityID>("Entity");
            luabridge::detail::RecordCallable<Get>(entity.Path(), getterName.c_str(), luabridge::MemberKind::Method);
            getter.Push(L);
            luabridge::detail::RawSetField(L, entity.Metatable(), getterName.c_str());
        }
        return component;
    }
} // namespace ScriptAPI
