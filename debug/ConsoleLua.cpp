#include "debug/ConsoleLua.h"

#include <lua.hpp>

#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/CallTimeLimit.h"

namespace
{
    // Returns the environment table for console chunks. The metatable is hidden, so neither the
    // real global table nor the closures can be reached through it.
    const char* const EnvironmentSource = R"(
local G = _G
local blocked = { io = true, package = true, require = true, dofile = true, loadfile = true,
                  load = true, debug = true, _G = true }
local os = { clock = G.os.clock, time = G.os.time, date = G.os.date, difftime = G.os.difftime }
return setmetatable({}, {
    __index = function(_, key)
        if key == "os" then return os end
        if blocked[key] then return nil end
        return G[key]
    end,
    __newindex = function(_, key, value) G[key] = value end,
    __metatable = false,
})
)";
}

namespace ConsoleLua
{
    bool Run(const std::string& chunk, std::string& error)
    {
        lua_State* L = ScriptingSystem::luaState;
        if (L == nullptr)
        {
            error = "there is no Lua state";
            return false;
        }
        const int top = lua_gettop(L);
        bool ok = false;
        // A typed line that never ends is stopped like any other Lua the engine runs.
        const luabridge::CallTimeLimit limit(L, "console");
        // Text only: Lua does not check precompiled chunks, and a damaged one crashes the interpreter.
        if (luaL_loadbufferx(L, chunk.data(), chunk.size(), chunk.c_str(), "t") != LUA_OK)
        {
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        }
        else if (luaL_loadstring(L, EnvironmentSource) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            error = "the console's Lua environment could not be made";
        }
        else
        {
            // The chunk's first upvalue is its _ENV.
            lua_setupvalue(L, -2, 1);
            ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
            if (!ok)
                error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        }
        lua_settop(L, top);
        return ok;
    }

    void RunOnEntity(EntityID entity, const std::string& code)
    {
        lua_State* L = ScriptingSystem::luaState;
        EntityManager& world = EntityManager::Active();
        auto* component = EntityGetComponent<ECS::ScriptComponent>(world, entity);
        const auto* tag = EntityGetComponent<ECS::Tag>(world, entity);
        if (component == nullptr || tag == nullptr || L == nullptr)
            return;
        const std::string tagText = tag->text;
        component->Data.table.Push(L);
        lua_setglobal(L, "e");
        std::string error;
        if (Run(code, error))
            LogMessage("Ran Lua Code: %s on Entity: %s", code.c_str(), tagText.c_str());
        else
            LogMessage("%s", error.c_str());
    }
}
