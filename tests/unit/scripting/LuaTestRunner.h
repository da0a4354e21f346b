#pragma once
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "engine/LogSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"
#include "support/TestSupport.h"

namespace LuaTest
{
    // Runs a chunk in protected mode and restores the stack: the error text, or "" on success.
    inline std::string Run(lua_State* L, const std::string& code)
    {
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }

    // The value of an expression (nil, with a test failure, when it raises).
    inline luabridge::LuaRef Eval(lua_State* L, const std::string& expression)
    {
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, ("return " + expression).c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
            lua_settop(L, top);
            return luabridge::LuaRef(L);
        }
        return luabridge::LuaRef::FromTop(L);
    }

    // One case of a table-driven test: a chunk that checks itself with assert, the text its error
    // must contain ("" when it must succeed) and a text that one of the log entries it makes must
    // contain ("" when nothing is required).
    struct Case
    {
        const char* code;
        const char* error = "";
        const char* logged = "";
    };

    inline void RunCases(lua_State* L, std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
        {
            LogMessage("-- case --"); // a fresh newest entry, so a repeated text is a new entry
            const TestSupport::LogCapture log;
            const std::string error = Run(L, c.code);
            if (*c.error == '\0')
                EXPECT_EQ(error, "") << c.code;
            else
                EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\nraised: " << error;
            if (*c.logged != '\0')
            {
                EXPECT_TRUE(log.Contains(c.logged)) << c.code << "\nshould log: " << c.logged;
            }
        }
    }

    // The scripting system's state with the whole registered API, for tests of one namespace.
    class ScriptingTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE(ScriptingSystem::Get().Startup()); }
        void TearDown() override { ScriptingSystem::Get().Shutdown(); }

        static lua_State* L() { return ScriptingSystem::luaState; }
        static void Cases(std::initializer_list<Case> cases) { RunCases(L(), cases); }
        static luabridge::LuaRef Value(const std::string& expression) { return Eval(L(), expression); }
    };
} // namespace LuaTest
