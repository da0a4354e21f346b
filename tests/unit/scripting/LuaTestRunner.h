#pragma once
#include <string>

#include <gtest/gtest.h>

#include "scripting/bind/Binder.h"

namespace LuaTest
{
    // Runs a chunk in protected mode and restores the stack: the error text, or "" on success.
    inline std::string Run(lua_State* L, const std::string& code)
    {
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }

    // The value of an expression (nil, with a test failure, when it raises).
    inline luabridge::LuaRef Eval(lua_State* L, const std::string& expression)
    {
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, ("return " + expression).c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
            lua_settop(L, top);
            return luabridge::LuaRef(L);
        }
        return luabridge::LuaRef::FromTop(L);
    }
} // namespace LuaTest
