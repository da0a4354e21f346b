/*
 * Fires triggers from Lua and checks the returned counts together with the calls the Door scripts
 * record in Globals.calls. Each entity made by Member carries the script and a trigger, and is a
 * Lua global under its own name. Firing calls the function named by the firing trigger on the
 * other members of its channel. The scripts must be started by a PreUpdate after the entities are
 * made and before anything is fired.
 */
#include <gmock/gmock.h>

#include <string>

#include "engine/ecs/EntityManager.h"
#include "physics/PhysicsScriptHooks.h"
#include "physics/TriggerComponent.h"
#include "scripting/ScriptingSystem.h"
#include "unit/scripting/LuaTestRunner.h"
#include "unit/scripting/ScriptFixture.h"

using ::testing::UnorderedElementsAre;

// Triggers fired from Lua: channels, counts and the scripts they reach.
namespace TriggerAPITestsLocal
{
    // onSignal records who was called and with what, so the tests can check the receivers. onBad
    // raises with level 0, which leaves out the script position and keeps the message to the bare
    // word.
    const char* Door = R"(---@class Door : Script
Door = { name = "door" }
function Door:onStart() end
function Door:onUpdate() end
function Door:onSignal(argument) table.insert(Globals.calls, self.entity.name .. " got " .. tostring(argument)) end
function Door:onBad(argument) error("jammed", 0) end
)";

    class TriggerAPITest : public ScriptTests::ScriptFixture
    {
    protected:
        void SetUp() override
        {
            ScriptFixture::SetUp();
            InstallPhysicsScriptHooks(); // other tests empty the seam
            // The script file is written before Start, ready for the entities that Member attaches
            // it to.
            WriteScript("Door", Door);
            Start();
        }

        // A scripted entity with a trigger on `channel` calling `function`, published to Lua as `name`.
        EntityID Member(const std::string& name, const std::string& channel, const std::string& function = "onSignal")
        {
            const EntityID id = AddScripted(name, "Door");
            auto* trigger = EntityManager::AddComponent<ECS::TriggerComponent>(EntityManager::Active(), id);
            trigger->targetFunction = function;
            // With an empty channel the trigger is never registered, which is the state in which
            // Fire returns -1.
            if (!channel.empty())
                trigger->SetChannel(channel);
            // Publishes the entity id, not the component, so the Lua code looks the trigger up
            // afresh with GetTrigger.
            luabridge::Push(ScriptingSystem::luaState, id);
            lua_setglobal(ScriptingSystem::luaState, name.c_str());
            return id;
        }

        static ECS::TriggerComponent& TriggerOf(EntityID id)
        {
            // The id must belong to an entity with a trigger, since the result is dereferenced
            // without a check.
            return *EntityGetComponent<ECS::TriggerComponent>(EntityManager::Active(), id);
        }

        static void Cases(std::initializer_list<LuaTest::Case> cases)
        {
            LuaTest::RunCases(ScriptingSystem::luaState, cases);
        }
    };
} // namespace
using namespace TriggerAPITestsLocal;

TEST_F(TriggerAPITest, FiringCallsTheOtherMembersOfTheChannelAndCountsThem)
{
    Member("lever", "gate");
    Member("left", "gate");
    Member("right", "gate");
    Member("alone", "cellar");
    Member("loose", "");
    ScriptingSystem::Get().PreUpdate(); // starts the scripts
    // The count is the number of receivers: 2 for lever, 0 for a trigger alone on its channel, and
    // -1 for one that is on no channel.
    Cases({
        {"assert(lever:GetTrigger():Fire('open') == 2)"},
        {"assert(GetTrigger(alone):Fire(1) == 0)"},
        {"assert(GetTrigger(loose):Fire(1) == -1)"},
    });
    EXPECT_THAT(Calls(), UnorderedElementsAre("left got open", "right got open"));

    // Empties the record so that the next check sees only the calls made by FireChannel.
    Run("Globals.calls = {}");
    Cases({
        // Every member fires once and is not called by itself: 3 members, 2 receivers each.
        {"assert(TriggerSystem.FireChannel('gate') == 6)"},
        {"assert(TriggerSystem.FireChannel('nobody', 1) == 0)"},
    });
    // A missing argument arrives as nil.
    EXPECT_THAT(Calls(), UnorderedElementsAre("lever got nil", "lever got nil", "left got nil", "left got nil",
                                              "right got nil", "right got nil"));
}

TEST_F(TriggerAPITest, ChannelsMoveTriggersAndCopiesStayOffThem)
{
    Member("lever", "gate");
    Member("door", "gate");
    ScriptingSystem::Get().PreUpdate();
    // A copy takes the channel name and target function but not the registration, so it returns -1
    // until its channel is set. GetTrigger gives a reference instead, so setting its channel moves
    // the entity's own trigger.
    Cases({
        {"local copy = Trigger(lever:GetTrigger())\n"
         "assert(copy.channel == 'gate' and copy.targetFunction == 'onSignal' and copy:Fire() == -1)\n"
         "assert(lever:GetTrigger():Fire() == 1)"},
        // Setting the channel registers the copy; firing it reaches both entities.
        {"local copy = Trigger(lever:GetTrigger()); copy.channel = 'gate'; assert(copy:Fire('x') == 2)\n"
         "copy.channel = 'elsewhere'; assert(lever:GetTrigger():Fire() == 1)"},
        {"local t = door:GetTrigger(); t.channel = 'cellar'; assert(t.channel == 'cellar' and t:Fire() == 0)\n"
         "assert(lever:GetTrigger():Fire() == 0)"},
        // The same name again: the trigger leaves and joins once more.
        {"local t = door:GetTrigger(); t.channel = 'cellar'; t.channel = 'cellar'\n"
         "assert(TriggerSystem.FireChannel('cellar') == 0)"},
        {"local t = door:GetTrigger(); t.targetFunction = 'onOther'; assert(t.targetFunction == 'onOther')"},
        {"Trigger(nil)", "nil passed to reference"},
        {"assert(Trigger.__ctype() == 'TriggerComponent' and Trigger.__type() == 'Trigger' and ComponentID.Trigger == "
         "15)"},
        {"local t = Trigger.__defaultCtor(); assert(t.channel == '' and t.targetFunction == '' and t:Fire() == -1)"},
    });
    // Read from C++ to show that the Lua writes reached the stored component and that it is still
    // registered after setting the same name twice.
    EXPECT_EQ(TriggerOf(EntityManager::Active().FindEntityByName("door")).channel, "cellar");
    EXPECT_TRUE(TriggerOf(EntityManager::Active().FindEntityByName("door")).registered);
    // The first call comes from lever firing in the first case, the two with x from the registered
    // copy, and the last from lever after the copy moved away. Firings that returned 0 or -1 add
    // nothing.
    EXPECT_THAT(Calls(), UnorderedElementsAre("door got nil", "lever got x", "door got x", "door got nil"));
}

TEST_F(TriggerAPITest, AFailingTargetIsLoggedAndTheRestOfTheChannelIsStillCalled)
{
    Member("lever", "gate", "onBad");
    Member("first", "gate", "onSignal");
    Member("second", "gate", "onSignal");
    ScriptingSystem::Get().PreUpdate();
    TestSupport::LogCapture log;
    // The function name comes from lever, so onBad runs on first and second although their own
    // triggers name onSignal. Both calls fail, yet the count is still 2: an error in one receiver
    // neither stops the loop nor lowers the count.
    Cases({{"assert(lever:GetTrigger():Fire(1) == 2)"}});
    EXPECT_TRUE(log.Contains("[Error]: Lua Error: Door jammed ")) << ::testing::PrintToString(log.Texts());
}
