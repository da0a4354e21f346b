/*
 * Reports noises to scripted hearers and checks what their Lua callbacks are told, and what is
 * logged when a callback cannot run. A test creates hearers, lets PreUpdate start their scripts,
 * then reports a noise or steps the perception system. The watcher scripts append to a Lua list
 * that the test reads back through Calls, while failures are read from the captured log.
 */
#include <gmock/gmock.h>

#include <string>

#include "ai/PerceptionSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"
#include "support/TestSupport.h"
#include "unit/scripting/ScriptFixture.h"

using ::testing::ElementsAre;

namespace PerceptionScriptTestsLocal
{
    // An arrival of "step" is recorded as "w +step" and its departure as "w -step". The optional
    // onNotify hook runs after the record is made, so a test can change the world in the middle of
    // a round of notifications.
    const char* Watcher = R"(---@class Watcher : Script
Watcher = { name = "w" }
function Watcher:onStart() end
function Watcher:onUpdate() end
function Watcher:onPerceptionUpdated(stimulus)
    table.insert(Globals.calls, self.name .. (stimulus.successfulSense and " +" or " -") .. stimulus.tag)
    if Globals.onNotify then Globals.onNotify() end
end
)";
    // Level 0 keeps Lua from putting the script's position in front of the message, so the logged
    // text can be compared whole.
    const char* Broken = R"(---@class Broken : Script
Broken = {}
function Broken:onStart() end
function Broken:onUpdate() end
function Broken:onPerceptionUpdated(stimulus) error("cannot listen", 0) end
)";

    // Scripted hearing perceivers. The tests give the Lua class "Stimulus" the noise's tag, which
    // scripts cannot otherwise read, to tell the noises apart.
    class PerceptionScriptTest : public ScriptTests::ScriptFixture
    {
    protected:
        void SetUp() override
        {
            ScriptFixture::SetUp();
            WriteScript("Watcher", Watcher);
            WriteScript("Broken", Broken);
            Start();
            // The source entity is created with the fixture object, before SetUp runs, so only its
            // transform is added here.
            auto* transform = EntityManager::AddComponent<ECS::Transform>(EntityManager::Active(), source);
            // The maker stands well away from the hearers because a noise is forgotten once its
            // maker comes within one unit.
            transform->position = {0, 50, 0};
            TransformSystem::UpdateTransform(transform);
        }

        static void BindStimulus()
        {
            // Only the two members that Watcher reads are exposed. The binding is made per test
            // rather than in SetUp, as one test needs the class to be absent.
            luabridge::GetGlobalNamespace(ScriptingSystem::luaState)
                .BeginClass<ECS::Stimulus>("Stimulus")
                .AddData("successfulSense", &ECS::Stimulus::successfulSense)
                .AddData("tag", &ECS::Stimulus::tag)
                .EndClass();
        }

        EntityID Hearer(const std::string& script)
        {
            const EntityID id = AddScripted(script, script);
            auto* transform = EntityManager::AddComponent<ECS::Transform>(EntityManager::Active(), id);
            TransformSystem::UpdateTransform(transform);
            auto* perception = EntityManager::AddComponent<ECS::PerceptionComponent>(EntityManager::Active(), id);
            perception->HasHearing = true;
            // With a limit of one second, a single step of two seconds is enough to expire a
            // noise.
            perception->MaxHearingAge = 1.0f;
            return id;
        }

        // The noise maker, 50 units from the hearers.
        EntityID source = EntityManager::Active().CreateEntity();
    };
} // namespace
using namespace PerceptionScriptTestsLocal;

TEST_F(PerceptionScriptTest, ScriptsHearOfArrivalAndDepartureAndAFailingOneStopsNobody)
{
    BindStimulus();
    const EntityID plain = Hearer("Watcher");
    // Created between two working hearers, so the test shows that its error keeps neither of them
    // from being told.
    Hearer("Broken");
    Hearer("Watcher");
    EntityManager::AddComponent<ECS::PerceptionComponent>(EntityManager::Active(), source); // no script, no hearing
    ScriptingSystem::Get().PreUpdate();                                                     // starts the scripts

    // Capture begins after the scripts have started, so the log holds only what the notifications
    // cause.
    TestSupport::LogCapture log;
    AI::ReportNoise(NoiseDef{source, {0, 0}, 0, 1, "step"});
    AI::ReportNoise(NoiseDef{source, {0, 0}, 0, 1, "step"}); // the same noise again: nobody is told
    PerceptionSystem::Get().Step(2.0f);
    // Two watchers hear one arrival and one departure each. All arrivals come first, since the
    // departures wait for the step.
    EXPECT_THAT(ScriptFixture::Calls(), ElementsAre("w +step", "w +step", "w -step", "w -step"));
    // Both failures were logged; the log folds a repeat of its newest entry into that entry.
    EXPECT_THAT(log.Texts(), ElementsAre("[Error]: Lua Error: Broken cannot listen "));
    EXPECT_TRUE(EntityGetComponent<ECS::PerceptionComponent>(EntityManager::Active(), plain)->Stimuli.empty());
}

TEST_F(PerceptionScriptTest, ACallbackMayDestroyPerceiversAndEmptyListsMidway)
{
    BindStimulus();
    const EntityID first = Hearer("Watcher");
    const EntityID second = Hearer("Watcher");
    ScriptingSystem::Get().PreUpdate();
    // Havoc runs inside the first hearer's callback. It empties that hearer's own list and
    // destroys the second hearer before its turn, so the notifying code cannot rely on references
    // or ids it took before the call.
    luabridge::GetGlobalNamespace(ScriptingSystem::luaState)
        .AddFunction("Havoc",
                     [first, second]
                     {
                         EntityManager& world = EntityManager::Active();
                         EntityGetComponent<ECS::PerceptionComponent>(world, first)->Stimuli.clear();
                         world.DestroyEntity(second);
                     });
    // The hook removes itself after one run, so a later notification would not try to destroy the
    // same entity again.
    Run("Globals.onNotify = function() Havoc(); Globals.onNotify = nil end");

    AI::ReportNoise(NoiseDef{source, {0, 0}, 0, 1, "step"});
    EXPECT_THAT(ScriptFixture::Calls(), ElementsAre("w +step")) << "the destroyed perceiver is not told";
    EXPECT_TRUE(EntityGetComponent<ECS::PerceptionComponent>(EntityManager::Active(), first)->Stimuli.empty());
}

TEST_F(PerceptionScriptTest, WithoutTheLuaClassTheCallIsLoggedAndSkipped)
{
    // The Lua API binds the class at start-up; a state without it must still be survived.
    lua_pushnil(ScriptingSystem::luaState);
    // Storing nil under the class key erases the registration, and lua_rawsetp pops the nil pushed
    // above, which leaves the Lua stack balanced.
    lua_rawsetp(ScriptingSystem::luaState, LUA_REGISTRYINDEX, luabridge::ClassKey<ECS::Stimulus>());
    Hearer("Watcher");
    ScriptingSystem::Get().PreUpdate();
    TestSupport::LogCapture log;
    AI::ReportNoise(NoiseDef{source, {0, 0}, 0, 1, "step"});
    // The stimulus cannot be handed to Lua without its class, so the callback body never runs and
    // records nothing.
    EXPECT_TRUE(ScriptFixture::Calls().empty());
    EXPECT_THAT(log.Texts(), ElementsAre("[Error]: Lua Error: Watcher The class is not registered in LuaBridge "));
}
