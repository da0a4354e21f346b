/*
 * Connects the physics hooks to Lua. The two calling hooks share CallScript, which finds the
 * entity's script, checks that it can be called and builds the argument last; the two reference
 * hooks work on the Lua registry directly.
 */
#include "physics/PhysicsScriptHooks.h"

#include <lua.hpp>

#include "engine/ecs/EntityManager.h"
#include "physics/CollisionInfo.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/TriggerComponent.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

using luabridge::LuaRef;

namespace
{
    // Calls function(instance, argument) on the started script of the entity; a Lua error (a
    // value that cannot reach Lua included) is reported as that script's and goes no further.
    template <class MakeArgument>
    void CallScript(EntityID entity, const std::string& function, MakeArgument makeArgument)
    {
        lua_State* L = ScriptingSystem::luaState;
        auto* component = EntityGetComponent<ECS::ScriptComponent>(EntityManager::Active(), entity);
        // Each test guards the next: GetFunction is reached only with a live state and a started
        // instance. A script without the function is skipped silently.
        if (!L || component == nullptr || !component->started || component->instance == nullptr ||
            component->instance->GetFunction(function).IsNil())
            return;
        const Script* script = component->instance;
        const luabridge::CallTimeLimit limit(L, script->name.c_str(), function.c_str());
        try
        {
            // The argument is built here, so nothing is converted for a script that will not be
            // called.
            ECS::ScriptComponent::CallFunction(*component, function, component->Data.table, makeArgument(L));
        }
        catch (const luabridge::LuaException& error)
        {
            ScriptingSystem::ReportLuaError(error, script);
        }
    }
}

void InstallPhysicsScriptHooks()
{
    PhysicsScriptCalls::Hooks& hooks = PhysicsScriptCalls::Get();
    hooks.onCollision = [](const ECS::CollisionInfo& info) {
        CallScript(info.ID1, "onCollision", [&info](lua_State* L) { return luabridge::ToRef(L, info); });
    };
    hooks.triggerFunction = [](const ECS::TriggerComponent& receiver, const std::string& function, int argument) {
        CallScript(receiver.owner, function, [argument](lua_State* L) {
            // Reading the slot leaves the reference in place, so Fire can pass the same one to
            // each receiver.
            lua_rawgeti(L, LUA_REGISTRYINDEX, argument);
            return LuaRef::FromTop(L);
        });
    };
    hooks.copyArgument = [](int argument) {
        lua_State* L = ScriptingSystem::luaState;
        if (!L)
            return LUA_REFNIL;
        lua_rawgeti(L, LUA_REGISTRYINDEX, argument);
        // luaL_ref pops the value just pushed, which keeps the stack balanced, and gives it a slot
        // that is released separately from the original. A nil comes back as the nil reference.
        return luaL_ref(L, LUA_REGISTRYINDEX);
    };
    hooks.releaseArgument = [](int argument) {
        if (lua_State* L = ScriptingSystem::luaState)
            luaL_unref(L, LUA_REGISTRYINDEX, argument);
    };
}
