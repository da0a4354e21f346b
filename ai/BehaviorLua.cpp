/*
 * Calls one function of a named global table in a behaviour script and turns whatever happens into
 * a CallStatus plus an error text. The three public Call functions go through Run, which finds the
 * table, guards the stack and lets Invoke push the arguments and make the protected call. Run then
 * hands the result, still on the stack, to a small lambda that converts it. The remaining
 * functions build log texts or ask whether a class is known to the Lua state.
 */
#include "ai/BehaviorLua.h"

#include <lua.hpp>

#include "ai/BlackBoard.h"
#include "scripting/Script.h"
#include "scripting/bind/Stack.h"

namespace BehaviorLua
{
    namespace
    {
        // t[name] for a table with a metatable: __index may run Lua code, so it runs protected.
        int IndexProtected(lua_State* L)
        {
            // Inside this C function index 1 is the table and the key is on top; lua_gettable
            // replaces the key with the value found.
            lua_gettable(L, 1);
            return 1;
        }

        // Restores the stack on every way out.
        struct StackGuard
        {
            // The height is taken before anything is pushed, so table, arguments, result and error
            // object all go together when the guard leaves scope.
            lua_State* L;
            int top;
            ~StackGuard() { lua_settop(L, top); }
        };

        // lua_tostring gives null for an error object that is neither string nor number: error({})
        // is reported as "(error object is a table value)".
        std::string ErrorText(lua_State* L)
        {
            if (const char* text = lua_tostring(L, -1))
                return text;
            return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
        }

        // Runs the call and leaves its one result on top of the stack.
        CallStatus Invoke(lua_State* L, const Call& call, std::string& error)
        {
            // An absolute index, so it still names the table after more values are pushed.
            const int table = lua_gettop(L);
            // lua_getmetatable pushes nothing when there is no metatable, so the pop belongs to
            // this branch alone. A plain table has no __index to run and is read directly below.
            if (lua_getmetatable(L, table))
            {
                lua_pop(L, 1);
                lua_pushcfunction(L, &IndexProtected);
                lua_pushvalue(L, table);
                lua_pushstring(L, call.function);
                if (lua_pcall(L, 2, 1, 0) != LUA_OK)
                {
                    error = ErrorText(L);
                    return CallStatus::Failed;
                }
            }
            else
                lua_getfield(L, table, call.function);

            // The table is the first argument, as self would be in a t:f() call.
            lua_pushvalue(L, table);
            int arguments = 1;
            // Without an owner the argument is left out, so the blackboard becomes the second one.
            // With an owner of an unregistered class, nil holds the place and the blackboard stays
            // third.
            if (call.owner != nullptr)
            {
                if (ClassRegistered(L, luabridge::ClassKey<EntityID>()))
                    luabridge::Stack<EntityID>::Push(L, *call.owner);
                else
                    lua_pushnil(L);
                ++arguments;
            }
            if (call.blackboard != nullptr && ClassRegistered(L, luabridge::ClassKey<BlackBoard>()))
                luabridge::Stack<BlackBoard*>::Push(L, call.blackboard);
            else
                lua_pushnil(L);
            ++arguments;

            // A missing function fails inside the protected call ("attempt to call a nil value").
            if (lua_pcall(L, arguments, 1, 0) != LUA_OK)
            {
                error = ErrorText(L);
                return CallStatus::Failed;
            }
            return CallStatus::Called;
        }

        // take runs only after a successful call, while the result is on top of the stack. When it
        // returns false it has written its own error text and the status becomes Failed.
        template <class TakeResult>
        CallStatus Run(const Call& call, std::string& error, TakeResult take)
        {
            if (call.script == nullptr || call.table == nullptr)
                return CallStatus::NoTable;
            const auto found = call.script->globalTables.find(*call.table);
            if (found == call.script->globalTables.end())
                return CallStatus::NoTable;
            lua_State* L = found->second.State();
            if (L == nullptr)
                return CallStatus::NoTable;
            // Must come before Push, or the table would stay on the stack after the return.
            StackGuard guard{L, lua_gettop(L)};
            found->second.Push(L);
            const CallStatus status = Invoke(L, call, error);
            if (status != CallStatus::Called)
                return status;
            return take(L, error) ? CallStatus::Called : CallStatus::Failed;
        }
    }

    CallStatus CallIgnoringResult(const Call& call, std::string& error)
    {
        return Run(call, error, [](lua_State*, std::string&) { return true; });
    }

    CallStatus CallForTruth(const Call& call, bool& truth, std::string& error)
    {
        // Lua truth: only nil and false give false, so a script returning 0 or an empty string
        // counts as true.
        return Run(call, error, [&truth](lua_State* L, std::string&) {
            truth = lua_toboolean(L, -1) != 0;
            return true;
        });
    }

    CallStatus CallForInteger(const Call& call, std::int32_t& value, std::string& error)
    {
        return Run(call, error, [&value](lua_State* L, std::string& text) {
            int isInteger = 0;
            // Accepts what Lua can convert exactly: 2, 2.0 and the string "2" all give 2. A result
            // of 2.5 is a number but fails with the first text below; a table or nil fails with
            // the second.
            const lua_Integer result = lua_tointegerx(L, -1, &isInteger);
            if (!isInteger)
            {
                text = lua_isnumber(L, -1) ? std::string("number has no integer representation")
                                           : std::string("number expected, got ") + luaL_typename(L, -1);
                return false;
            }
            value = static_cast<std::int32_t>(result);
            return true;
        });
    }

    bool ClassRegistered(lua_State* L, const void* classKey)
    {
        // lua_rawgetp pushes the value even when it is nil, so the pop is needed on both outcomes.
        const bool registered = lua_rawgetp(L, LUA_REGISTRYINDEX, classKey) == LUA_TTABLE;
        lua_pop(L, 1);
        return registered;
    }

    std::string LogicNodeError(const std::string& logicName, const std::string& error)
    {
        return "Behavior Logic Node Error On " + logicName + ": " + error;
    }

    std::string ConditionError(const std::string& nodeName, const std::string& function, const std::string& error)
    {
        return "Behavior Condition Error On " + nodeName + " (" + function + "): " + error;
    }

    std::string ServiceError(const std::string& nodeName, const std::string& function, const std::string& error)
    {
        return "Behavior Service Error On " + nodeName + " (" + function + "): " + error;
    }

    std::string MissingTable(const char* scriptName, const std::string& table)
    {
        return std::string(scriptName) + " defines no table named '" + table + "'";
    }
}
