/*
 * Drives the scripting system by hand, phase by phase, and checks what Lua code and the log saw. A
 * typical test writes script files, calls Start, attaches the scripts to entities and then runs
 * frames or fixed steps. Lua callbacks append to the table Globals.calls, which Calls() reads back
 * in order, so one list shows both which callbacks ran and in what sequence. The Lua state, the
 * active world, the input state and the log are reached through global access points, so the
 * position of a LogCapture or of a reset of Globals.calls decides what a test observes.
 */
#include <GLFW/glfw3.h>
#include <gmock/gmock.h>
#include <lua.hpp>

#include "ScriptFixture.h"
#include "assets/SceneSystem.h"
#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/Messaging.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/LuaException.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace ScriptTests
{
    namespace
    {
        // Every callback appends "<label>:<callback>" to Globals.calls.
        const char* Recorder = R"(---@class Recorder : Script
Recorder = {
    label = "r",
}
local function note(self, what) table.insert(Globals.calls, self.label .. ":" .. what) end
function Recorder:onStart() note(self, "onStart") end
function Recorder:onPreUpdate() note(self, "onPreUpdate") end
function Recorder:onUpdate() note(self, "onUpdate") end
function Recorder:onPostUpdate() note(self, "onPostUpdate") end
function Recorder:onPreFixedUpdate() note(self, "onPreFixedUpdate") end
function Recorder:onFixedUpdate() note(self, "onFixedUpdate") end
function Recorder:onPostFixedUpdate() note(self, "onPostFixedUpdate") end
function Recorder:onSceneChanged(scene) note(self, "onSceneChanged " .. scene) end
)";

        // Runs the phases without a window or game loop. Frame and FixedStep are separate, so a
        // test can place a fixed step between two frames or stop in the middle of a frame.
        class ScriptingSystemTest : public ScriptFixture
        {
        protected:
            static ScriptingSystem& System() { return ScriptingSystem::Get(); }
            static void Frame()
            {
                // The order matters: a script is started before its first onUpdate, and pressed
                // keys are cleared once Update is done, so swapping phases changes what the
                // callbacks see.
                System().PreUpdate();
                System().Update();
                System().PostUpdate();
            }
            static void FixedStep()
            {
                System().PreFixedUpdate();
                System().FixedUpdate();
                System().PostFixedUpdate();
            }
        };
    }

    // Two rounds are needed because a script's first frame has no onPreUpdate: the expected list
    // goes from onStart directly to onUpdate. Only the second PreUpdate, after the script has
    // started, yields "r:onPreUpdate".
    TEST_F(ScriptingSystemTest, CallbacksFollowThePhasesAndStartComesBeforeTheFirstUpdate)
    {
        WriteScript("Recorder", Recorder);
        Start();
        AddScripted("one", "Recorder");
        Frame();
        FixedStep();
        System().PreUpdate();
        System().Update();
        EXPECT_THAT(Calls(), ElementsAre("r:onStart", "r:onUpdate", "r:onPostUpdate", "r:onPreFixedUpdate",
                                         "r:onFixedUpdate", "r:onPostFixedUpdate", "r:onPreUpdate", "r:onUpdate"));
        // The instance holds the file's defaults and its owner.
        const ECS::ScriptComponent* component = ScriptOf(EntityManager::Active().FindEntityByName("one"));
        EXPECT_TRUE(component->started);
        EXPECT_EQ(component->Data.table["label"].ToString(), "r");
        EXPECT_FALSE(component->Data.table["entity"].IsNil());
    }

    TEST_F(ScriptingSystemTest, SceneChangedArrivesOnceWithTheNameBeforeThatFramesUpdate)
    {
        WriteScript("Recorder", Recorder);
        Start();
        AddScripted("one", "Recorder");
        Frame();
        // Drops the calls of the starting frame, so that the expected list holds just the two
        // frames after the switch.
        Run("Globals.calls = {}");
        // The switch is imitated by setting the current scene and sending the message; no scene is
        // loaded here. Scripts receive the name without its extension: "level2.json" arrives as
        // "level2". The second frame below has no onSceneChanged, which shows that the notice is
        // used up by the first.
        SceneSystem::Get().currentScene = "level2.json";
        Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage)->Send("level2.json");
        Frame();
        Frame();
        EXPECT_THAT(Calls(), ElementsAre("r:onPreUpdate", "r:onSceneChanged level2", "r:onUpdate", "r:onPostUpdate",
                                         "r:onPreUpdate", "r:onUpdate", "r:onPostUpdate"));
    }

    TEST_F(ScriptingSystemTest, ScriptsStartedInTheSwitchFrameHearTheSwitchToo)
    {
        WriteScript("Recorder", Recorder);
        Start();
        AddScripted("one", "Recorder");
        SceneSystem::Get().currentScene = "mainscene.json";
        // The message goes out while the script is still waiting for its start. It must not be
        // lost: onStart runs first, then onSceneChanged, and both come before onUpdate.
        Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage)->Send("mainscene.json");
        System().PreUpdate();
        System().Update();
        EXPECT_THAT(Calls(), ElementsAre("r:onStart", "r:onSceneChanged mainscene", "r:onUpdate"));
    }

    TEST_F(ScriptingSystemTest, MissingRequiredFunctionsAreReportedAndTheScriptCountsAsStarted)
    {
        // Each class lacks one of the two required functions and records a call in the other, so
        // the lists tell the two cases apart: "start" must never appear, while "update" comes once
        // for each of the two frames.
        WriteScript("NoUpdate", "---@class NoUpdate : Script\nNoUpdate = {}\n"
                                "function NoUpdate:onStart() table.insert(Globals.calls, 'start') end\n");
        WriteScript("NoStart", "---@class NoStart : Script\nNoStart = {}\n"
                               "function NoStart:onUpdate() table.insert(Globals.calls, 'update') end\n");
        Start();
        const EntityID a = AddScripted("a", "NoUpdate");
        const EntityID b = AddScripted("b", "NoStart");
        TestSupport::LogCapture log;
        Frame();
        Frame();
        EXPECT_TRUE(log.Contains("[Error]: Cannot find update function for script NoUpdate. This is REQUIRED, even if "
                                 "it is not being used."));
        EXPECT_TRUE(log.Contains("[Error]: Cannot find start function for script NoStart. This is REQUIRED, even if "
                                 "it is not being used."));
        // Both components count as started despite the missing function; that is also what lets
        // NoStart receive its onUpdate.
        EXPECT_TRUE(ScriptOf(a)->started);
        EXPECT_TRUE(ScriptOf(b)->started);
        // onStart was not called for the incomplete class; the other's onUpdate still runs.
        EXPECT_THAT(Calls(), ElementsAre("update", "update"));
    }

    TEST_F(ScriptingSystemTest, AFailingScriptIsReportedAndTheOthersRunOn)
    {
        // Level 0 keeps Lua from putting a file and line in front of the message, so the logged
        // text is exactly "boom" after the script name.
        WriteScript("Failing", "---@class Failing : Script\nFailing = {}\nfunction Failing:onStart() end\n"
                               "function Failing:onUpdate() end\nfunction Failing:onPreUpdate() error('boom', 0) end\n");
        WriteScript("Recorder", Recorder);
        Start();
        AddScripted("bad", "Failing");
        AddScripted("good", "Recorder");
        // Starts both scripts. The first frame does not call onPreUpdate, so the failure happens
        // first in the PreUpdate below, where the log is being captured.
        Frame();
        Run("Globals.calls = {}");
        TestSupport::LogCapture log;
        System().PreUpdate();
        EXPECT_TRUE(log.Contains("[Error]: Lua Error: Failing boom ")) << ::testing::PrintToString(log.Texts());
        EXPECT_THAT(Calls(), ElementsAre("r:onPreUpdate"));
    }

    TEST_F(ScriptingSystemTest, LuaErrorTextsLoseTheFirstSixtyCharactersOnlyWithTheChunkPattern)
    {
        // The pattern is 62 characters long: 9 for the opening, 44 dashes, 6 for " - ..." and 3
        // for the closing quote, bracket and colon. Cutting 60 leaves "]:", so the second case is
        // logged as "]:12: boom".
        const std::string pattern = "[string \"" + std::string(44, '-') + " - ...\"]:";
        const struct
        {
            // In the third case the pattern starts one character later, yet the cut is still 60
            // from the start of the text, which leaves one more character, the quote. The last
            // case is 61 characters long but lacks the final colon, so it is logged whole: length
            // alone does not cause the cut.
            std::string text, logged;
        } cases[] = {
            {"plain error", "plain error"},
            {pattern + "12: boom", pattern.substr(60) + "12: boom"},
            {"x" + pattern + "3: y", ("x" + pattern + "3: y").substr(60)},
            {pattern.substr(0, 61), pattern.substr(0, 61)},
        };
        Script script;
        script.name = "Player";
        for (const auto& c : cases)
        {
            // A new capture for each case, so that ElementsAre can demand exactly one entry.
            TestSupport::LogCapture log;
            ScriptingSystem::ReportLuaError(luabridge::LuaException(c.text), &script);
            EXPECT_THAT(log.Texts(), ElementsAre("[Error]: Lua Error: Player " + c.logged + " ")) << c.text;
        }
    }

    // Script errors name the file, as tracebacks and the import check do; an error repeated in every
    // frame is one log entry that counts it.
    TEST_F(ScriptingSystemTest, ErrorsNameTheScriptFileAndARepeatedErrorIsLoggedOnceWithACount)
    {
        WriteScript("Probe", R"(---@class Probe : Script
Probe = {}
function Probe:onStart() end
function Probe:onUpdate()
    local missing = nil
    return missing.x
end
function Probe:onPostUpdate()
    Globals.trace = debug.traceback("here")
    local nothing = vec2(1, 2) * nil
end
)");
        WriteScript("Broken", "---@class Broken : Script\nBroken = {}\n\nerror('at load')\n");
        // Captures from before Start, so the load error of Broken is caught whether it is raised
        // there or when the script is attached.
        TestSupport::LogCapture log;
        Start();
        AddScripted("probe", "Probe");
        AddScripted("broken", "Broken");
        const std::string error = "[Error]: Lua Error: Probe Scripts/Probe.lua:6: attempt to index a nil value "
                                  "(local 'missing') ";
        // Reads the log's own entries instead of the captured texts, because the repeat count is a
        // field of the entry. Entries are copied out, so a result stays valid while more is
        // logged.
        const auto entry = [&] {
            std::vector<LogSystem::Entry> found;
            for (const LogSystem::Entry& e : LogSystem::Get().impl->GetEntries())
                if (e.text == error)
                    found.push_back(e);
            return found;
        };
        for (int frame = 0; frame < 3; ++frame)
        {
            Frame();
            LogMessage("frame %d", frame); // the error is never the newest entry when it comes again
        }
        ASSERT_EQ(entry().size(), 1u) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(entry()[0].count, 3);
        EXPECT_THAT(log.Texts(), ::testing::Contains(HasSubstr("Scripts/Broken.lua:4: at load")));
        EXPECT_THAT(Eval("Globals.trace").ToString(), HasSubstr("Scripts/Probe.lua:9: in "));
        // The line of a file's chunk is still shown where a binding reports one.
        EXPECT_TRUE(log.Contains("[Warning]:      | line 10: local nothing = vec2(1, 2) * nil"))
            << ::testing::PrintToString(log.Texts());

        // After a scene switch the error is news again.
        System().OnSceneSwitch("other");
        // The same error now opens a second entry instead of raising the count of the first to 4.
        Frame();
        EXPECT_EQ(entry().size(), 2u);
    }

    TEST_F(ScriptingSystemTest, ACallbackThatDestroysItsOwnEntityIsSafe)
    {
        WriteScript("Quitter", "---@class Quitter : Script\nQuitter = {}\nfunction Quitter:onStart() end\n"
                               "function Quitter:onUpdate() DestroySelf() end\n"
                               "function Quitter:onPostUpdate() table.insert(Globals.calls, 'post') end\n");
        Start();
        // Static because lua_register takes a plain function pointer: the lambda cannot capture,
        // but it can use a static variable.
        static EntityID victim;
        victim = AddScripted("q", "Quitter");
        lua_register(ScriptingSystem::luaState, "DestroySelf", [](lua_State*) {
            EntityManager::Active().DestroyEntity(victim);
            return 0;
        });
        // The entity disappears during its own onUpdate. The rest of this frame must skip its
        // onPostUpdate, and the second frame must cope with the entity being gone.
        Frame();
        Frame();
        EXPECT_FALSE(EntityManager::Active().IsLive(victim));
        EXPECT_TRUE(Calls().empty());
    }

    TEST_F(ScriptingSystemTest, AStartedComponentWithoutAScriptIsReportedInTheLaterPhases)
    {
        WriteScript("Recorder", Recorder);
        Start();
        const EntityID entity = AddScripted("lost", "Recorder");
        Frame();
        // The component stays marked as started but no longer points to a script. PreUpdate and
        // Update pass over it silently; PostUpdate and PreFixedUpdate each log the message, hence
        // the count of 2.
        ScriptOf(entity)->instance = nullptr;
        TestSupport::LogCapture log;
        System().PreUpdate();
        System().Update();
        EXPECT_TRUE(log.Texts().empty());
        System().PostUpdate();
        LogMessage("between"); // equal neighbours would be counted as one entry
        System().PreFixedUpdate();
        const std::string message = "[Error]: Script Component has NULL instance. Owner: lost (ID: " +
                                    std::to_string(entity.Id) +
                                    "). Make sure that the instance field on it's ScriptComponent has been set!";
        const std::vector<std::string> texts = log.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), message), 2);
    }

    TEST_F(ScriptingSystemTest, EvaluateLuaReturnsTheFirstResultOrNilWithTheErrorLogged)
    {
        EXPECT_EQ(ScriptingSystem::EvaluateLua("return 42").ToInteger(), 42);
        TestSupport::LogCapture log;
        // A syntax error: the chunk never runs, and the failure shows as nil plus a single log
        // entry.
        EXPECT_TRUE(ScriptingSystem::EvaluateLua("return (").IsNil());
        ASSERT_EQ(log.Texts().size(), 1u);
        EXPECT_THAT(log.Texts()[0], HasSubstr("[Error]: "));
        EXPECT_THAT(log.Texts()[0], HasSubstr("unexpected symbol"));
        // "PauseGame()" without a definition is a logged failure, nothing more.
        EXPECT_TRUE(ScriptingSystem::EvaluateLua("PauseGame()").IsNil());

        // Precompiled code is refused: Lua does not check it, and a damaged chunk crashes it.
        const std::string compiled = Eval("string.dump(function() return 7 end)").ToString();
        // Makes sure the text really begins with Lua's binary signature, the escape character and
        // "Lua"; otherwise the refusal below could have another cause.
        ASSERT_EQ(compiled.substr(0, 4), "\x1bLua");
        TestSupport::LogCapture refused;
        EXPECT_TRUE(ScriptingSystem::EvaluateLua(compiled).IsNil());
        EXPECT_THAT(refused.Texts(), ElementsAre(HasSubstr("attempt to load a binary chunk")));
    }

    TEST_F(ScriptingSystemTest, CallFunctionCallsOnlyStartedScripts)
    {
        // Double is declared with a dot, so it has no self and its first parameter is the 7 passed
        // below.
        WriteScript("Caller", "---@class Caller : Script\nCaller = {}\nfunction Caller:onStart() end\n"
                              "function Caller:onUpdate() end\nfunction Caller.Double(x) return x * 2 end\n");
        Start();
        const EntityID entity = AddScripted("c", "Caller");
        const luabridge::LuaRef seven = luabridge::LuaRef::From(ScriptingSystem::luaState, 7);
        // The same call gives nil before the first frame and 14 after it, so the start is what
        // makes the difference. A missing function also gives nil and does not throw.
        EXPECT_TRUE(ECS::ScriptComponent::CallFunction(*ScriptOf(entity), "Double", seven).IsNil());
        Frame();
        EXPECT_EQ(ECS::ScriptComponent::CallFunction(*ScriptOf(entity), "Double", seven).ToInteger(), 14);
        EXPECT_TRUE(ECS::ScriptComponent::CallFunction(*ScriptOf(entity), "Missing", seven).IsNil());
    }

    TEST_F(ScriptingSystemTest, CallFunctionWithTheInstancePassesBothAndRaisesLuaErrors)
    {
        // Add and Fail are declared with a colon, so the instance table has to be passed as the
        // first argument to become self. onStart sets base to 10, which makes the later result 10
        // + 7 = 17.
        WriteScript("Pair", "---@class Pair : Script\nPair = {}\nfunction Pair:onStart() self.base = 10 end\n"
                            "function Pair:onUpdate() end\nfunction Pair:Add(x) return self.base + x end\n"
                            "function Pair:Fail(x) error('no ' .. x) end\n");
        Start();
        const EntityID entity = AddScripted("p", "Pair");
        ECS::ScriptComponent& component = *ScriptOf(entity);
        const luabridge::LuaRef seven = luabridge::LuaRef::From(ScriptingSystem::luaState, 7);
        EXPECT_TRUE(ECS::ScriptComponent::CallFunction(component, "Add", component.Data.table, seven).IsNil());
        Frame();
        EXPECT_EQ(ECS::ScriptComponent::CallFunction(component, "Add", component.Data.table, seven).ToInteger(), 17);
        EXPECT_TRUE(ECS::ScriptComponent::CallFunction(component, "Missing", component.Data.table, seven).IsNil());
        // A Lua error inside the called function reaches the C++ caller as an exception, unlike an
        // error in a phase callback, which is logged.
        EXPECT_THROW(ECS::ScriptComponent::CallFunction(component, "Fail", component.Data.table, seven),
                     luabridge::LuaException);
    }

    TEST_F(ScriptingSystemTest, KeyEdgesReachTheCallbacksUntilTheScriptingUpdateEnds)
    {
        WriteScript("Keys", "---@class Keys : Script\nKeys = {}\n"
                            "local function note(what) table.insert(Globals.calls, what .. '=' .. tostring(Pressed())) end\n"
                            "function Keys:onStart() end\n"
                            "function Keys:onPreUpdate() note('pre') end\n"
                            "function Keys:onUpdate() note('update') end\n"
                            "function Keys:onPostUpdate() note('post') end\n"
                            "function Keys:onFixedUpdate() note('fixed') end\n");
        Start();
        // Gives scripts a way to read the key edge at the moment each callback runs, so the
        // recorded values show how long the press lasts.
        lua_register(ScriptingSystem::luaState, "Pressed", [](lua_State* L) {
            lua_pushboolean(L, Input::IsKeyPressed(GLFW_KEY_A));
            return 1;
        });
        AddScripted("k", "Keys");
        Frame();
        Run("Globals.calls = {}");
        // The window polls events at the start of PostUpdate.
        Input::KeyCallback(nullptr, GLFW_KEY_A, 0, GLFW_PRESS, 0);
        System().PostUpdate();
        FixedStep();
        System().PreUpdate();
        System().Update();
        // The press ends with Update while the key itself is still held down, so the two queries
        // differ here and the following onPostUpdate notes false.
        EXPECT_FALSE(Input::IsKeyPressed(GLFW_KEY_A));
        EXPECT_TRUE(Input::IsKeyDown(GLFW_KEY_A));
        System().PostUpdate();
        EXPECT_THAT(Calls(), ElementsAre("post=true", "fixed=true", "pre=true", "update=true", "post=false"));
    }
}

namespace ScriptTests
{
    TEST_F(ScriptingSystemTest, ACopiedStartedComponentIsStartedWithATableOfItsOwn)
    {
        WriteScript("Recorder", Recorder);
        Start();
        const EntityID entity = AddScripted("one", "Recorder");
        Frame();
        // Differs from the file's default "r", so finding "copied" in the duplicate proves that
        // the current values were copied and not built again from the script.
        ScriptOf(entity)->Data.table.Set("label", luabridge::LuaRef::From(ScriptingSystem::luaState, "copied"));
        EntityManager copy;
        copy.CopyEntitiesFrom(EntityManager::Active());
        const auto* original = ScriptOf(entity);
        // The copy keeps the entity at the same index, but its id is taken from the copy's own
        // records.
        const auto* duplicate = EntityGetComponent<ECS::ScriptComponent>(copy, copy.Records()[entity.Index()].id);
        ASSERT_NE(duplicate, nullptr);
        EXPECT_TRUE(duplicate->started);
        // The script instance is shared by both components, while the Lua table is not: a change
        // to one entity's fields must not show up in the other.
        EXPECT_EQ(duplicate->instance, original->instance);
        EXPECT_FALSE(duplicate->Data.table == original->Data.table);
        EXPECT_EQ(duplicate->Data.table["label"].ToString(), "copied");
    }
}
