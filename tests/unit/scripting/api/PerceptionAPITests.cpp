/*
 * Tests hearing and the perception settings from the script side. The fixture starts the scripting
 * system with a Listener script, places entities in the active world and publishes them as Lua
 * globals. Noises reported from Lua pass through the perception system and come back as
 * onPerceptionUpdated calls, which the script records as text in Globals.calls for the C++ side to
 * compare. Scripts must have been started by PreUpdate before the noises are reported.
 */
#include <gmock/gmock.h>

#include <string>

#include "ai/PerceptionComponent.h"
#include "ai/PerceptionSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "scripting/ScriptingSystem.h"
#include "unit/scripting/LuaTestRunner.h"
#include "unit/scripting/ScriptFixture.h"

using ::testing::ElementsAre;

// Senses set from Lua, and noises reported from Lua reaching the perceiving scripts.
namespace PerceptionAPITestsLocal
{
    // Each call adds one line made of the entity's name, + for sensed or - for lost, the
    // instigator's ID, the location and the strength, for instance "near + 7 0,0 1" for an
    // instigator with ID 7. The assert on type and tag makes the callback fail before it records
    // anything.
    const char* Listener = R"(---@class Listener : Script
Listener = {}
function Listener:onStart() end
function Listener:onUpdate() end
function Listener:onPerceptionUpdated(stimulus)
    assert(stimulus.type == StimulusType.HEARING and stimulus.tag == nil)
    table.insert(Globals.calls, string.format("%s %s %d %g,%g %g", self.entity.name,
        stimulus.successfulSense and "+" or "-", stimulus.instigator.ID, stimulus.location.x, stimulus.location.y,
        stimulus.strength))
    stimulus.strength = 99 -- the script's own copy
end
)";

    class PerceptionAPITest : public ScriptTests::ScriptFixture
    {
    protected:
        void SetUp() override
        {
            // Listener is written before Start, and the global source is set after it, because
            // pushing a value needs the Lua state to be up.
            ScriptFixture::SetUp();
            WriteScript("Listener", Listener);
            Start();
            Place(source, {0, 0});
            luabridge::Push(ScriptingSystem::luaState, source);
            lua_setglobal(ScriptingSystem::luaState, "source");
        }

        static void Place(EntityID id, glm::vec2 position)
        {
            // UpdateTransform runs after the position is written, so that what it derives comes
            // from the new position and not from the defaults.
            auto* transform = EntityManager::AddComponent<ECS::Transform>(EntityManager::Active(), id);
            transform->position = {position, 0};
            TransformSystem::UpdateTransform(transform);
        }

        // A scripted perceiver at `position`, without hearing until a script gives it.
        EntityID Perceiver(const std::string& name, glm::vec2 position)
        {
            const EntityID id = AddScripted(name, "Listener");
            Place(id, position);
            // Only the distance is set. HasHearing keeps its default of false, so a perceiver
            // hears nothing until a script sets bHasHearing.
            EntityManager::AddComponent<ECS::PerceptionComponent>(EntityManager::Active(), id)->HearingDistance = 20;
            luabridge::Push(ScriptingSystem::luaState, id);
            lua_setglobal(ScriptingSystem::luaState, name.c_str());
            return id;
        }

        // The pointer is dereferenced unchecked, so the entity must already have a perception
        // component, as those made by Perceiver do.
        static ECS::PerceptionComponent& PerceptionOf(EntityID id)
        {
            return *EntityGetComponent<ECS::PerceptionComponent>(EntityManager::Active(), id);
        }
        static void Cases(std::initializer_list<LuaTest::Case> cases)
        {
            LuaTest::RunCases(ScriptingSystem::luaState, cases);
        }

        // Created while the fixture is constructed, before SetUp gives it a transform and a Lua
        // name.
        EntityID source = EntityManager::Active().CreateEntity();
    };
} // namespace
using namespace PerceptionAPITestsLocal;

TEST_F(PerceptionAPITest, SensesAreSetThroughTheComponentAndConstructedWithTheDefaults)
{
    const EntityID guard = Perceiver("guard", {0, 0});
    // The first cases look at a Perception constructed in Lua; the last one writes to the
    // component of guard, and the C++ checks below read that same component.
    Cases({
        {"local p = Perception()\n"
         "assert(p.sightAngle == 45 and p.bHasHearing == false and p.bHasSight == false and p.sightDistance == 50)\n"
         "assert(p.loseSightDistance == 100 and p.hearingDistance == 100)"},
        {"assert(Perception.__ctype() == 'Perception' and Perception():__type() == 'Perception')"},
        // The age limits and the stimulus list are out of reach; so are a global getter and an id.
        {"local p = Perception(); assert(p.MaxSightAge == nil and p.maxHearingAge == nil and p.Stimuli == nil)"},
        {"assert(GetPerception == nil and ComponentID.Perception == nil and source:GetPerception() == nil)"},
        {"assert(StimulusType.NONE == 0 and StimulusType.SIGHT == 1 and StimulusType.HEARING == 2)"},
        {"Stimulus()", "attempt to call"},
        {"local p = guard:GetPerception(); p.bHasSight = true; p.sightAngle = 90; p.sightDistance = 30\n"
         "p.loseSightDistance = 60; p.bHasHearing = true; p.hearingDistance = 5"},
    });
    const ECS::PerceptionComponent& p = PerceptionOf(guard);
    EXPECT_TRUE(p.HasSight);
    EXPECT_TRUE(p.HasHearing);
    EXPECT_EQ(p.SightAngle, 90.0f);
    EXPECT_EQ(p.SightDistance, 30.0f);
    EXPECT_EQ(p.LoseSightDistance, 60.0f);
    EXPECT_EQ(p.HearingDistance, 5.0f);
}

TEST_F(PerceptionAPITest, NoisesReportedFromLuaReachEachHearingScriptOnce)
{
    // The noise has a range of 10 and each perceiver a hearing distance of 20, so the reach is 30:
    // near at 25 hears it and far at 40 does not. The entity deaf stands right at the noise, so
    // only its missing hearing can keep it silent.
    const EntityID near = Perceiver("near", {25, 0}); // within 10 + 20 of the noise
    Perceiver("far", {40, 0});                        // beyond it
    Perceiver("deaf", {0, 0});                        // never given hearing
    ScriptingSystem::Get().PreUpdate();               // starts the scripts
    // The same noise is reported twice in one chunk and must still lead to a single call. The
    // three malformed reports fail with an error and must add no call either.
    Cases({
        {"near:GetPerception().bHasHearing = true; far:GetPerception().bHasHearing = true\n"
         "AI.ReportNoise(source, vec2(0, 0), 10, 1, 'step')\n"
         "AI.ReportNoise(source, vec2(0, 0), 10, 1, 'step')"},
        {"AI.ReportNoise(nil, vec2(0, 0), 10, 1, 'step')", "nil passed to reference"},
        {"AI.ReportNoise(source, 5, 10, 1, 'step')", "vec2 expected, got number"},
        {"AI.ReportNoise(source, vec2(0, 0), 'loud', 1, 'step')", "number expected"},
    });
    // The script formats the ID with %d as a signed Lua integer, so the expected text is built
    // from a signed 64-bit value as well.
    const std::string id = std::to_string(static_cast<std::int64_t>(source.Id));
    EXPECT_THAT(Calls(), ElementsAre("near + " + id + " 0,0 1"));
    // Asserted before the element is read, since indexing an empty list would be undefined.
    ASSERT_EQ(PerceptionOf(near).Stimuli.size(), 1u);
    EXPECT_EQ(PerceptionOf(near).Stimuli[0].strength, 1.0f) << "the script changed only its copy";

    // Once the noise has aged out, the script is told again with a minus sign and the same
    // location and strength. The recorded calls are not cleared in between, so the first line is
    // still expected in front.
    PerceptionSystem::Get().Step(5.0f); // older than the four seconds a noise lasts
    EXPECT_THAT(Calls(), ElementsAre("near + " + id + " 0,0 1", "near - " + id + " 0,0 1"));
}
