/*
 * Keeps Lua values reachable from C++ through registry slots, and reads, indexes, calls and
 * iterates them on the state's main thread. References to one state share a token, and State()
 * returns null once that token is marked dead, so later use and destruction do not touch a closed
 * state. Values pass through the Lua stack: pushed from their slot, used, then popped or stored in
 * a new slot by FromTop. Indexing, assignment and calls run under lua_pcall and throw LuaException
 * on failure, whereas ToString answers a failure with an empty string.
 */
#include "scripting/bind/LuaRef.h"

#include <lua.hpp>

#include "scripting/bind/CallTimeLimit.h"
#include "scripting/bind/LuaException.h"

namespace luabridge
{
    namespace detail
    {
        namespace
        {
            // Only the address matters: it is a registry key that no other code can produce by
            // accident.
            const char tokenKey = 0;

            int TokenGc(lua_State* L)
            {
                auto* holder = static_cast<std::shared_ptr<StateToken>*>(lua_touserdata(L, 1));
                if (holder && *holder)
                {
                    (*holder)->alive = false;
                    holder->~shared_ptr();
                    // An empty pointer is rebuilt in place so that a repeated finalizer call finds
                    // a valid object and does nothing.
                    new (holder) std::shared_ptr<StateToken>();
                }
                return 0;
            }
        } // namespace

        // Finds the state's single token, or creates it on first use. Both paths leave the stack
        // as they found it.
        std::shared_ptr<StateToken> TokenFor(lua_State* L)
        {
            if (lua_rawgetp(L, LUA_REGISTRYINDEX, &tokenKey) == LUA_TUSERDATA)
            {
                auto token = *static_cast<std::shared_ptr<StateToken>*>(lua_touserdata(L, -1));
                lua_pop(L, 1);
                return token;
            }
            lua_pop(L, 1);
            // The sentinel's finalizer runs when the state is closed.
            auto token = std::make_shared<StateToken>();
            // L may be a coroutine that is collected long before the references made from it; the
            // main thread lives as long as the state.
            lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
            token->main = lua_tothread(L, -1);
            lua_pop(L, 1);
            void* memory = lua_newuserdatauv(L, sizeof(std::shared_ptr<StateToken>), 0);
            // The userdata shares ownership with the LuaRefs, so a LuaRef that outlives the state
            // can still read the alive flag.
            new (memory) std::shared_ptr<StateToken>(token);
            lua_createtable(L, 0, 2);
            lua_pushcfunction(L, &TokenGc);
            lua_setfield(L, -2, "__gc");
            lua_pushboolean(L, 0);
            lua_setfield(L, -2, "__metatable");
            // __gc must already be in the metatable here, because Lua marks an object for
            // finalization when its metatable is set.
            lua_setmetatable(L, -2);
            // The registry entry keeps the sentinel reachable, so it is not collected while the
            // state is in use.
            lua_rawsetp(L, LUA_REGISTRYINDEX, &tokenKey);
            return token;
        }

        void PushArgument(lua_State* L, const LuaRef& value)
        {
            value.Push(L);
        }
        void PushArgument(lua_State* L, bool value)
        {
            lua_pushboolean(L, value ? 1 : 0);
        }
        void PushArgument(lua_State* L, int value)
        {
            lua_pushinteger(L, value);
        }
        void PushArgument(lua_State* L, long value)
        {
            lua_pushinteger(L, static_cast<lua_Integer>(value));
        }
        void PushArgument(lua_State* L, long long value)
        {
            lua_pushinteger(L, static_cast<lua_Integer>(value));
        }
        void PushArgument(lua_State* L, unsigned value)
        {
            lua_pushinteger(L, static_cast<lua_Integer>(value));
        }
        void PushArgument(lua_State* L, unsigned long value)
        {
            lua_pushinteger(L, static_cast<lua_Integer>(value));
        }
        void PushArgument(lua_State* L, unsigned long long value)
        {
            // Values above the lua_Integer maximum wrap: 18446744073709551615 arrives in Lua as
            // -1.
            lua_pushinteger(L, static_cast<lua_Integer>(value));
        }
        void PushArgument(lua_State* L, float value)
        {
            lua_pushnumber(L, value);
        }
        void PushArgument(lua_State* L, double value)
        {
            lua_pushnumber(L, value);
        }
        void PushArgument(lua_State* L, const char* value)
        {
            if (value)
                lua_pushstring(L, value);
            else
                lua_pushnil(L);
        }
        void PushArgument(lua_State* L, const std::string& value)
        {
            // Passing the length keeps embedded zero bytes, which lua_pushstring would cut at.
            lua_pushlstring(L, value.data(), value.size());
        }
    } // namespace detail

    namespace
    {
        // Pushes the value, reads it with `read` and pops it; `fallback` when the state is gone.
        template <class R, class F> R ReadValue(const LuaRef& ref, R fallback, F read)
        {
            lua_State* L = ref.State();
            if (!L)
                return fallback;
            ref.Push(L);
            // The result is copied out before the pop, so `read` should return a plain value and
            // not a pointer into a Lua object.
            const R value = read(L);
            lua_pop(L, 1);
            return value;
        }
    } // namespace

    LuaRef::LuaRef(lua_State* L) : token(detail::TokenFor(L)) {}

    LuaRef::LuaRef(lua_State* L, int index) : token(detail::TokenFor(L))
    {
        lua_pushvalue(L, index);
        // luaL_ref pops the copy made above, leaving the caller's stack unchanged. A nil takes no
        // slot and yields LUA_REFNIL.
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    LuaRef::LuaRef(const LuaRef& other) : token(other.token)
    {
        // Each copy gets its own slot, because each LuaRef frees its slot on destruction; sharing
        // the number would free it twice.
        if (lua_State* L = other.State(); L && other.ref != LUA_REFNIL)
        {
            other.Push(L);
            ref = luaL_ref(L, LUA_REGISTRYINDEX);
        }
    }

    LuaRef::LuaRef(LuaRef&& other) noexcept : token(std::move(other.token)), ref(other.ref)
    {
        // With LUA_REFNIL the source's destructor skips the unref, leaving the slot to the new
        // owner.
        other.ref = LUA_REFNIL;
    }

    LuaRef& LuaRef::operator=(const LuaRef& other)
    {
        if (this != &other)
        {
            // The new slot is taken before the old one is released, and the move then hands it
            // over without another registry operation.
            LuaRef copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    LuaRef& LuaRef::operator=(LuaRef&& other) noexcept
    {
        if (this != &other)
        {
            // The old slot must go before the token is replaced, since State() reads the token to
            // find the state that owns the slot.
            if (lua_State* L = State(); L && ref != LUA_REFNIL)
                luaL_unref(L, LUA_REGISTRYINDEX, ref);
            token = std::move(other.token);
            ref = other.ref;
            other.ref = LUA_REFNIL;
        }
        return *this;
    }

    LuaRef::~LuaRef()
    {
        if (lua_State* L = State(); L && ref != LUA_REFNIL)
            luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }

    LuaRef LuaRef::FromTop(lua_State* L)
    {
        LuaRef result(L);
        result.ref = luaL_ref(L, LUA_REGISTRYINDEX); // pops; nil gives LUA_REFNIL
        return result;
    }

    LuaRef LuaRef::NewTable(lua_State* L)
    {
        lua_newtable(L);
        return FromTop(L);
    }

    LuaRef LuaRef::Global(lua_State* L, const char* name)
    {
        lua_getglobal(L, name);
        return FromTop(L);
    }

    lua_State* LuaRef::State() const
    {
        return token && token->alive ? token->main : nullptr;
    }

    void LuaRef::Push() const
    {
        if (lua_State* L = State())
            Push(L);
    }

    // Pushes exactly one value, nil if there is nothing to fetch, so callers can count on the
    // stack depth. L may be any coroutine of the state this reference belongs to, as they share
    // one registry; a slot number means nothing in another state.
    void LuaRef::Push(lua_State* L) const
    {
        if (ref == LUA_REFNIL || !State())
            lua_pushnil(L);
        else
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    }

    int LuaRef::Type() const
    {
        return ReadValue<int>(*this, LUA_TNIL, []([[maybe_unused]] lua_State* L) { return lua_type(L, -1); });
    }

    const char* LuaRef::TypeName() const
    {
        // Type names are static strings; any state gives the same text.
        static const char* const names[] = {"nil",   "boolean",  "userdata", "number", "string",
                                            "table", "function", "userdata", "thread"};
        const int type = Type();
        // The table is indexed by Lua's type codes, so its order must match them: LUA_TTABLE is 5
        // and gives "table". A closed state reads as nil and gives "nil".
        return type >= 0 && type < 9 ? names[type] : "no value";
    }

    bool LuaRef::IsNil() const
    {
        return Type() == LUA_TNIL;
    }
    bool LuaRef::IsBool() const
    {
        return Type() == LUA_TBOOLEAN;
    }
    bool LuaRef::IsNumber() const
    {
        return Type() == LUA_TNUMBER;
    }
    bool LuaRef::IsString() const
    {
        return Type() == LUA_TSTRING;
    }
    bool LuaRef::IsTable() const
    {
        return Type() == LUA_TTABLE;
    }
    bool LuaRef::IsFunction() const
    {
        return Type() == LUA_TFUNCTION;
    }
    bool LuaRef::IsUserdata() const
    {
        const int type = Type();
        return type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
    }

    bool LuaRef::ToBool() const
    {
        // Lua truthiness applies: only nil and false give false, so 0 and an empty string give
        // true.
        return ReadValue<bool>(*this, false, []([[maybe_unused]] lua_State* L) { return lua_toboolean(L, -1) != 0; });
    }

    double LuaRef::ToNumber() const
    {
        return ReadValue<double>(
            *this, 0.0, []([[maybe_unused]] lua_State* L) { return static_cast<double>(lua_tonumber(L, -1)); });
    }

    std::int64_t LuaRef::ToInteger() const
    {
        return ReadValue<std::int64_t>(*this, 0,
                                       [](lua_State* L)
                                       {
                                           int isInteger = 0;
                                           const lua_Integer value = lua_tointegerx(L, -1, &isInteger);
                                           // 3.0 and the string "3" convert exactly; 3.7 has no
                                           // integer form, so it is read as a number and truncated
                                           // to 3. A value that is not numeric gives 0.
                                           return isInteger ? value : static_cast<lua_Integer>(lua_tonumber(L, -1));
                                       });
    }

    std::string LuaRef::ToString() const
    {
        lua_State* L = State();
        if (!L)
            return "nil";
        const int top = lua_gettop(L);
        // Going through the global function honours __tostring and __name, and also picks up a
        // script's replacement of it.
        lua_getglobal(L, "tostring");
        Push(L);
        const CallTimeLimit limit(L);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK)
        {
            lua_settop(L, top);
            return std::string();
        }
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // A replaced tostring may return something that is neither string nor number; text is then
        // null and the result empty.
        std::string result = text ? std::string(text, length) : std::string();
        lua_settop(L, top);
        return result;
    }

    namespace
    {
        // Runs `t[k]` or `t[k] = v` in protected mode so a metamethod error becomes a LuaException.
        int ProtectedGet(lua_State* L)
        {
            // The table is argument 1 and the key argument 2; the lookup replaces the key with the
            // result, running __index if needed.
            lua_gettable(L, 1);
            return 1;
        }

        int ProtectedSet(lua_State* L)
        {
            lua_settable(L, 1);
            return 0;
        }

        LuaRef Get(lua_State* L, const LuaRef& table)
        {
            // Stack: key.
            lua_pushcfunction(L, &ProtectedGet);
            // The function has to lie below its arguments: key, function becomes function, key,
            // and the next two lines slip the table in to give function, table, key.
            lua_insert(L, -2);
            table.Push(L);
            lua_insert(L, -2);
            const CallTimeLimit limit(L);
            if (lua_pcall(L, 2, 1, 0) != LUA_OK)
                throw LuaException(L, LUA_ERRRUN);
            return LuaRef::FromTop(L);
        }

        void SetTop(lua_State* L, const LuaRef& table)
        {
            // Stack: key, value.
            lua_pushcfunction(L, &ProtectedSet);
            // From key, value, function this makes function, key, value; the second insert puts
            // the table at -3, giving function, table, key, value.
            lua_insert(L, -3);
            table.Push(L);
            lua_insert(L, -3);
            const CallTimeLimit limit(L);
            if (lua_pcall(L, 3, 0, 0) != LUA_OK)
                throw LuaException(L, LUA_ERRRUN);
        }
    } // namespace

    LuaRef LuaRef::operator[](const char* key) const
    {
        lua_State* L = State();
        if (!L)
            return LuaRef();
        lua_pushstring(L, key);
        return Get(L, *this);
    }

    LuaRef LuaRef::operator[](int index) const
    {
        lua_State* L = State();
        if (!L)
            return LuaRef();
        lua_pushinteger(L, index);
        return Get(L, *this);
    }

    LuaRef LuaRef::operator[](const LuaRef& key) const
    {
        lua_State* L = State();
        if (!L)
            return LuaRef();
        key.Push(L);
        return Get(L, *this);
    }

    void LuaRef::Set(const char* key, const LuaRef& value) const
    {
        if (lua_State* L = State())
        {
            lua_pushstring(L, key);
            value.Push(L);
            // A nil value removes the key, as in any Lua assignment.
            SetTop(L, *this);
        }
    }

    void LuaRef::Set(int index, const LuaRef& value) const
    {
        if (lua_State* L = State())
        {
            lua_pushinteger(L, index);
            value.Push(L);
            SetTop(L, *this);
        }
    }

    void LuaRef::Set(const LuaRef& key, const LuaRef& value) const
    {
        if (lua_State* L = State())
        {
            key.Push(L);
            value.Push(L);
            SetTop(L, *this);
        }
    }

    int LuaRef::Length() const
    {
        // The raw length ignores __len. Strings count bytes, and a table with holes may report any
        // of its borders.
        return ReadValue<int>(*this, 0,
                              []([[maybe_unused]] lua_State* L) { return static_cast<int>(lua_rawlen(L, -1)); });
    }

    bool LuaRef::operator==(const LuaRef& other) const
    {
        lua_State* L = State();
        if (!L)
            return other.IsNil();
        Push(L);
        other.Push(L);
        // Raw comparison ignores __eq, so two tables are equal only if they are the same table.
        const bool equal = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        return equal;
    }

    // Leaves the function on the stack for the arguments to be pushed above it, in order, before
    // EndCall. When null is returned nothing was pushed, and EndCall must not be used.
    lua_State* LuaRef::BeginCall() const
    {
        lua_State* L = State();
        if (L)
            Push(L);
        return L;
    }

    LuaRef LuaRef::EndCall(lua_State* L, int argumentCount) const
    {
        const CallTimeLimit limit(L);
        // Exactly one result is requested: a function returning nothing gives nil, and one
        // returning 1, 2 gives 1.
        if (lua_pcall(L, argumentCount, 1, 0) != LUA_OK)
            throw LuaException(L, LUA_ERRRUN);
        return FromTop(L);
    }

    LuaIterator LuaRef::begin() const
    {
        return LuaIterator(*this);
    }
    LuaIterator LuaRef::end() const
    {
        return LuaIterator();
    }

    LuaIterator::LuaIterator(const LuaRef& table) : table(table), atEnd(false)
    {
        // lua_next requires a table, so anything else becomes an empty range. Otherwise the first
        // entry is loaded at once, making the iterator readable straight after construction.
        if (!table.IsTable())
            atEnd = true;
        else
            Next();
    }

    LuaIterator& LuaIterator::operator++()
    {
        Next();
        return *this;
    }

    void LuaIterator::Next()
    {
        lua_State* L = table.State();
        if (!L || atEnd)
        {
            atEnd = true;
            return;
        }
        table.Push(L);
        // Before the first step the key is an empty reference and pushes nil, which tells lua_next
        // to start from the beginning. Later it continues from the previous key, so a loop body
        // may clear fields but must not add new ones.
        key.Push(L);
        if (lua_next(L, -2))
        {
            // lua_next swapped the old key for the next key and its value. The value is on top and
            // must be taken first; the final pop removes the table.
            value = LuaRef::FromTop(L);
            key = LuaRef::FromTop(L);
            lua_pop(L, 1);
        }
        else
        {
            // At the end lua_next has popped the key and pushed nothing, so only the table is
            // left.
            lua_pop(L, 1);
            key = LuaRef();
            value = LuaRef();
            atEnd = true;
        }
    }
} // namespace luabridge
