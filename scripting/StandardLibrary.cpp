#include "scripting/StandardLibrary.h"

#include <algorithm>
#include <string>

#include <lua.hpp>

#include "engine/Engine.h"

namespace
{
    // load(chunk, name, mode, env) and loadfile(file, mode, env) with 'b' taken out of the mode:
    // upvalue 1 is the library's own function, upvalue 2 the position of its mode argument. The
    // arguments after the mode pass on as given: an absent env differs from an explicit nil.
    int TextOnly(lua_State* L)
    {
        const int modeAt = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
        const int count = std::max(lua_gettop(L), modeAt);
        lua_settop(L, count);
        std::string mode = luaL_optstring(L, modeAt, "bt");
        std::erase(mode, 'b');
        lua_pushstring(L, mode.c_str());
        lua_replace(L, modeAt);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, count, LUA_MULTRET);
        return lua_gettop(L);
    }

    int DoFileResults(lua_State* L, int, lua_KContext)
    {
        return lua_gettop(L) - 1;
    }

    // dofile(file): the library's, but text only.
    int DoFile(lua_State* L)
    {
        const char* file = luaL_optstring(L, 1, nullptr);
        lua_settop(L, 1);
        if (luaL_loadfilex(L, file, "t") != LUA_OK)
            return lua_error(L);
        lua_callk(L, 0, LUA_MULTRET, 0, &DoFileResults);
        return DoFileResults(L, 0, 0);
    }

    // require's searcher of Lua files (the second of package.searchers), text only; upvalue 1 is
    // the package table, whose path and searchpath it reads at each call, as the library's does.
    int SearchLuaFile(lua_State* L)
    {
        const char* name = luaL_checkstring(L, 1);
        lua_getfield(L, lua_upvalueindex(1), "searchpath");
        lua_pushvalue(L, 1);
        lua_getfield(L, lua_upvalueindex(1), "path");
        lua_call(L, 2, 2);
        if (lua_isnil(L, -2))
            return 1; // the files it tried
        lua_pop(L, 1);
        const char* file = lua_tostring(L, -1);
        if (luaL_loadfilex(L, file, "t") != LUA_OK)
            return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
        lua_pushvalue(L, -2);
        return 2; // the chunk, and the file it is given
    }

    int Exit(lua_State*)
    {
        Engine::Quit();
        return 0;
    }

    // table[name] = TextOnly over the function that is there now.
    void HoldToText(lua_State* L, int table, const char* name, int modeAt)
    {
        if (lua_getfield(L, table, name) != LUA_TFUNCTION)
        {
            lua_pop(L, 1);
            return;
        }
        lua_pushinteger(L, modeAt);
        lua_pushcclosure(L, &TextOnly, 2);
        lua_setfield(L, table, name);
    }
}

namespace StandardLibrary
{
    void Adapt(lua_State* L)
    {
        const int top = lua_gettop(L);
        lua_pushglobaltable(L);
        const int globals = lua_gettop(L);
        HoldToText(L, globals, "load", 3);
        HoldToText(L, globals, "loadfile", 2);
        lua_pushcfunction(L, &DoFile);
        lua_setfield(L, globals, "dofile");

        if (lua_getglobal(L, "package") == LUA_TTABLE &&
            lua_getfield(L, -1, "searchers") == LUA_TTABLE)
        {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, &SearchLuaFile, 1);
            lua_rawseti(L, -2, 2);
        }
        lua_settop(L, globals);

        if (lua_getglobal(L, "os") == LUA_TTABLE)
        {
            lua_pushcfunction(L, &Exit);
            lua_setfield(L, -2, "exit");
        }
        lua_settop(L, top);
    }
}
