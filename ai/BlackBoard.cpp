/*
 * Reads and writes named values in a Lua table through the Lua C API, with the list of declared
 * names as the gate in front of it. A getter passes HasEntry, has an EntryValue push the table and
 * the field, and converts what lies at index -1; the destructor then restores the stack. A setter
 * goes the other way: Store pushes the table, runs a small lambda that pushes one value, and moves
 * that value into the field. Problems leave through Raise as an exception that names the entry.
 */
#include "ai/BlackBoard.h"

#include <algorithm>
#include <lua.hpp>

#include "ai/BehaviorLua.h"
#include "scripting/bind/LuaException.h"
#include "scripting/bind/Stack.h"

namespace
{
    // Being noreturn lets GetVector and GetEntity end in a call to it without a return statement
    // behind it.
    [[noreturn]] void Raise(const std::string& name, const std::string& problem)
    {
        throw luabridge::LuaException("bad blackboard entry '" + name + "' (" + problem + ")");
    }

    // The table's value of a declared name, pushed while alive; the stack is restored afterwards.
    class EntryValue
    {
    public:
        EntryValue(const ScriptData& table, const std::string& name) : L(table.table.State())
        {
            // This test must come before the first push: when a constructor throws, its destructor
            // does not run and nothing would restore the stack.
            if (L == nullptr || !table.table.IsTable())
                Raise(name, "the blackboard has no table");
            // Taken before the pushes, so the destructor drops table and value together: a stack
            // of 3 grows to 5 and returns to 3.
            top = lua_gettop(L);
            table.table.Push(L);
            // A field that was never set arrives as nil; each getter decides for itself what nil
            // means.
            lua_getfield(L, -1, name.c_str());
        }
        ~EntryValue() { lua_settop(L, top); }
        EntryValue(const EntryValue&) = delete;
        EntryValue& operator=(const EntryValue&) = delete;

        lua_State* State() const { return L; }

    private:
        lua_State* L;
        int top = 0;
    };

    // Reads the type at index -1, so call it while the offending value is still on top of the
    // stack.
    std::string Expected(lua_State* L, const char* what)
    {
        return std::string(what) + " expected, got " + luaL_typename(L, -1);
    }

    // The object of a value instance of T's bound class on top of the stack, or null.
    template <class T>
    const T* InstanceOnTop(lua_State* L)
    {
        // The class test guards the cast below, which would misread any other userdata. The result
        // points at the object itself, so callers copy it before their EntryValue ends.
        if (!luabridge::detail::IsInstance(L, -1, luabridge::ClassKey<T>()))
            return nullptr;
        return static_cast<const T*>(static_cast<luabridge::detail::InstanceHeader*>(lua_touserdata(L, -1))->object);
    }

    // Stores the value that `push` leaves on the stack under the declared name.
    template <class Push>
    void Store(const ScriptData& table, const std::string& name, Push push)
    {
        lua_State* L = table.table.State();
        if (L == nullptr || !table.table.IsTable())
            Raise(name, "the blackboard has no table");
        const int top = lua_gettop(L);
        table.table.Push(L);
        // `push` must leave exactly one value, because the next call expects the table right below
        // it at -2.
        push(L);
        lua_setfield(L, -2, name.c_str());
        lua_settop(L, top);
    }

    template <class T>
    void RequireClass(lua_State* L, const std::string& name)
    {
        // A null state passes here on purpose of order: Store tests it next and reports the
        // missing table instead.
        if (L != nullptr && !BehaviorLua::ClassRegistered(L, luabridge::ClassKey<T>()))
            Raise(name, "The class is not registered in LuaBridge");
    }
}

void BlackBoard::AddEntry(const std::string& name, EntryType type)
{
    // Removing first keeps each name unique in the list.
    RemoveEntry(name);
    Entries.push_back(BBEntry{name, type});
}

void BlackBoard::RemoveEntry(const std::string& name)
{
    // An unknown name changes nothing. Since the table is not touched, declaring the name again
    // brings its old value back into reach.
    std::erase_if(Entries, [&name](const BBEntry& entry) { return entry.Name == name; });
}

bool BlackBoard::HasEntry(const std::string& name) const
{
    return std::any_of(Entries.begin(), Entries.end(), [&name](const BBEntry& entry) { return entry.Name == name; });
}

glm::vec2 BlackBoard::GetVector(const std::string& name) const
{
    if (!HasEntry(name))
        return glm::vec2(0.0f);
    EntryValue value(EntryTable, name);
    lua_State* L = value.State();
    // Declared but unset reads as zero; a value of another kind, such as a number, falls through
    // to Raise.
    if (lua_isnil(L, -1))
        return glm::vec2(0.0f);
    if (const auto* vector = InstanceOnTop<glm::vec2>(L))
        return *vector;
    Raise(name, Expected(L, "vec2"));
}

float BlackBoard::GetFloat(const std::string& name) const
{
    if (!HasEntry(name))
        return 0.0f;
    EntryValue value(EntryTable, name);
    lua_State* L = value.State();
    int isNumber = 0;
    const lua_Number number = lua_tonumberx(L, -1, &isNumber);
    // Nil raises here, unlike in GetVector. Lua also converts numeric strings, so "2.5" reads as
    // 2.5.
    if (!isNumber)
        Raise(name, Expected(L, "number"));
    return static_cast<float>(number);
}

bool BlackBoard::GetBool(const std::string& name) const
{
    if (!HasEntry(name))
        return false;
    EntryValue value(EntryTable, name);
    // Only nil and false count as false; the number 0 and an empty string are true. No value type
    // raises.
    return lua_toboolean(value.State(), -1) != 0;
}

std::int32_t BlackBoard::GetInt(const std::string& name) const
{
    if (!HasEntry(name))
        return 0;
    EntryValue value(EntryTable, name);
    lua_State* L = value.State();
    int isInteger = 0;
    // Accepts floats with an exact integer value: 3.0 gives 3, while 3.5 clears the flag.
    const lua_Integer integer = lua_tointegerx(L, -1, &isInteger);
    // Separates two failures: 3.5 is a number without an integer form, while a table or nil is no
    // number at all.
    if (!isInteger)
        Raise(name, lua_isnumber(L, -1) ? std::string("number has no integer representation") : Expected(L, "number"));
    // Keeps the low 32 bits of Lua's wider integer: 4294967297 becomes 1.
    return static_cast<std::int32_t>(integer);
}

EntityID BlackBoard::GetEntity(const std::string& name) const
{
    if (!HasEntry(name))
        return EntityID(0);
    EntryValue value(EntryTable, name);
    lua_State* L = value.State();
    if (lua_isnil(L, -1))
        return EntityID(0);
    if (const auto* entity = InstanceOnTop<EntityID>(L))
        return *entity;
    Raise(name, Expected(L, "Entity"));
}

void BlackBoard::SetVector(const std::string& name, const glm::vec2& value)
{
    if (!HasEntry(name))
        return;
    // Tested before Store, so an unregistered class raises with the table unchanged.
    RequireClass<glm::vec2>(EntryTable.table.State(), name);
    Store(EntryTable, name, [&value](lua_State* L) { luabridge::Stack<glm::vec2>::Push(L, value); });
}

void BlackBoard::SetFloat(const std::string& name, float value)
{
    if (HasEntry(name))
        Store(EntryTable, name, [value](lua_State* L) { lua_pushnumber(L, static_cast<lua_Number>(value)); });
}

void BlackBoard::SetBool(const std::string& name, bool value)
{
    if (HasEntry(name))
        Store(EntryTable, name, [value](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

void BlackBoard::SetInt(const std::string& name, std::int32_t value)
{
    if (HasEntry(name))
        Store(EntryTable, name, [value](lua_State* L) { lua_pushinteger(L, static_cast<lua_Integer>(value)); });
}

void BlackBoard::SetEntity(const std::string& name, EntityID value)
{
    if (!HasEntry(name))
        return;
    RequireClass<EntityID>(EntryTable.table.State(), name);
    Store(EntryTable, name, [&value](lua_State* L) { luabridge::Stack<EntityID>::Push(L, value); });
}
