/*
 * Turns the Lua error value on top of a stack into a C++ exception that owns its text, and can
 * make Lua's panic path throw that same exception.
 */
#include "scripting/bind/LuaException.h"

#include <lua.hpp>

namespace luabridge
{
    namespace
    {
        std::string ErrorText(lua_State* L)
        {
            if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
                return lua_tostring(L, -1);
            return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
        }

        int Panic(lua_State* L)
        {
            throw LuaException(L, LUA_ERRRUN);
        }
    } // namespace

    // The text is copied before the pop, after which Lua may collect the string.
    LuaException::LuaException(lua_State* L, int status) : message(ErrorText(L)), status(status)
    {
        lua_pop(L, 1);
    }

    LuaException::LuaException(std::string message, int status) : message(std::move(message)), status(status) {}

    void InstallPanicHandler(lua_State* L)
    {
        lua_atpanic(L, &Panic);
    }
} // namespace luabridge
