#include "scripting/bind/Instance.h"

namespace luabridge::detail
{
    const char classNameKey = 0;
    const char staticTableKey = 0;
    const char propertyGetKey = 0;
    const char propertySetKey = 0;
    const char namespaceMarkerKey = 0;

    namespace
    {
        // The registered name of the class whose metatable is on top of the stack, or null.
        const char* ClassNameOfMetatable(lua_State* L)
        {
            lua_rawgetp(L, -1, &classNameKey);
            const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
            lua_pop(L, 1);
            return name; // kept alive by the metatable
        }

        [[noreturn]] void BadArgument(lua_State* L, int index, const void* key)
        {
            PushClassMetatable(L, key);
            const char* expected = ClassNameOfMetatable(L);
            const char* got = nullptr;
            if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index))
                got = ClassNameOfMetatable(L);
            if (!got)
                got = luaL_typename(L, index);
            luaL_argerror(L, index, lua_pushfstring(L, "%s expected, got %s", expected ? expected : "?", got));
            std::abort(); // not reached: luaL_argerror raises
        }

        void RunGuard(lua_State* L, const InstanceHeader* header)
        {
            if (header->guard && !header->guard->Check(header->guarded, header->tag))
                luaL_error(L, "%s", header->guard->message);
        }
    } // namespace

    namespace
    {
        // Every instance starts with a marked header naming its class; only our code makes userdata
        // of that size with that mark, so no metatable lookup is needed. Light userdata has no
        // length. Two calls into Lua: this runs on every access to an instance.
        InstanceHeader* HeaderOf(lua_State* L, int index, const void* key)
        {
            void* memory = lua_touserdata(L, index);
            if (memory == nullptr || lua_rawlen(L, index) < sizeof(InstanceHeader))
                return nullptr;
            auto* header = static_cast<InstanceHeader*>(memory);
            return header->mark == InstanceHeader::Mark && header->classKey == key ? header : nullptr;
        }
    } // namespace

    bool IsInstance(lua_State* L, int index, const void* key) { return HeaderOf(L, index, key) != nullptr; }

    InstanceHeader* GetInstance(lua_State* L, int index, const void* key, bool allowNil)
    {
        if (InstanceHeader* header = HeaderOf(L, index, key))
        {
            if (!header->object)
                luaL_error(L, "attempt to use a destroyed object");
            RunGuard(L, header);
            return header;
        }
        if (lua_isnoneornil(L, index))
        {
            if (allowNil)
                return nullptr;
            luaL_error(L, "nil passed to reference");
        }
        BadArgument(L, index, key);
    }

    void PushClassMetatable(lua_State* L, const void* key)
    {
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE)
        {
            lua_pop(L, 1);
            luaL_error(L, "The class is not registered in LuaBridge");
        }
    }

    void PushReference(lua_State* L, void* object, const void* key, const ReferenceGuard* guard)
    {
        if (!object)
        {
            lua_pushnil(L);
            return;
        }
        PushClassMetatable(L, key);
        auto* header = new (lua_newuserdatauv(L, sizeof(InstanceHeader), InstanceUserValues)) InstanceHeader();
        header->classKey = key;
        header->object = object;
        if (guard)
        {
            header->guard = guard;
            header->guarded = object;
            header->tag = guard->Tag ? guard->Tag(object) : 0;
        }
        lua_rotate(L, -2, 1);
        lua_setmetatable(L, -2);
    }

    void PushMemberReference(lua_State* L, void* member, const void* key, int ownerIndex)
    {
        ownerIndex = lua_absindex(L, ownerIndex);
        if (lua_getiuservalue(L, ownerIndex, 2) != LUA_TTABLE)
        {
            lua_pop(L, 1);
            lua_createtable(L, 0, 2);
            lua_pushvalue(L, -1);
            lua_setiuservalue(L, ownerIndex, 2);
        }
        // Distinct members of one object have distinct addresses (a member nested at offset 0 is
        // reached through its own owner's cache), so the address alone names the reference.
        const int cache = lua_gettop(L);
        if (lua_rawgetp(L, cache, member) == LUA_TUSERDATA)
        {
            lua_remove(L, cache);
            return;
        }
        lua_pop(L, 1);

        const auto* owner = static_cast<const InstanceHeader*>(lua_touserdata(L, ownerIndex));
        PushClassMetatable(L, key);
        auto* header = new (lua_newuserdatauv(L, sizeof(InstanceHeader), InstanceUserValues)) InstanceHeader();
        header->classKey = key;
        header->object = member;
        if (owner)
        {
            header->guard = owner->guard;
            header->guarded = owner->guarded;
            header->tag = owner->tag;
        }
        lua_rotate(L, -2, 1);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, ownerIndex);
        lua_setiuservalue(L, -2, 1);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, cache, member);
        lua_remove(L, cache);
    }
} // namespace luabridge::detail
