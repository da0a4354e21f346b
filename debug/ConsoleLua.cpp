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
    // How console lines are named in errors and by the time limit.
    const char* const ConsoleName = "console";

    // Returns the environment table for console chunks. The metatable is hidden, so neither the
    // real global table nor the closures can be reached through it.
    const char* const EnvironmentSource = R"(
local G = _G
local blocked = { io = true, package = true, require = true, dofile = true, loadfile = true,
                  load = true, debug = true, _G = true }
local os = { clock = G.os.clock, time = G.os.time, date = G.os.date, difftime = G.os.difftime,
             exit = G.os.exit }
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
    namespace
    {
        // A console line's Lua error, logged as every other Lua error is.
        void Report(lua_State* L)
        {
            const char* text = lua_tostring(L, -1);
            ScriptingSystem::ReportLuaError(ConsoleName, text ? text : "");
        }

        int ToText(lua_State* L)
        {
            luaL_tolstring(L, 1, nullptr);
            return 1;
        }
    }

    bool Run(const std::string& chunk)
    {
        lua_State* L = ScriptingSystem::luaState;
        if (L == nullptr)
            return false;
        const int top = lua_gettop(L);
        bool ok = false;
        bool report = true;
        {
            // A typed line that never ends is stopped like any other Lua the engine runs.
            const luabridge::CallTimeLimit limit(L, ConsoleName);
            if (ScriptingSystem::LoadChunk(L, chunk, chunk) == LUA_OK)
            {
                if (luaL_loadstring(L, EnvironmentSource) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
                {
                    lua_pushstring(L, "the console's Lua environment could not be made");
                }
                else
                {
                    // The chunk's first upvalue is its _ENV.
                    lua_setupvalue(L, -2, 1);
                    ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
                }
            }
            // Asked while the limit holds: a line that os.exit ended is no error, as a script's is not.
            report = ok || luabridge::CallTimeLimit::ClaimReport();
        }
        // Reported once the limit has ended, so that a stop is logged as it is.
        if (!ok && report)
            Report(L);
        lua_settop(L, top);
        return ok;
    }

    std::string GlobalText(const std::string& name)
    {
        lua_State* L = ScriptingSystem::luaState;
        if (L == nullptr)
            return "nil";
        const int top = lua_gettop(L);
        std::string text = "nil";
        if (lua_getglobal(L, "Globals") == LUA_TTABLE)
        {
            lua_getfield(L, -1, name.c_str());
            const int value = lua_gettop(L);
            lua_pushcfunction(L, &ToText);
            lua_pushvalue(L, value);
            bool ok = false;
            {
                const luabridge::CallTimeLimit limit(L, ConsoleName);
                ok = lua_pcall(L, 1, 1, 0) == LUA_OK;
            }
            if (!ok)
            {
                Report(L);
                lua_pushfstring(L, "%s: %p", luaL_typename(L, value), lua_topointer(L, value));
            }
            std::size_t length = 0;
            const char* chars = lua_tolstring(L, -1, &length);
            if (chars != nullptr)
                text.assign(chars, length);
        }
        lua_settop(L, top);
        return text;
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
        if (Run(code))
            LogMessage("Ran Lua Code: %s on Entity: %s", code.c_str(), tagText.c_str());
    }
}
