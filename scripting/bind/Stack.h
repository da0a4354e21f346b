#pragma once
#include <string>
#include <type_traits>

#include <lua.hpp>

#include "scripting/bind/Instance.h"
#include "scripting/bind/LuaRef.h"

// Conversions between Lua values and C++ values at the binding boundary.
//   Stack<T>::Get(L, index)  converts an argument (raising the conversion errors);
//   Stack<T>::Push(L, value) pushes a result.
// Class and enumeration types are bound classes (the Lua API wraps enumerations such as the render
// layer in value classes): taken by reference (nil is refused) and pushed as new value instances;
// pointers to them accept nil and are pushed as reference instances. Pass an enumeration as a
// number by converting it to its integer type.
namespace luabridge
{
    template <class T>
    inline constexpr bool IsBoundClass = (std::is_class_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, std::string> &&
                                         !std::is_same_v<T, LuaRef>;

    template <class T, class Enable = void> struct Stack;

    // Bound classes by value or reference.
    template <class T> struct Stack<T, std::enable_if_t<IsBoundClass<T>>>
    {
        static T& Get(lua_State* L, int index)
        {
            return *static_cast<T*>(detail::GetInstance(L, index, ClassKey<T>(), false)->object);
        }
        static void Push(lua_State* L, const T& value) { detail::PushNewValue<T>(L, ClassKey<T>(), value); }
        static void Push(lua_State* L, T&& value) { detail::PushNewValue<T>(L, ClassKey<T>(), std::move(value)); }
    };

    // Pointers to bound classes: nil is null; pushed as references into the object.
    template <class T> struct Stack<T*, std::enable_if_t<IsBoundClass<std::remove_cv_t<T>>>>
    {
        using Class = std::remove_cv_t<T>;
        static T* Get(lua_State* L, int index)
        {
            auto* header = detail::GetInstance(L, index, ClassKey<Class>(), true);
            return header ? static_cast<T*>(header->object) : nullptr;
        }
        static void Push(lua_State* L, T* value)
        {
            detail::PushReference(L, const_cast<Class*>(value), ClassKey<Class>(), detail::GuardHolder<Class>::guard);
        }
    };

    template <> struct Stack<bool>
    {
        static bool Get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
        static void Push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
    };

    template <class T> struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>>
    {
        static T Get(lua_State* L, int index) { return static_cast<T>(luaL_checknumber(L, index)); }
        static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    };

    template <class T>
    struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>>>
    {
        static T Get(lua_State* L, int index) { return static_cast<T>(luaL_checkinteger(L, index)); }
        static void Push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
    };

    template <> struct Stack<char>
    {
        static char Get(lua_State* L, int index)
        {
            if (lua_type(L, index) != LUA_TSTRING)
                luaL_typeerror(L, index, "string");
            return lua_tostring(L, index)[0];
        }
        static void Push(lua_State* L, char value) { lua_pushlstring(L, &value, 1); }
    };

    template <> struct Stack<std::string>
    {
        // A string, or a number as its text; any other value is the empty string.
        static std::string Get(lua_State* L, int index)
        {
            const int type = lua_type(L, index);
            if (type != LUA_TSTRING && type != LUA_TNUMBER)
                return std::string();
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return std::string(text, length);
        }
        static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
    };

    template <> struct Stack<const char*>
    {
        // A string or a number; nil is null; anything else is refused.
        static const char* Get(lua_State* L, int index)
        {
            const int type = lua_type(L, index);
            if (type == LUA_TNIL || type == LUA_TNONE)
                return nullptr;
            if (type != LUA_TSTRING && type != LUA_TNUMBER)
                luaL_typeerror(L, index, "string");
            return lua_tostring(L, index);
        }
        static void Push(lua_State* L, const char* value)
        {
            if (value)
                lua_pushstring(L, value);
            else
                lua_pushnil(L);
        }
    };

    template <> struct Stack<LuaRef>
    {
        static LuaRef Get(lua_State* L, int index) { return LuaRef(L, index); }
        static void Push(lua_State* L, const LuaRef& value) { value.Push(L); }
    };

    // A pointer to a class without a registered class (or any other pointer) is refused at compile time.

    // Pushes any supported value: references to bound classes as reference instances.
    template <class T> void Push(lua_State* L, T&& value)
    {
        using Plain = std::remove_cvref_t<T>;
        if constexpr (std::is_array_v<std::remove_reference_t<T>>)
            Stack<const char*>::Push(L, value);
        else
            Stack<Plain>::Push(L, std::forward<T>(value));
    }

    // A LuaRef holding any supported C++ value (a new value instance for bound classes).
    template <class T> LuaRef ToRef(lua_State* L, T&& value)
    {
        Push(L, std::forward<T>(value));
        return LuaRef::FromTop(L);
    }

    // True when the value at the index is an instance of T's bound class that Lua owns (made by a
    // constructor or returned by value), not a reference to an object owned elsewhere.
    template <class T> bool IsLuaOwned(lua_State* L, int index)
    {
        return detail::IsInstance(L, index, ClassKey<T>()) &&
               static_cast<const detail::InstanceHeader*>(lua_touserdata(L, index))->luaOwned;
    }

    // True when the referenced value is an instance of T's bound class.
    template <class T> bool IsInstance(const LuaRef& ref)
    {
        lua_State* L = ref.State();
        if (!L)
            return false;
        ref.Push(L);
        const bool result = detail::IsInstance(L, -1, ClassKey<T>());
        lua_pop(L, 1);
        return result;
    }

    // The referenced instance's object, or null when it is not a (live) instance of T's bound class.
    template <class T> T* GetObject(const LuaRef& ref)
    {
        lua_State* L = ref.State();
        if (!L)
            return nullptr;
        ref.Push(L);
        T* result = nullptr;
        if (detail::IsInstance(L, -1, ClassKey<T>()))
        {
            const auto* header = static_cast<detail::InstanceHeader*>(lua_touserdata(L, -1));
            if (!header->guard || header->guard->Check(header->guarded, header->tag))
                result = static_cast<T*>(header->object);
        }
        lua_pop(L, 1);
        return result;
    }
} // namespace luabridge
