/*
 * Drives particle emitters by hand with chosen time steps and checks what they spawn, how live
 * particles age and move, and when emission ends. Most tests take an emitter from Fixed, whose
 * ranges have equal ends so that randomness drops out, call Burst, Advance or SpawnParticle with a
 * Transform, and read the pool through Live. Advance emits first and then updates, so a new
 * particle ages within the step that spawned it. The tests at the end put emitters into an entity
 * world, because destroying the owner and finding its Transform need one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "engine/ecs/Transform.h"
#include "graphics/particles/ParticleEmitter.h"
#include "support/ActiveWorld.h"
#include "support/TestSupport.h"

using ECS::Particle;
using ECS::ParticleEmitter;
using ECS::ParticlePool;

namespace
{
    // Fixed ranges: every spawn is the same particle, born at rest at the emitter, living 10 s.
    ParticleEmitter Fixed()
    {
        // The emission rate, maximum count, duration and looping keep their defaults. Tests that
        // do not set the rate count on the default of 10 per second.
        ParticleEmitter e;
        e.emissionFOV = 0.0f;
        e.startSpeed = {0.0f, 0.0f};
        e.startSpeedDirection = {0.0f, 0.0f};
        e.startRotation = {0.0f, 0.0f};
        e.startSize = {glm::vec2(2.0f), glm::vec2(2.0f)};
        e.endSize = {glm::vec2(2.0f), glm::vec2(2.0f)};
        e.particleLifetime = {10.0f, 10.0f};
        return e;
    }

    // Returns copies in slot order, so a result taken earlier can be compared after the pool has
    // changed.
    std::vector<Particle> Live(const ParticleEmitter& e)
    {
        std::vector<Particle> live;
        for (const ParticlePool::Slot& slot : e.pool.Slots())
            if (ParticlePool::IsLiveSlot(slot))
                live.push_back(slot.particle);
        return live;
    }

    const float NaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(ParticleEmitter, BurstCountsAreTheTruncatedRateWithinTheMaximum)
{
    // The rate is cut to a whole number, 2.9 to 2, and held between 0 and the maximum. 1e20,
    // infinity and NaN have no 32-bit integer value, and converting them directly would be
    // undefined, so these rows pin down the results: the maximum for the first two and 0 for NaN.
    const struct
    {
        float rate;
        std::uint16_t max;
        std::uint32_t expected;
    } cases[] = {{2.9f, 256, 2}, {0.0f, 256, 0}, {-3.0f, 256, 0}, {300.0f, 256, 256},
                 {1e20f, 100, 100}, {NaN, 256, 0}, {std::numeric_limits<float>::infinity(), 5, 5}};
    const ECS::Transform transform;
    for (const auto& c : cases)
    {
        ParticleEmitter e = Fixed();
        e.emissionRate = c.rate;
        e.maxParticleCount = c.max;
        // The pause and the accumulator are set to values that Burst has to reset, or the checks
        // below would pass without it doing anything.
        e.isPaused = true;
        e.emissionAccumulator = 3.0f;
        e.Burst(transform);
        EXPECT_EQ(e.particleCount, c.expected) << "rate " << c.rate;
        EXPECT_EQ(Live(e).size(), c.expected);
        EXPECT_FALSE(e.isPaused);
        EXPECT_FALSE(e.isEmitting);
        EXPECT_EQ(e.emissionAccumulator, 0.0f);
    }
}

TEST(ParticleEmitter, ContinuousEmissionSpawnsEveryStartedPeriod)
{
    // At 10 per second a period is 0.1 s. A step that reaches it spawns for the part period as
    // well and empties the accumulator; a shorter step only adds to it.
    const struct
    {
        float rate;
        float dt;
        std::uint32_t expected;
        float accumulatorAfter;
    } cases[] = {
        {10.0f, 0.15f, 2, 0.0f},   // 1.5 periods: two, the half period dropped
        {10.0f, 0.05f, 0, 0.05f},  // below one period: kept for later
        {0.0f, 0.5f, 0, 0.5f},     // rate 0 never emits
        {NaN, 0.5f, 0, 0.5f},
        {-1.0f, 0.01f, 40, 0.0f},  // a negative rate fills to the maximum at once
        {1000.0f, 1.0f, 40, 0.0f}, // the backlog stops at the maximum
    };
    const ECS::Transform transform;
    for (const auto& c : cases)
    {
        ParticleEmitter e = Fixed();
        e.emissionRate = c.rate;
        e.maxParticleCount = 40;
        // The longest step is 1 s and the particles live 10 s, so none expire and the count equals
        // the number spawned.
        e.Advance(transform, c.dt);
        EXPECT_EQ(e.particleCount, c.expected) << "rate " << c.rate << ", dt " << c.dt;
        EXPECT_FLOAT_EQ(e.emissionAccumulator, c.accumulatorAfter) << "rate " << c.rate;
    }
}

TEST(ParticleEmitter, EmissionOverTimeAndTheBacklogAtTheMaximum)
{
    const ECS::Transform transform;
    ParticleEmitter e = Fixed();
    // Long enough that no cycle ends during the second measured here.
    e.duration = 100.0f;
    // Two steps of 0.05 s make one whole period, so each pair spawns one particle and rounding up
    // to started periods does not change the total. With steps of 0.15 s it would, as the table
    // above shows.
    for (int frame = 0; frame < 20; ++frame)
        e.Advance(transform, 0.05f);
    EXPECT_EQ(e.particleCount, 10u) << "10 per second for one second";

    // At the maximum the accumulator keeps growing; once the particles expire it spawns at once.
    ParticleEmitter full = Fixed();
    full.maxParticleCount = 2;
    full.particleLifetime = {1.0f, 1.0f};
    // Three particles are due after 0.3 s, but only two fit; the third is dropped with the
    // accumulator.
    full.Advance(transform, 0.3f);
    EXPECT_EQ(full.particleCount, 2u);
    full.Advance(transform, 0.5f);
    EXPECT_FLOAT_EQ(full.emissionAccumulator, 0.5f);
    // Emission runs before the update, so in this step the emitter is still full when it wants to
    // spawn. The places freed afterwards can be used only by the next step, which is why the count
    // is 0 with a whole second saved up.
    full.Advance(transform, 0.5f); // the two expire at age 1.3
    EXPECT_EQ(full.particleCount, 0u);
    EXPECT_FLOAT_EQ(full.emissionAccumulator, 1.0f);
    // About ten periods are waiting, but the maximum lets two through and the rest is discarded.
    full.Advance(transform, 0.01f);
    EXPECT_EQ(full.particleCount, 2u);
    EXPECT_EQ(full.emissionAccumulator, 0.0f);
    EXPECT_EQ(full.pool.Slots().size(), 2u) << "expired slots were reused";
}

TEST(ParticleEmitter, ColourAndSizeFollowTheParticlesAge)
{
    const ECS::Transform transform;
    ParticleEmitter e = Fixed();
    e.emissionRate = 1.0f;
    e.burst = true;
    e.startColor = {glm::vec4(1, 0, 0, 1), glm::vec4(1, 0, 0, 1)};
    e.endColor = glm::vec4(0, 0, 1, 0);
    e.startSize = {glm::vec2(2, 2), glm::vec2(2, 2)};
    e.endSize = {glm::vec2(6, 10), glm::vec2(6, 10)};
    e.particleLifetime = {2.0f, 2.0f};
    e.Burst(transform);
    // A quarter of the 2 s life has passed. Red falls from 1 to 0.75, blue rises to 0.25 and alpha
    // drops to 0.75; the size goes from 2 to 2 + 0.25 * 4 = 3 and to 2 + 0.25 * 8 = 4.
    e.Advance(transform, 0.5f); // t = 0.25
    auto live = Live(e);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].color, glm::vec4(0.75f, 0.0f, 0.25f, 0.75f));
    EXPECT_EQ(live[0].size, glm::vec2(3.0f, 4.0f));

    // The current end colour recolours live particles; a new start colour only new ones.
    e.endColor = glm::vec4(1, 1, 1, 1);
    e.startColor = {glm::vec4(0), glm::vec4(0)};
    // A step of 0 s recomputes the colour without ageing the particle, so t stays 0.25. Against
    // the white end colour, red becomes 0.75 + 0.25 = 1 and green and blue become 0.25. Had the
    // new start colour counted, red would be 0.25.
    e.Advance(transform, 0.0f);
    EXPECT_EQ(Live(e)[0].color, glm::vec4(1.0f, 0.25f, 0.25f, 1.0f));

    // Lifetime 0: freed in its first update, before it could be drawn.
    ParticleEmitter brief = Fixed();
    brief.particleLifetime = {0.0f, 0.0f};
    brief.emissionRate = 1.0f;
    brief.Burst(transform);
    ASSERT_EQ(brief.particleCount, 1u);
    brief.Advance(transform, 0.0f);
    EXPECT_EQ(brief.particleCount, 0u);
    EXPECT_TRUE(Live(brief).empty());
}

TEST(ParticleEmitter, SpawnPlacementFollowsTheTransformAndTheSector)
{
    ECS::Transform transform;
    transform.globalPosition = {5.0f, 7.0f, 0.0f};
    transform.globalScale = {2.0f, 3.0f};
    const auto spawnOne = [&](float angle, float radius) {
        ParticleEmitter e = Fixed();
        e.emissionAngle = angle;
        // Equal radii, together with the FOV of 0 from Fixed, leave a single possible spawn point.
        e.emissionInnerRadius = e.emissionOuterRadius = radius;
        e.positionOffset = {glm::vec2(1, -1), glm::vec2(1, -1)};
        e.SpawnParticle(transform);
        return Live(e).at(0).position;
    };
    const glm::vec2 atCentre = spawnOne(0.0f, 0.0f);
    EXPECT_EQ(atCentre, glm::vec2(6.0f, 6.0f)) << "radius 0: the global position plus the offset";
    // Straight up the ring point is (0, 10), scaled to (0, 30). With the position and the offset,
    // y is 7 + 30 - 1 = 36 and x is 5 + 0 + 1 = 6. The comparison allows a small error since the
    // cosine of 90 degrees does not come out as exactly 0.
    const glm::vec2 up = spawnOne(90.0f, 10.0f); // the ring is scaled by the global scale
    EXPECT_NEAR(up.x, 6.0f, 1e-4f);
    EXPECT_NEAR(up.y, 36.0f, 1e-4f);
}

TEST(ParticleEmitter, TheTransformsRotationEntersInRadiansBesideTheAngleInDegrees)
{
    // Turned by pi/2: the spawn angle holds 90 degrees, while the rotation adds 1.5708 "degrees".
    ECS::Transform transform;
    transform.globalRotation = glm::half_pi<float>();
    const float r = glm::half_pi<float>();
    // The expected direction is a sum: r if the rotation affects it, plus 90 if the angle does.
    // The expected rotation holds r in each row and gains 90 only with angleEffectsRotation.
    // Changing the mixed units in the emitter would alter how existing effects look, and these
    // rows would show it.
    const struct
    {
        bool rotationAffectsDirection, angleEffectsVelocity, angleEffectsRotation;
        float direction, rotation; // degrees
    } cases[] = {
        {true, true, true, 90.0f + r, 90.0f + r},
        {true, false, false, r, r},
        {false, true, true, 90.0f, 90.0f + r},
        {false, false, false, 0.0f, r},
    };
    for (const auto& c : cases)
    {
        ParticleEmitter e = Fixed();
        e.startSpeed = {10.0f, 10.0f};
        e.rotationAffectsStartSpeedDirection = c.rotationAffectsDirection;
        e.angleEffectsVelocity = c.angleEffectsVelocity;
        e.angleEffectsRotation = c.angleEffectsRotation;
        e.SpawnParticle(transform);
        const Particle p = Live(e).at(0);
        // Converts degrees to radians, since the expected direction is in degrees and cos and sin
        // are not.
        const float radians = c.direction * 0.017453292f;
        EXPECT_NEAR(p.velocity.x, 10.0f * std::cos(radians), 1e-3f) << c.direction;
        EXPECT_NEAR(p.velocity.y, 10.0f * std::sin(radians), 1e-3f) << c.direction;
        EXPECT_NEAR(p.rotation, c.rotation, 1e-4f);
    }

    // The spawn sector: emissionAngle +- FOV / 2 around the turned emitter.
    ParticleEmitter e = Fixed();
    e.emissionFOV = 60.0f;
    e.emissionAngle = 30.0f;
    e.angleEffectsRotation = true;
    // With an unturned transform a particle's rotation equals its spawn angle, here 30 +- 30
    // degrees. The angle is drawn at random, so many spawns are checked against the two limits.
    for (int i = 0; i < 50; ++i)
        e.SpawnParticle(ECS::Transform());
    for (const Particle& p : Live(e))
    {
        EXPECT_GE(p.rotation, 0.0f);
        EXPECT_LE(p.rotation, 60.0f);
    }
}

TEST(ParticleEmitter, MotionStepsAndNoDirectionAtTheEmitter)
{
    ECS::Transform transform;
    ParticleEmitter e = Fixed();
    e.acceleration = {0.0f, -10.0f};
    e.radialAcceleration = 4.0f;
    e.damping = 0.5f;
    Particle p = ParticlePool::Template;
    p.lifetime = 10.0f;
    p.position = {3.0f, 0.0f};
    p.velocity = {2.0f, 0.0f};
    // The particle is updated directly and is not in the emitter's pool; its lifetime of 10 s
    // keeps it from expiring in this step of 1 s.
    e.UpdateParticle(transform, p, ECS::ParticleIds::Make(0, 0), 1.0f);
    // The position moves with the old velocity; then acceleration, the push away from the
    // emitter (now 5 units off along x) and the damping by half.
    EXPECT_EQ(p.position, glm::vec2(5.0f, 0.0f));
    // That is (3, -5). Applying the damping before the accelerations would give (5, -10) instead.
    EXPECT_EQ(p.velocity, glm::vec2((2.0f + 4.0f) * 0.5f, -10.0f * 0.5f));

    // Exactly at the emitter the radial push has no direction: the velocity stays as it was.
    Particle still = ParticlePool::Template;
    e.acceleration = {0.0f, 0.0f};
    e.damping = 0.0f;
    // Acceleration and damping are off, so only the radial push could change the velocity.
    // Normalising the zero distance to the emitter would turn it into NaN, which would then spread
    // to the position.
    e.UpdateParticle(transform, still, ECS::ParticleIds::Make(0, 0), 0.5f);
    EXPECT_EQ(still.velocity, glm::vec2(0.0f));
    EXPECT_FALSE(std::isnan(still.position.x));

    e.rotateWithVelocity = true;
    Particle turning = ParticlePool::Template;
    turning.velocity = {0.0f, -3.0f};
    // The rotation is taken from the velocity's direction in degrees: straight down is -90. The
    // step of 0 s leaves the velocity itself alone.
    e.UpdateParticle(transform, turning, ECS::ParticleIds::Make(0, 0), 0.0f);
    EXPECT_NEAR(turning.rotation, -90.0f, 1e-4f);
}

TEST(ParticleEmitter, PauseStopAndClear)
{
    const ECS::Transform transform;
    ParticleEmitter e = Fixed();
    e.startSpeed = {5.0f, 5.0f};
    e.Advance(transform, 0.3f);
    const auto before = Live(e);
    ASSERT_EQ(before.size(), 3u);

    // Returns the new state, so the second call below gives false.
    EXPECT_TRUE(e.TogglePaused());
    e.Advance(transform, 1.0f);
    EXPECT_EQ(Live(e)[0].position, before[0].position) << "paused: frozen";
    EXPECT_EQ(e.elapsedTime, 0.3f);
    EXPECT_FALSE(e.TogglePaused());

    e.Stop();
    e.Advance(transform, 1.0f);
    EXPECT_EQ(e.particleCount, 3u) << "stopped particles stay until cleared";
    // Stop freezes the particles as well: a whole second passes without ageing them. That differs
    // from emission ending with its cycle, where they live on.
    EXPECT_EQ(Live(e)[0].age, before[0].age);
    e.Clear();
    EXPECT_EQ(e.particleCount, 0u);
    EXPECT_TRUE(Live(e).empty());
    e.Start();
    EXPECT_TRUE(e.isEmitting);
    EXPECT_FALSE(e.isPaused);
}

TEST(ParticleEmitter, LoopingBurstsWrapAndTimeScaleZeroBurstsEverySecondUpdate)
{
    const ECS::Transform transform;
    ParticleEmitter e = Fixed();
    e.burst = true;
    e.emissionRate = 3.0f;
    e.duration = 1.0f;
    e.Advance(transform, 0.6f);
    EXPECT_EQ(e.particleCount, 0u) << "a cycle's start is not a wrap";
    // The elapsed time reaches 1.2 s and passes the duration of 1 s. This wrap triggers the burst
    // of three and starts the next cycle at 0, not at the 0.2 s left over.
    e.Advance(transform, 0.6f);
    EXPECT_EQ(e.particleCount, 3u);
    EXPECT_FALSE(e.isEmitting);

    // dt 0 keeps the elapsed time at exactly 0: a burst, then the update that switches emission back on.
    std::vector<std::uint32_t> counts;
    for (int i = 0; i < 4; ++i)
    {
        e.Advance(transform, 0.0f);
        counts.push_back(e.particleCount);
    }
    // The first update only switches emission back on, so the count stays 3. The second bursts to
    // 6, the third switches on again and the fourth bursts to 9.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{3, 6, 6, 9}));

    // Without loop, emission ends with the first cycle; live particles go on.
    ParticleEmitter once = Fixed();
    once.loop = false;
    once.duration = 0.5f;
    once.Advance(transform, 0.4f);
    // At 0.8 s the cycle of 0.5 s is over and nothing starts another.
    once.Advance(transform, 0.4f);
    EXPECT_FALSE(once.isEmitting);
    const std::uint32_t count = once.particleCount;
    once.Advance(transform, 0.4f);
    EXPECT_EQ(once.particleCount, count);
    // Three steps of 0.4 s, counting the one it was born in, make an age of 1.2 s.
    EXPECT_GT(Live(once)[0].age, 1.1f);
}

class ParticleEmitterInWorld : public ActiveWorldTest
{
protected:
    // The component's owner is the new entity. Without a Transform the emitter has no place to
    // burst from, which one test below relies on.
    ParticleEmitter* MakeEmitter(bool withTransform)
    {
        const EntityID id = world.CreateEntity();
        if (withTransform)
            EntityManager::AddComponent<ECS::Transform>(world, id);
        return EntityManager::AddComponent<ParticleEmitter>(world, id);
    }
};

TEST_F(ParticleEmitterInWorld, DestroyOnEndTakesTheEntityAtTheFirstCycleEnd)
{
    for (const bool loop : {false, true})
    {
        ParticleEmitter* e = MakeEmitter(true);
        // Copied out first, because the emitter goes away with its entity in the second Advance
        // and must not be read after it.
        const EntityID id = e->owner;
        e->destroyOnEnd = true;
        e->loop = loop;
        e->duration = 1.0f;
        const ECS::Transform& transform = *EntityGetComponent<ECS::Transform>(world, id);
        e->Advance(transform, 0.6f);
        ASSERT_TRUE(world.IsLive(id));
        e->Advance(transform, 0.6f);
        EXPECT_FALSE(world.IsLive(id)) << "loop " << loop;
    }

    // A copy outside the world (an editor preview) never destroys the entity it names.
    ParticleEmitter* original = MakeEmitter(true);
    original->destroyOnEnd = true;
    original->duration = 0.1f;
    // The copy carries the owner's id but is not the component stored in the world, and that
    // difference has to protect the entity when the copy's cycle ends.
    ParticleEmitter preview = *original;
    preview.Advance(ECS::Transform(), 0.5f);
    EXPECT_TRUE(world.IsLive(original->owner));
}

TEST_F(ParticleEmitterInWorld, BurstNeedsTheOwnersTransform)
{
    ParticleEmitter* bare = MakeEmitter(false);
    bare->burst = true;
    TestSupport::LogCapture log;
    bare->DoBurst();
    // With burst set, Start asks for a burst too and meets the same missing Transform as DoBurst.
    bare->Start();
    EXPECT_EQ(bare->particleCount, 0u);
    std::size_t errors = 0;
    for (const auto& text : log.Texts())
        errors += text == std::string("[Error]: ") + ParticleEmitter::BurstWithoutTransformMessage;
    // Together with the next check this means exactly one log entry, and that it is the expected
    // error.
    EXPECT_GE(errors, 1u);
    EXPECT_EQ(log.Texts().size(), 1u) << "the repeat only counts";

    ParticleEmitter* placed = MakeEmitter(true);
    placed->emissionRate = 4.0f;
    placed->DoBurst();
    EXPECT_EQ(placed->particleCount, 4u);
}
