/*
 * Keeps functions and constants as raw fields of a Lua table, while properties run C++ accessors.
 * A prepared table gets its own metatable with a getters and a setters table; the __index and
 * __newindex closures hold these as upvalues, and registration reaches the same two through
 * pointer keys in the metatable. Lua consults the closures just for absent keys, so a raw field
 * hides a property of the same name.
 */
#include "scripting/bind/Namespace.h"

namespace luabridge
{
    namespace detail
    {
        namespace
        {
            int NamespaceIndex(lua_State* L)
            {
                lua_pushvalue(L, 2);
                if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TUSERDATA)
                {
                    auto* getter = static_cast<Callable*>(lua_touserdata(L, -1));
                    // The getters table still references the holder, so popping it leaves the
                    // pointer usable.
                    lua_pop(L, 1);
                    return getter->invoke(L, getter);
                }
                lua_pushnil(L);
                return 1;
            }

            int NamespaceNewIndex(lua_State* L)
            {
                lua_pushvalue(L, 2);
                if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TUSERDATA)
                {
                    auto* setter = static_cast<Callable*>(lua_touserdata(L, -1));
                    lua_pop(L, 1);
                    lua_replace(L, 1); // the value is the setter's only argument
                    lua_settop(L, 1);
                    return setter->invoke(L, setter);
                }
                // With no setter, a key found among the getters is a read-only property; any other
                // absent key is refused too, so scripts cannot add fields by plain assignment.
                lua_pushvalue(L, 2);
                if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL)
                    return luaL_error(L, "'%s' is read-only", KeyText(L, 2));
                return luaL_error(L, "No writable member '%s'", KeyText(L, 2));
            }

            // Gives the table on top its namespace metatable unless it has one.
            void EnsureNamespaceMetatable(lua_State* L)
            {
                if (lua_getmetatable(L, -1))
                {
                    // The marker tells this metatable from a foreign one, which is replaced below.
                    const bool ours = lua_rawgetp(L, -1, &namespaceMarkerKey) != LUA_TNIL;
                    lua_pop(L, 2);
                    if (ours)
                        return;
                }
                lua_createtable(L, 0, 6);
                lua_pushboolean(L, 1);
                lua_rawsetp(L, -2, &namespaceMarkerKey);
                lua_newtable(L); // getters
                lua_newtable(L); // setters
                lua_pushvalue(L, -2);
                lua_rawsetp(L, -4, &propertyGetKey);
                lua_pushvalue(L, -1);
                lua_rawsetp(L, -4, &propertySetKey);
                lua_pushvalue(L, -2);
                lua_pushcclosure(L, &NamespaceIndex, 1);
                lua_setfield(L, -4, "__index");
                // Consumes both tables left on the stack: getters become upvalue 1 and setters
                // upvalue 2, the order NamespaceNewIndex reads them in.
                lua_pushcclosure(L, &NamespaceNewIndex, 2);
                lua_setfield(L, -2, "__newindex");
                lua_setmetatable(L, -2);
            }
        } // namespace

        const char* KeyText(lua_State* L, int index)
        {
            const int type = lua_type(L, index);
            if (type == LUA_TSTRING || type == LUA_TNUMBER)
            {
                // The copy stays on the stack, which keeps the returned text alive while the
                // caller formats its error.
                lua_pushvalue(L, index); // tostring would convert the key in place
                return lua_tostring(L, -1);
            }
            return luaL_typename(L, index);
        }

        // An ordinary assignment of a new name would reach NamespaceNewIndex and raise, hence the
        // raw write.
        void RawSetField(lua_State* L, const LuaRef& table, const char* name)
        {
            table.Push(L);
            lua_pushstring(L, name);
            lua_rotate(L, -3, -1); // table, name, value
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }

        LuaRef OpenNamespace(const LuaRef& parent, const char* name)
        {
            lua_State* L = parent.State();
            parent.Push(L);
            lua_pushstring(L, name);
            // Any non-table value under this name is replaced by the new table; an existing table
            // keeps its metatable.
            if (lua_rawget(L, -2) != LUA_TTABLE)
            {
                lua_pop(L, 1);
                lua_newtable(L);
                EnsureNamespaceMetatable(L);
                lua_pushstring(L, name);
                lua_pushvalue(L, -2);
                lua_rawset(L, -4);
            }
            LuaRef result = LuaRef::FromTop(L);
            lua_pop(L, 1);
            return result;
        }

        void AddNamespaceProperty(const LuaRef& table, const char* name, bool hasSetter)
        {
            lua_State* L = table.State();
            table.Push(L);
            EnsureNamespaceMetatable(L);
            lua_getmetatable(L, -1);
            const int metatable = lua_gettop(L);
            // Holders lie below the table and metatable: with a setter on an otherwise empty
            // stack, getter 1, setter 2, table 3, metatable 4, so 4 - 2 and 4 - 3 find them.
            const int setter = hasSetter ? metatable - 2 : 0;
            const int getter = hasSetter ? metatable - 3 : metatable - 2;
            lua_rawgetp(L, metatable, &propertyGetKey);
            lua_pushvalue(L, getter);
            lua_setfield(L, -2, name);
            lua_rawgetp(L, metatable, &propertySetKey);
            // Storing nil drops a setter left by an earlier registration, making the property
            // read-only.
            if (hasSetter)
                lua_pushvalue(L, setter);
            else
                lua_pushnil(L);
            lua_setfield(L, -2, name);
            // Cuts the stack to just below the getter, removing the holders and every table pushed
            // here.
            lua_settop(L, getter - 1);
        }
    } // namespace detail

    Namespace GetGlobalNamespace(lua_State* L)
    {
        InstallPanicHandler(L);
        lua_pushglobaltable(L);
        // With a null parent, EndNamespace on the global namespace returns a copy of itself.
        return Namespace(LuaRef::FromTop(L), nullptr);
    }
} // namespace luabridge
