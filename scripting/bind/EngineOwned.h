#pragma once
#include <string>

#include "scripting/bind/ArgumentCheck.h"
#include "scripting/bind/Stack.h"

namespace luabridge
{
    // The setter of a pointer member that may hold only objects the engine owns (assets, trees):
    // nil clears it; an instance that Lua owns (made by a constructor or returned by value) would
    // dangle once collected, so it is refused with the Lua error "<member>: <problem>"; a value of
    // another class is refused by the conversion ("%s expected, got %s"). Bind it with
    // `.AddProperty(name, getter, EngineOwnedSetter(&C::member, "Class.member"))`.
    template <class C, class P> auto EngineOwnedSetter(P* C::*member, const char* memberName)
    {
        return [member, memberName](C& object, lua_State* L)
        {
            P* value = Stack<P*>::Get(L, 2);
            Require(value == nullptr || !IsLuaOwned<P>(L, 2), memberName,
                    "only nil or an object owned by the engine can be assigned");
            object.*member = value;
        };
    }
} // namespace luabridge
