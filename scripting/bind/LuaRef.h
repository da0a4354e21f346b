#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

struct lua_State;

namespace luabridge
{
    namespace detail
    {
        // One per Lua state; cleared when the state is closed, so references that outlive the
        // state become harmless.
        struct StateToken
        {
            lua_State* main = nullptr;
            bool alive = true;
        };
        std::shared_ptr<StateToken> TokenFor(lua_State* L);
    } // namespace detail

    class LuaRef;
    class LuaIterator;

    // Arguments a LuaRef call accepts directly; engine class values go through luabridge::ToRef.
    namespace detail
    {
        void PushArgument(lua_State* L, const LuaRef& value);
        void PushArgument(lua_State* L, bool value);
        void PushArgument(lua_State* L, int value);
        void PushArgument(lua_State* L, long value);
        void PushArgument(lua_State* L, long long value);
        void PushArgument(lua_State* L, unsigned value);
        void PushArgument(lua_State* L, unsigned long value);
        void PushArgument(lua_State* L, unsigned long long value);
        void PushArgument(lua_State* L, float value);
        void PushArgument(lua_State* L, double value);
        void PushArgument(lua_State* L, const char* value);
        void PushArgument(lua_State* L, const std::string& value);
    } // namespace detail

    // A Lua value held from C++ through a registry reference. A reference without a state, or
    // whose state has been closed, reads as nil and does nothing.
    class LuaRef
    {
    public:
        LuaRef() = default;
        explicit LuaRef(lua_State* L);   // nil on that state
        LuaRef(lua_State* L, int index); // the value at the stack index (the stack is unchanged)
        LuaRef(const LuaRef& other);
        LuaRef(LuaRef&& other) noexcept;
        LuaRef& operator=(const LuaRef& other);
        LuaRef& operator=(LuaRef&& other) noexcept;
        ~LuaRef();

        static LuaRef FromTop(lua_State* L); // pops the value
        static LuaRef NewTable(lua_State* L);
        static LuaRef Global(lua_State* L, const char* name);
        template <class T> static LuaRef From(lua_State* L, const T& value)
        {
            detail::PushArgument(L, value);
            return FromTop(L);
        }

        // The main thread of the state, or null when there is none or it has been closed.
        lua_State* State() const;
        // Pushes the value (nil when empty) onto its own state, or onto L (a thread of the same state).
        void Push() const;
        void Push(lua_State* L) const;

        int Type() const; // LUA_TNIL, LUA_TNUMBER, ...
        const char* TypeName() const;
        bool IsNil() const;
        bool IsBool() const;
        bool IsNumber() const;
        bool IsString() const;
        bool IsTable() const;
        bool IsFunction() const;
        bool IsUserdata() const;

        bool ToBool() const;     // Lua truthiness
        double ToNumber() const; // 0 when not convertible
        std::int64_t ToInteger() const;
        std::string ToString() const; // Lua's tostring (metamethods included)

        // Indexing with metamethods, like t[k] in Lua; errors are thrown as LuaException.
        LuaRef operator[](const char* key) const;
        LuaRef operator[](const std::string& key) const { return (*this)[key.c_str()]; }
        LuaRef operator[](int index) const;
        LuaRef operator[](const LuaRef& key) const;
        void Set(const char* key, const LuaRef& value) const;
        void Set(int index, const LuaRef& value) const;
        void Set(const LuaRef& key, const LuaRef& value) const;
        template <class T> void Set(const char* key, const T& value) const
        {
            if (lua_State* L = State())
                Set(key, From(L, value));
        }
        int Length() const; // the # operator without metamethods (raw length)

        // Raw identity comparison (no __eq).
        bool operator==(const LuaRef& other) const;
        bool operator!=(const LuaRef& other) const { return !(*this == other); }

        // Protected call with any number of arguments; returns the first result (nil when there is
        // none). A Lua error is thrown as LuaException.
        template <class... A> LuaRef operator()(const A&... args) const
        {
            lua_State* L = BeginCall();
            if (!L)
                return LuaRef();
            (detail::PushArgument(L, args), ...);
            return EndCall(L, static_cast<int>(sizeof...(A)));
        }

        // Iterates the pairs of a table in Lua's order (lua_next, no metamethods).
        using Iterator = LuaIterator;
        LuaIterator begin() const;
        LuaIterator end() const;

    private:
        lua_State* BeginCall() const; // pushes the function, or returns null when not callable here
        LuaRef EndCall(lua_State* L, int argumentCount) const;

        std::shared_ptr<detail::StateToken> token;
        int ref = -1; // LUA_REFNIL
    };

    class LuaIterator
    {
    public:
        LuaIterator() = default;
        explicit LuaIterator(const LuaRef& table);
        std::pair<LuaRef, LuaRef> operator*() const { return {key, value}; }
        const LuaRef& Key() const { return key; }
        const LuaRef& Value() const { return value; }
        LuaIterator& operator++();
        bool operator!=(const LuaIterator& other) const { return atEnd != other.atEnd; }
        bool operator==(const LuaIterator& other) const { return atEnd == other.atEnd; }

    private:
        void Next();
        LuaRef table, key, value;
        bool atEnd = true;
    };
} // namespace luabridge
