/*
 * Checks the calls that enter Lua from the engine: collisions and triggers, pausing on a window
 * change, and console code run on an entity. Lua handlers append a line to Globals.calls, and the
 * tests read that list back through Calls. A script receives collisions only once PreUpdate has
 * started it, so the entity is added first and PreUpdate runs next. Failures are checked through
 * the captured log.
 */
#include <gmock/gmock.h>
#include <lua.hpp>

#include "ScriptFixture.h"
#include "assets/SceneSystem.h"
#include "engine/WindowSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "physics/CollisionInfo.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/PhysicsScriptHooks.h"
#include "physics/TriggerComponent.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;

namespace ScriptTests
{
    namespace
    {
        using ScriptCallsTest = ScriptFixture;

        // Error level 0 in onCollision keeps file and line out of the message, so the log text can
        // be compared whole.
        const char* Toucher = R"(---@class Toucher : Script
Toucher = { name = "t" }
function Toucher:onStart() end
function Toucher:onUpdate() end
function Toucher:onCollision(info)
    if info.Layer < 0 then error("negative layer", 0) end
    table.insert(Globals.calls, self.name .. " touched " .. info.Layer)
end
function Toucher:onTrigger(argument) table.insert(Globals.calls, self.name .. " triggered " .. tostring(argument)) end
)";
    }

    TEST_F(ScriptCallsTest, CollisionsAndTriggersReachStartedScriptsAndFailuresStopThere)
    {
        InstallPhysicsScriptHooks(); // other tests empty the seam
        WriteScript("Toucher", Toucher);
        Start();
        const EntityID entity = AddScripted("a", "Toucher");
        ECS::CollisionInfo info;
        info.ID1 = entity;
        info.Layer = 6;
        PhysicsScriptCalls::CallOnCollision(info); // not started yet: nothing
        ScriptingSystem::Get().PreUpdate();
        PhysicsScriptCalls::CallOnCollision(info);

        ECS::TriggerComponent receiver;
        receiver.owner = entity;
        lua_State* L = ScriptingSystem::luaState;
        lua_pushstring(L, "go");
        // luaL_ref pops the string and returns its registry key. CopyArgument must give a second
        // key, so the two are released separately below.
        const int argument = luaL_ref(L, LUA_REGISTRYINDEX);
        const int copy = PhysicsScriptCalls::CopyArgument(argument);
        EXPECT_NE(copy, argument);
        PhysicsScriptCalls::CallTriggerFunction(receiver, "onTrigger", copy);
        PhysicsScriptCalls::ReleaseArgument(copy);
        PhysicsScriptCalls::ReleaseArgument(argument);
        EXPECT_THAT(Calls(), ElementsAre("t touched 6", "t triggered go"));

        TestSupport::LogCapture log;
        info.Layer = -1;
        // The script's error has to end here as one log entry and must not reach the caller as an
        // exception.
        EXPECT_NO_THROW(PhysicsScriptCalls::CallOnCollision(info));
        EXPECT_THAT(log.Texts(), ElementsAre("[Error]: Lua Error: Toucher negative layer "));
    }

    TEST_F(ScriptCallsTest, LosingFocusOrMinimisingPausesTheGameOutsideTheMainMenu)
    {
        SceneSystem::Get().currentScene = "level1.json";
        {
            // A game whose scripts define no PauseGame has nothing to pause: no call, no error.
            TestSupport::LogCapture log;
            // Here 0 means that focus was lost; for OnIconify it is 1 that means minimised.
            WindowSystem::OnFocus(nullptr, 0);
            WindowSystem::OnIconify(nullptr, 1);
            EXPECT_THAT(log.Texts(), ElementsAre());
        }
        Run("function PauseGame() table.insert(Globals.calls, 'paused') end");
        WindowSystem::OnFocus(nullptr, 1);
        WindowSystem::OnIconify(nullptr, 0);
        EXPECT_TRUE(Calls().empty());
        WindowSystem::OnFocus(nullptr, 0);
        WindowSystem::OnIconify(nullptr, 1);
        // One call for the lost focus and one for minimising; the opposite events before them
        // added none. In the main menu the count stays at 2.
        EXPECT_EQ(Calls().size(), 2u);
        SceneSystem::Get().currentScene = "mainmenu.json";
        WindowSystem::OnFocus(nullptr, 0);
        WindowSystem::OnIconify(nullptr, 1);
        EXPECT_EQ(Calls().size(), 2u);
    }

    TEST_F(ScriptCallsTest, ConsoleCodeRunsWithTheEntityAsE)
    {
        WriteScript("Toucher", Toucher);
        Start();
        const EntityID entity = AddScripted("a", "Toucher");
        ScriptingSystem::Get().PreUpdate();
        EntityManager::AddComponent<ECS::Tag>(EntityManager::Active(), entity)->text = "hero";
        TestSupport::LogCapture log;
        ScriptingSystem::RunLuaCode(entity, "e.name = 'renamed'");
        // e is the script's live table and not a copy, so the change shows in the component's own
        // data.
        EXPECT_EQ(ScriptOf(entity)->Data.table["name"].ToString(), "renamed");
        ScriptingSystem::RunLuaCode(entity, "error('no', 0)");
        // Only the code that ran is reported with the entity's tag; the failing chunk leaves just
        // its error.
        EXPECT_THAT(log.Texts(), ElementsAre("[Message]: Ran Lua Code: e.name = 'renamed' on Entity: hero", "[Error]: no"));
    }
}
