/*
 * Drives particle emitters from Lua and checks both the values scripts read back and the fields of
 * the C++ component. The tests cover the run state changed by Stop, TogglePaused, Start, DoBurst
 * and Clear, the settings a script may write, and the writes that must be refused. Each case
 * fetches the emitter anew, but the component keeps its state between cases, so later cases build
 * on earlier ones.
 */
#include <gtest/gtest.h>

#include "engine/ecs/Transform.h"
#include "graphics/particles/ParticleEmitter.h"
#include "unit/scripting/api/ComponentAPIFixture.h"

namespace
{
    using ECS::ParticleEmitter;
    using ParticleEmitterAPITest = LuaTest::ComponentAPITest;
} // namespace

TEST_F(ParticleEmitterAPITest, StopPauseAndStart)
{
    Make<ECS::Transform, ParticleEmitter>("e");
    // The first three cases form a sequence. Stop leaves the emitter paused and not emitting;
    // TogglePaused lifts only the pause and returns nothing; Start is what sets it emitting again.
    Cases({
        {"local p = e:GetParticleEmitter(); p:Stop(); assert(p.isPaused and not p.isEmitting and p.lifetime == 0)"},
        {"local p = e:GetParticleEmitter(); assert(p:TogglePaused() == nil and not p.isPaused and not p.isEmitting)"},
        {"local p = e:GetParticleEmitter(); p:Start(); assert(p.isEmitting and not p.isPaused)"},
        {"assert(GetParticleEmitter == nil and ComponentID.ParticleEmitter == 12)"},
        {"assert(ParticleEmitter.__ctype() == 'ParticleEmitter' and ParticleEmitter():__type() == 'ParticleEmitter')"},
    });
}

// A burst is a single act: Start spawns emissionRate particles, here 12, and leaves isEmitting
// false.
TEST_F(ParticleEmitterAPITest, ABurstingStartSpawnsItsRateAtOnce)
{
    const EntityID e = Make<ECS::Transform, ParticleEmitter>("e");
    // The second case starts with the 12 particles of the first. Another burst of 12 would make
    // 24, but the maximum of 20 caps the count. Clear then empties it to 0.
    Cases({
        {"local p = e:GetParticleEmitter(); p.burst = true; p.emissionRate = 12; p:Start()\n"
         "assert(p.particleCount == 12 and not p.isEmitting)"},
        {"local p = e:GetParticleEmitter(); p.maxParticleCount = 20; p:DoBurst(); assert(p.particleCount == 20)"},
        {"local p = e:GetParticleEmitter(); p:Clear(); assert(p.particleCount == 0)"},
    });
    EXPECT_EQ(Get<ParticleEmitter>(e)->particleCount, 0u);

    // Without a transform nothing is spawned.
    Make<ParticleEmitter>("loose");
    // Both a component on an entity without a transform and one constructed in Lua, which belongs
    // to no entity, log an error and spawn nothing. The script itself goes on without a Lua error,
    // hence the empty second string.
    Cases({
        {"local p = loose:GetParticleEmitter(); p.burst = true; p:Start(); assert(p.particleCount == 0)", "",
         "[Error]: Cannot burst a particle emitter without a transform"},
        {"local p = ParticleEmitter(); p:DoBurst(); assert(p.particleCount == 0)", "",
         "[Error]: Cannot burst a particle emitter without a transform"},
    });
}

TEST_F(ParticleEmitterAPITest, SettingsReachTheirFieldsAndRangesAreReferences)
{
    const EntityID e = Make<ParticleEmitter>("e");
    // Run gives back an empty string when the chunk succeeds. The assertion stops the test
    // otherwise, since the field checks below would mean little after a script that broke off
    // halfway. Ranges are changed in three ways here: through a member, through a local that
    // refers to the range, and by assigning a whole new range.
    ASSERT_EQ(LuaTest::Run(L(), R"(
        local p = e:GetParticleEmitter()
        p.duration = 2; p.loop = false; p.runOnStart = false; p.destroyOnEnd = true
        p.innerRadius = 1; p.outerRadius = 4; p.fov = 90; p.emissionAngle = 45; p.angleEffectsRotation = false
        p.startSize.min = vec2(1, 1)
        local r = p.startSize; r.max = vec2(9, 9)
        p.particleLifetime = RangeNumber(1, 3)
        p.startColor.max.w = 0.5
        p.endColor = vec4(0, 0, 0, 0); p.acceleration.y = -9.8
        p.tilt = 15; p.rotateWithVelocity = true; p.startSpeed.max = 40; p.damping = 0.5; p.radialAcceleration = 2
        p.startSpeedDirection = RangeNumber(10, 20); p.rotationAffectsStartSpeedDirection = false
        p.startAngularVelocity.min = -5; p.angleEffectsVelocity = false; p.startRotation.max = 90
        p.positionOffset = RangeVec2(vec2(-1, -1), vec2(1, 1)); p.endSize.max.x = 7
        p.layer = RenderLayer.Foreground
        p.maxParticleCount = 300
    )"),
              "");
    const ParticleEmitter& p = *Get<ParticleEmitter>(e);
    EXPECT_EQ(p.duration, 2.0f);
    // Joining the flags with "or" makes this fail if even one of them stayed true.
    EXPECT_FALSE(p.loop || p.runOnStart || p.angleEffectsRotation || p.rotationAffectsStartSpeedDirection ||
                 p.angleEffectsVelocity);
    EXPECT_TRUE(p.destroyOnEnd && p.rotateWithVelocity);
    // The script names differ from the field names for some settings: innerRadius, outerRadius and
    // fov reach emissionInnerRadius, emissionOuterRadius and emissionFOV.
    EXPECT_EQ(p.emissionInnerRadius, 1.0f);
    EXPECT_EQ(p.emissionOuterRadius, 4.0f);
    EXPECT_EQ(p.emissionFOV, 90.0f);
    EXPECT_EQ(p.emissionAngle, 45.0f);
    EXPECT_EQ(p.startSize.min, glm::vec2(1.0f));
    // Set through the local r, so this holds only if reading startSize hands out a reference and
    // not a copy.
    EXPECT_EQ(p.startSize.max, glm::vec2(9.0f));
    EXPECT_EQ(p.particleLifetime.max, 3.0f);
    EXPECT_EQ(p.startColor.max.w, 0.5f);
    EXPECT_EQ(p.endColor, glm::vec4(0.0f));
    // -9.8 has no exact binary form, so this one is compared with a tolerance; the other values
    // are exact as floats.
    EXPECT_FLOAT_EQ(p.acceleration.y, -9.8f);
    EXPECT_EQ(p.tilt, 15.0f);
    EXPECT_EQ(p.startSpeed.max, 40.0f);
    EXPECT_EQ(p.damping, 0.5f);
    EXPECT_EQ(p.radialAcceleration, 2.0f);
    EXPECT_EQ(p.startSpeedDirection.min, 10.0f);
    EXPECT_EQ(p.startAngularVelocity.min, -5.0f);
    EXPECT_EQ(p.startRotation.max, 90.0f);
    EXPECT_EQ(p.positionOffset.min, glm::vec2(-1.0f));
    EXPECT_EQ(p.endSize.max.x, 7.0f);
    EXPECT_EQ(p.layer, ECS::RenderLayer::Foreground);
    EXPECT_EQ(p.maxParticleCount, 300);
    EXPECT_EQ(p.particleCount, 0u); // a new count neither fills nor clears the pool
}

TEST_F(ParticleEmitterAPITest, TheMaximumCountKeepsToItsSixteenBits)
{
    Make<ParticleEmitter>("e");
    // 65535 is the largest value of 16 bits. Cut down to 16 bits, 70000 would become 4464 and -1
    // would become 65535, so both must raise an error instead. The first case ends by writing 0,
    // which is what the last case expects to find.
    Cases({
        {"local p = e:GetParticleEmitter(); p.maxParticleCount = 65535; assert(p.maxParticleCount == 65535)\n"
         "p.maxParticleCount = 0; assert(p.maxParticleCount == 0)"},
        {"e:GetParticleEmitter().maxParticleCount = 70000",
         "ParticleEmitter.maxParticleCount: 70000 is outside the range 0 to 65535"},
        {"e:GetParticleEmitter().maxParticleCount = -1",
         "ParticleEmitter.maxParticleCount: -1 is outside the range 0 to 65535"},
        {"e:GetParticleEmitter().maxParticleCount = 2.5", "number has no integer representation"},
        {"assert(e:GetParticleEmitter().maxParticleCount == 0)"}, // the refused values left it alone
    });
}

TEST_F(ParticleEmitterAPITest, RunTimeStateIsReadOnly)
{
    Make<ParticleEmitter>("e");
    // The strings are built as temporaries and passed by pointer. They live until the end of the
    // full expression, so they are still valid while Cases runs; storing the pointers for later
    // use would not be.
    for (const char* name : {"isEmitting", "lifetime", "particleCount", "isPaused"})
        Cases({{(std::string("e:GetParticleEmitter().") + name + " = 1").c_str(),
                (std::string("No writable member '") + name + "'").c_str()}});
    // Reading an unknown member gives nil, whereas the three writes are refused with an error: nil
    // for a range, a range of another type, and a texture constructed by the script.
    Cases({
        {"assert(e:GetParticleEmitter().isLocal == nil)"},
        {"e:GetParticleEmitter().startSize = nil", "nil passed to reference"},
        {"e:GetParticleEmitter().startSize = RangeNumber(1, 2)", "RangeVec2 expected, got RangeNumber"},
        {"e:GetParticleEmitter().texture = Texture.__defaultCtor()", "ParticleEmitter.texture: only nil"},
    });
}
