#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "scripting/bind/Binder.h"
#include "unit/scripting/LuaTestRunner.h"

using luabridge::CallTimeLimit;
using luabridge::LuaException;
using luabridge::LuaRef;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace CallTimeLimitTestsLocal
{
    LuaRef Global(lua_State* L, const char* name)
    {
        return LuaRef::Global(L, name);
    }

    // A state of its own with a short limit, put back as it was afterwards.
    class CallTimeLimitTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            previous = CallTimeLimit::Limit();
            CallTimeLimit::SetLimit(50ms);
            L = luaL_newstate();
            luaL_openlibs(L);
            luabridge::InstallPanicHandler(L);
        }
        void TearDown() override
        {
            lua_close(L);
            CallTimeLimit::SetLimit(previous);
        }

        // The text of the LuaException that calling the global function throws ("" when none).
        std::string CallError(const char* function)
        {
            try
            {
                Global(L, function)();
            }
            catch (const LuaException& error)
            {
                return error.what();
            }
            return std::string();
        }

        lua_State* L = nullptr;
        std::chrono::milliseconds previous{};
    };

    // Calls back into Lua from C++ (a nested call of its own), as bound engine functions do.
    int CallBack(lua_State* L)
    {
        try
        {
            Global(L, "Quick")();
        }
        catch (const LuaException&)
        {
            // An engine function reports a failed callback and goes on.
        }
        return 0;
    }
}
using namespace CallTimeLimitTestsLocal;

TEST_F(CallTimeLimitTest, RunawayCodeIsStoppedWhereverItLoops)
{
    ASSERT_EQ(LuaTest::Run(L, R"(
        function Plain() while true do end end
        function Swallowing() while true do pcall(function() while true do end end) end end
        function InCoroutine() coroutine.wrap(function() while true do end end)() end
        Victim = setmetatable({}, { __index = function() while true do end end })
    )"),
              "");
    for (const char* function : {"Plain", "Swallowing", "InCoroutine"})
    {
        SCOPED_TRACE(function);
        EXPECT_THAT(CallError(function), HasSubstr("Lua code ran past the time limit of 0.05 s and was stopped"));
    }
    // The binder's own protected calls: indexing through a metamethod.
    EXPECT_THROW(Global(L, "Victim")["x"], LuaException);
    EXPECT_EQ(lua_gethook(L), nullptr);

    // The state goes on as before.
    ASSERT_EQ(LuaTest::Run(L, "function Add(a, b) return a + b end"), "");
    EXPECT_EQ(Global(L, "Add")(2, 3).ToInteger(), 5);
}

TEST_F(CallTimeLimitTest, TheOutermostCallNamesTheStopAndNestedCallsShareItsTime)
{
    lua_register(L, "CallBack", &CallBack);
    // Without a limit of its own, the loop ends by itself after a while: were each nested call to
    // start the clock again, or to take the hook away when it returns, it would end normally.
    ASSERT_EQ(LuaTest::Run(L, R"(
        function Quick() return 1 end
        function Outer()
            local start = os.clock()
            while os.clock() - start < 1 do CallBack() end
        end
    )"),
              "");
    std::string error;
    {
        const CallTimeLimit limit(L, "Walker", "onUpdate");
        error = CallError("Outer");
        EXPECT_TRUE(CallTimeLimit::Expired());
        // One runaway call is logged once, however many catch sites it passes.
        EXPECT_TRUE(CallTimeLimit::ClaimReport());
        EXPECT_FALSE(CallTimeLimit::ClaimReport());
    }
    EXPECT_THAT(error, HasSubstr(":5: Walker.onUpdate ran past the time limit of 0.05 s and was stopped"));
    EXPECT_FALSE(CallTimeLimit::Expired());
    EXPECT_TRUE(CallTimeLimit::ClaimReport()); // nothing expired: every error is logged
}

TEST_F(CallTimeLimitTest, StopsAreCountedAndAZeroLimitTurnsItOff)
{
    ASSERT_EQ(LuaTest::Run(L, R"(
        function AWhile() local start = os.clock() while os.clock() - start < 0.1 do end return 1 end
    )"),
              "");
    const unsigned before = CallTimeLimit::StopCount();
    EXPECT_NE(CallError("AWhile"), "");
    EXPECT_EQ(CallTimeLimit::StopCount(), before + 1);
    EXPECT_THAT(CallError("Missing"), HasSubstr("attempt to call a nil value")); // other errors are not stops
    EXPECT_EQ(CallTimeLimit::StopCount(), before + 1);

    CallTimeLimit::SetLimit(0ms);
    EXPECT_EQ(Global(L, "AWhile")().ToInteger(), 1);
    EXPECT_EQ(CallTimeLimit::StopCount(), before + 1);
}
