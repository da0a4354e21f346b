#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>

#include "ScriptFixture.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "engine/platform/Platform.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/CallTimeLimit.h"
#include "support/TestScene.h"
#include "support/TestSupport.h"

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace ScriptTests
{
    namespace ScriptTimeLimitTestsLocal
    {
        // Scripts that never return, under a limit short enough for a test.
        class ScriptTimeLimitTest : public ScriptFixture
        {
        protected:
            void SetUp() override
            {
                previous = luabridge::CallTimeLimit::Limit();
                luabridge::CallTimeLimit::SetLimit(50ms);
                // The calls are checked in entity order: the entities take the lowest indices in the
                // order they are made, whatever an earlier test left in the active world.
                TestSupport::EmptyActiveWorld();
                ScriptFixture::SetUp();
            }
            void TearDown() override
            {
                ScriptFixture::TearDown();
                luabridge::CallTimeLimit::SetLimit(previous);
            }

            static void Frame()
            {
                ScriptingSystem::Get().PreUpdate();
                ScriptingSystem::Get().Update();
                ScriptingSystem::Get().PostUpdate();
            }

            static long Stops(const TestSupport::LogCapture& log)
            {
                const auto texts = log.Texts();
                return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
                    return text.find("ran past the time limit of 0.05 s and was stopped") != std::string::npos;
                });
            }

            std::chrono::milliseconds previous{};
        };

        const char* Recorder = R"(---@class Recorder : Script
Recorder = {}
function Recorder:onStart() table.insert(Globals.calls, "start") end
function Recorder:onUpdate() table.insert(Globals.calls, "update") end
)";
    }
    using namespace ScriptTimeLimitTestsLocal;

    TEST_F(ScriptTimeLimitTest, ARunawayCallbackIsStoppedLoggedOnceAndTheGameGoesOn)
    {
        WriteScript("Stuck", R"(---@class Stuck : Script
Stuck = {}
function Stuck:onStart()
    while true do pcall(function() while true do end end) end
end
function Stuck:onUpdate() table.insert(Globals.calls, "stuck update") end
)");
        WriteScript("Recorder", Recorder);
        Start();
        AddScripted("stuck", "Stuck");
        AddScripted("fine", "Recorder");
        TestSupport::LogCapture log;
        Frame();
        Frame();
        EXPECT_EQ(Stops(log), 1) << ::testing::PrintToString(log.Texts());
        EXPECT_TRUE(log.Contains("[Error]: Lua Error: Stuck Scripts/Stuck.lua:4: Stuck.onStart "
                                 "ran past the time limit of 0.05 s and was stopped "))
            << ::testing::PrintToString(log.Texts());
        EXPECT_THAT(Calls(), ElementsAre("start", "stuck update", "update", "stuck update", "update"));
    }

    TEST_F(ScriptTimeLimitTest, AFileWhoseTopLevelNeverEndsIsStoppedOnceAndNotRunAgain)
    {
        WriteScript("Endless", R"(---@class Endless : Script
Endless = {}
while true do end
function Endless:onStart() end
function Endless:onUpdate() end
)");
        WriteScript("Recorder", Recorder);
        Start();
        TestSupport::LogCapture log;
        AddScripted("endless", "Endless");
        AddScripted("fine", "Recorder");
        Frame();
        EXPECT_EQ(Stops(log), 1) << ::testing::PrintToString(log.Texts());
        EXPECT_THAT(log.Texts(), Contains(AllOf(HasSubstr("Failed to Import Script: "), HasSubstr(":3: "))));
        // Without its functions the class is reported as incomplete, as any such class.
        EXPECT_TRUE(log.Contains("[Error]: Cannot find start function for script Endless. This is REQUIRED, even if "
                                 "it is not being used."));
        EXPECT_THAT(Calls(), ElementsAre("start", "update"));
    }

    TEST_F(ScriptTimeLimitTest, ConsoleAndEvaluatedCodeIsStopped)
    {
        TestSupport::LogCapture log;
        EXPECT_TRUE(ScriptingSystem::EvaluateLua("while true do end return 1").IsNil());

        EntityManager& world = EntityManager::Active();
        const EntityID entity = world.CreateEntity();
        EntityManager::AddComponent<ECS::Tag>(world, entity)->text = "target";
        EntityManager::AddComponent<ECS::ScriptComponent>(world, entity)->Data.table =
            luabridge::LuaRef::NewTable(ScriptingSystem::luaState);
        ScriptingSystem::RunLuaCode(entity, "while true do end");
        EXPECT_EQ(Stops(log), 2) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(ScriptingSystem::EvaluateLua("return 1 + 1").ToInteger(), 2);
    }

    // debug.sethook would replace the engine's hook (one a thread): a script that took it off, or
    // set its own with a count of a billion, was never stopped. There is none to call, and every
    // form leaves the loop after it to the limit. The loop ends by itself after a few seconds of
    // the processor's time, so that a limit turned off fails the test instead of hanging it.
    TEST_F(ScriptTimeLimitTest, NoScriptCanTakeTheTimeLimitsHookAway)
    {
        const std::vector<std::string> attempts = {
            "debug.sethook()",
            "debug.sethook(function() end, '', 1e9)",
            "debug.sethook(coroutine.running(), nil)",
            "coroutine.wrap(function() debug.sethook() end)()",
        };
        for (std::size_t i = 0; i < attempts.size(); ++i)
        {
            const std::string name = "Hooked" + std::to_string(i + 1);
            WriteScript(name, "---@class " + name + " : Script\n" + name + " = {}\nfunction " + name +
                                  ":onStart() end\nfunction " + name + R"(:onUpdate()
    Globals.sethook = type(debug.sethook) .. " " .. type(package.loaded.debug.sethook)
    pcall(function() )" + attempts[i] +
                                  R"( end)
    local began = os.clock()
    while os.clock() - began < 3 do end
    table.insert(Globals.calls, "ran on")
end
)");
        }
        Start();
        for (std::size_t i = 0; i < attempts.size(); ++i)
            AddScripted("hooked " + std::to_string(i + 1), "Hooked" + std::to_string(i + 1));
        TestSupport::LogCapture log;
        Frame();
        EXPECT_EQ(Stops(log), 4) << ::testing::PrintToString(log.Texts());
        for (std::size_t i = 0; i < attempts.size(); ++i)
        {
            const std::string name = "Hooked" + std::to_string(i + 1);
            EXPECT_TRUE(log.Contains("[Error]: Lua Error: " + name + " Scripts/" + name + ".lua:8: " + name +
                                     ".onUpdate ran past the time limit of 0.05 s and was stopped "))
                << attempts[i] << "\n"
                << ::testing::PrintToString(log.Texts());
        }
        EXPECT_THAT(Calls(), ElementsAre());
        EXPECT_EQ(Eval("Globals.sethook").ToString(), "nil nil");
    }

    // A loop around a slow library call runs a few instructions a call, so the count hook (every
    // 4096 instructions) would reach it only after hundreds of calls. Once the call's processor
    // time is past the limit, the next instruction is checked: the loop stops as the library call
    // in progress returns, also inside a coroutine. Each call below takes some 15 to 80 ms here and
    // little memory; each loop ends by itself after 3 s of the processor's time, so that a loop
    // that is never stopped fails the test instead of hanging it. The bound is processor time
    // (the limit's own measure), far above the limit, one more call and the watchdog's period.
    TEST_F(ScriptTimeLimitTest, ALoopAroundASlowLibraryCallIsStoppedAsTheCallReturns)
    {
        const struct
        {
            const char* name;
            const char* body; // `Loop(f)` calls f until it is stopped
        } loops[] = {
            {"Rep", "Loop(function() local s = string.rep('x', 1 << 22) end)"},
            {"Gsub", "local s = string.rep('a', 1 << 11) Loop(function() s:gsub('a-b', '') end)"},
            {"Find", "local s = string.rep('a', 200) Loop(function() s:find('.-.-b') end)"},
            // The table is filled by enough instructions that the count hook has read the clock.
            {"Sort",
             "local t = {} for i = 1, 50000 do t[i] = (i * 7919) % 50021 end Loop(function() table.sort(t) end)"},
            {"FindInAWrappedCoroutine",
             "local s = string.rep('a', 200) coroutine.wrap(function() Loop(function() s:find('.-.-b') end) end)()"},
            {"RepInAResumedCoroutine",
             "coroutine.resume(coroutine.create(function() Loop(function() string.rep('x', 1 << 22) end) end))"},
        };
        for (const auto& loop : loops)
            WriteScript(loop.name, std::string("---@class ") + loop.name + " : Script\n" + loop.name + " = {}\n" +
                                       "function " + loop.name + ":onStart() end\n" + "function " + loop.name +
                                       R"(:onUpdate()
    local function Loop(f)
        local began = os.clock()
        while os.clock() - began < 3 do f() end
    end
    )" + loop.body + R"(
    table.insert(Globals.calls, "ran on")
end
)");
        Start();
        EntityManager& world = EntityManager::Active();
        for (const auto& loop : loops)
        {
            SCOPED_TRACE(loop.name);
            Run("Globals.calls = {}");
            const EntityID entity = AddScripted(loop.name, loop.name);
            ScriptingSystem::Get().PreUpdate(); // onStart
            TestSupport::LogCapture log;
            const std::int64_t began = Platform::ThreadCpuTime();
            ScriptingSystem::Get().Update();
            const double seconds = static_cast<double>(Platform::ThreadCpuTime() - began) / 1e9;
            world.DestroyEntity(entity);
            EXPECT_LT(seconds, 1.0);
            EXPECT_EQ(Stops(log), 1) << ::testing::PrintToString(log.Texts());
            EXPECT_THAT(log.Texts(),
                        Contains(HasSubstr(std::string(loop.name) +
                                           ".onUpdate ran past the time limit of 0.05 s and was stopped")));
            EXPECT_THAT(Calls(), ElementsAre());
        }
    }
}
