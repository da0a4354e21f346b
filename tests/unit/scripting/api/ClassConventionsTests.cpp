#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/ScriptingSystem.h"
#include "scripting/bind/ApiCatalogue.h"
#include "support/TestSupport.h"
#include "unit/scripting/LuaTestRunner.h"

// Script data types a value by its class's `__ctype`: every bound class answers it with a name and
// without a word in the log, also a record the reflection does not know (HitResult, CollisionInfo).
// The classes that by design have no special members (a reference to engine data, a value scripts
// only receive) are listed: a new class must take one side or the other.
TEST(ClassConventions, EveryBoundClassNamesItsTypeWithoutAnError)
{
    luabridge::ApiCatalogue catalogue;
    luabridge::RecordApi(&catalogue);
    const bool started = ScriptingSystem::Get().Startup();
    luabridge::RecordApi(nullptr);
    ASSERT_TRUE(started);
    lua_State* L = ScriptingSystem::luaState;

    const std::vector<std::string> withoutSpecialMembers = {"Palette", "BehaviorTree", "Stimulus"};
    std::vector<std::string> classes, without;
    for (const luabridge::ApiScope& scope : catalogue.Scopes())
        if (scope.isClass)
            classes.push_back(scope.path);
    EXPECT_GT(classes.size(), 30u);
    for (const std::string& name : classes)
    {
        if (LuaTest::Eval(L, name + ".__ctype == nil").ToBool())
        {
            without.push_back(name);
            continue;
        }
        const TestSupport::LogCapture log;
        EXPECT_EQ(LuaTest::Run(L, "local name = " + name + ".__ctype()\n"
                                  "assert(type(name) == 'string' and name ~= '', 'no name: ' .. tostring(name))"),
                  "")
            << name;
        EXPECT_EQ(log.Texts(), std::vector<std::string>{}) << name;
    }
    EXPECT_EQ(without, withoutSpecialMembers);

    // Named in both forms, also on what a ray cast gives.
    const TestSupport::LogCapture log;
    EXPECT_EQ(LuaTest::Eval(L, "HitResult.__ctype()").ToString(), "HitResult");
    EXPECT_EQ(LuaTest::Eval(L, "CollisionSystem.RayCast(vec2(0, 0), vec2(1, 1), 0):__ctype()").ToString(), "HitResult");
    EXPECT_EQ(LuaTest::Eval(L, "CollisionInfo.__ctype()").ToString(), "CollisionInfo");
    EXPECT_EQ(LuaTest::Eval(L, "CollisionInfo.__defaultCtor():__ctype()").ToString(), "CollisionInfo");
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    ScriptingSystem::Get().Shutdown();
}
