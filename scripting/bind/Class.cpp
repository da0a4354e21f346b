/*
 * Builds the Lua tables behind a bound class and answers scripts' reads, writes and finalization
 * of its instances. OpenClass makes a metatable and a static table and ties them together under
 * private keys, and the metamethod closures hold those same tables as upvalues. Members that
 * AddClassAccessor adds later are therefore seen by instances that already exist. SetConstructor
 * relies on the static table's own metatable, so OpenClass has to come first.
 */
#include "scripting/bind/Class.h"

namespace luabridge::detail
{
    namespace
    {
        // Upvalue: the class metatable. Methods sit in it as functions and property getters as light
        // userdata naming their holder (kept alive by the getter table), so a read is one look-up.
        int InstanceIndex(lua_State* L)
        {
            lua_pushvalue(L, 2);
            const int kind = lua_rawget(L, lua_upvalueindex(1));
            if (kind != LUA_TLIGHTUSERDATA)
                return 1; // a method, another member of the metatable, or nil
            auto* getter = static_cast<Callable*>(lua_touserdata(L, -1));
            // Drops the light userdata, so the getter starts with just the object and the key on
            // the stack.
            lua_settop(L, 2);
            return getter->invoke(L, getter);
        }

        // Upvalue: the setter table.
        int InstanceNewIndex(lua_State* L)
        {
            lua_pushvalue(L, 2);
            if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TUSERDATA)
            {
                auto* setter = static_cast<Callable*>(lua_touserdata(L, -1));
                // The setter table still holds the userdata, so the pointer stays valid after the
                // pop.
                lua_pop(L, 1);
                lua_remove(L, 2); // object, value
                return setter->invoke(L, setter);
            }
            // A property with a getter but no setter ends here too, as only the setter table is
            // searched.
            return luaL_error(L, "No writable member '%s'", KeyText(L, 2));
        }

        // Lua calls this only for a key the static table does not already hold.
        int StaticNewIndex(lua_State* L)
        {
            return luaL_error(L, "No writable member '%s'", KeyText(L, 2));
        }

        // Upvalue: the class metatable. Only instances of this class are finalized (a script could
        // call the metamethod directly with anything).
        int InstanceGc(lua_State* L)
        {
            if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
                return 0;
            auto* header = static_cast<InstanceHeader*>(lua_touserdata(L, 1));
            if (header->destroy && header->object)
            {
                auto destroy = header->destroy;
                void* object = header->object;
                // Both fields are cleared before the destructor runs, so a second call, such as a
                // script's own followed by the collector's, finds null and does nothing.
                header->destroy = nullptr;
                header->object = nullptr;
                destroy(object);
            }
            return 0;
        }
    } // namespace

    ClassTables OpenClass(const LuaRef& ns, const void* key, const char* name)
    {
        lua_State* L = ns.State();
        ClassTables tables;
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE)
        {
            // Reopening keeps the first name stored under classNameKey; `name` then only decides
            // where the namespace shows the static table.
            lua_rawgetp(L, -1, &staticTableKey);
            tables.statics = LuaRef::FromTop(L);
            tables.metatable = LuaRef::FromTop(L);
        }
        else
        {
            lua_pop(L, 1);
            lua_createtable(L, 0, 8); // instance metatable
            const int metatable = lua_gettop(L);
            lua_pushstring(L, name);
            lua_rawsetp(L, metatable, &classNameKey);
            lua_newtable(L);
            lua_rawsetp(L, metatable, &propertyGetKey);
            lua_pushvalue(L, metatable);
            lua_pushcclosure(L, &InstanceIndex, 1);
            lua_setfield(L, metatable, "__index");
            lua_newtable(L);
            // One table serves twice: under propertySetKey, where AddClassAccessor fills it, and
            // as the upvalue InstanceNewIndex searches.
            lua_pushvalue(L, -1);
            lua_rawsetp(L, metatable, &propertySetKey);
            lua_pushcclosure(L, &InstanceNewIndex, 1);
            lua_setfield(L, metatable, "__newindex");
            lua_pushvalue(L, metatable);
            lua_pushcclosure(L, &InstanceGc, 1);
            lua_setfield(L, metatable, "__gc");

            lua_newtable(L); // static table
            lua_createtable(L, 0, 2);
            lua_pushcfunction(L, &StaticNewIndex);
            lua_setfield(L, -2, "__newindex");
            lua_setmetatable(L, -2);
            lua_pushvalue(L, -1);
            lua_rawsetp(L, metatable, &staticTableKey);
            tables.statics = LuaRef::FromTop(L);

            lua_pushvalue(L, metatable);
            lua_rawsetp(L, LUA_REGISTRYINDEX, key);
            tables.metatable = LuaRef::FromTop(L);
        }
        tables.statics.Push(L);
        RawSetField(L, ns, name);
        return tables;
    }

    void AddClassAccessor(const LuaRef& metatable, const char* name, bool setter)
    {
        lua_State* L = metatable.State();
        metatable.Push(L);
        lua_rawgetp(L, -1, setter ? &propertySetKey : &propertyGetKey);
        lua_pushvalue(L, -3);
        lua_setfield(L, -2, name);
        if (!setter)
        {
            // A method of the same name keeps the name, as methods are looked up first.
            lua_pushstring(L, name);
            const int existing = lua_rawget(L, -3);
            lua_pop(L, 1);
            // Light userdata here is an earlier getter of that name. It must be replaced, because
            // the getter table has just let go of the old holder and no longer keeps it alive.
            if (existing == LUA_TNIL || existing == LUA_TLIGHTUSERDATA)
            {
                // The stack is holder, metatable, getter table, so -3 is the holder; once its
                // address is pushed, -3 is the metatable.
                lua_pushlightuserdata(L, lua_touserdata(L, -3));
                lua_setfield(L, -3, name);
            }
        }
        lua_pop(L, 3);
    }

    void SetConstructor(const LuaRef& statics)
    {
        lua_State* L = statics.State();
        statics.Push(L);
        lua_getmetatable(L, -1);
        // Below the static table and its metatable lies the caller's function, at -3; setting it
        // again replaces the earlier constructor.
        lua_pushvalue(L, -3);
        lua_setfield(L, -2, "__call");
        lua_pop(L, 3);
    }
} // namespace luabridge::detail
