/*
 * Checks how the physics system integrates bodies and answers contacts. Most contact tests hand a
 * made-up collision record straight to OnCollision and read positions, velocities and grounding
 * afterwards, so no overlap between the bodies is needed. The integration tests and the landing
 * test instead run whole fixed steps, in which collision comes before physics. The expected
 * numbers rest on a step of 1/60 second and on the gravity of -2600 that the fixture restores
 * before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "PhysicsWorld.h"
#include "engine/Engine.h"
#include "engine/Messaging.h"
#include "engine/ecs/Transform.h"
#include "physics/PhysicsSystem.h"

using ECS::Square;

namespace
{
    // The push in MTV applies to the first entity, and the second takes the opposite direction.
    // Layer carries the sum of both layers, and a normal left at zero means that no polygon axis
    // was recorded.
    ECS::CollisionInfo Contact(EntityID a, EntityID b, glm::vec2 mtv, glm::vec2 normal = {0, 0},
                               std::int32_t layer = ECS::Player + ECS::Ground)
    {
        ECS::CollisionInfo info;
        info.ID1 = a;
        info.ID2 = b;
        info.Layer = layer;
        info.MTV = mtv;
        info.normal = normal;
        return info;
    }

    void ExpectVec(const glm::vec2& actual, const glm::vec2& expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }
}

TEST_F(PhysicsWorld, GravityActsFromTheStepAfterItIsWritten)
{
    // A mask of 0 and an otherwise empty world keep contacts out, so the numbers below come from
    // integration alone.
    const EntityID body = Body(ECS::Circle, {0, 100}, {1, 1}, ECS::Player, 0);
    ECS::Physics& physics = AddPhysics(body);

    Step();
    // The step integrates with the stored acceleration first and writes gravity into it
    // afterwards, so the first step moves nothing.
    EXPECT_EQ(physics.acceleration.y, -2600.0f);
    EXPECT_EQ(physics.velocity, glm::vec2(0, 0));
    ExpectVec(PositionOf(body), {0, 100});

    Step();
    // Velocity is updated before position: -2600 / 60 = -43.3333, and that new velocity moves the
    // body by -43.3333 / 60 = -0.72222 within the same step.
    EXPECT_NEAR(physics.velocity.y, -43.3333f, 1e-3f);
    ExpectVec(PositionOf(body), {0, 100 - 0.72222f});

    // A script's vertical acceleration lasts one step while gravity is on; a new gravity applies next step.
    physics.acceleration = {60, 600};
    PhysicsSystem::Get().gravity = -1000.0f;
    // This step still uses the script's values: x gains 60 / 60 = 1 and y gains 600 / 60 = 10.
    // Afterwards y is overwritten with the new gravity, while x keeps its 60.
    Step();
    EXPECT_NEAR(physics.velocity.x, 1.0f, 1e-4f);
    EXPECT_NEAR(physics.velocity.y, -43.3333f + 10.0f, 1e-3f);
    EXPECT_EQ(physics.acceleration, glm::vec2(60, -1000));

    physics.gravity = false;
    // Turning gravity off does not remove the -1000 already stored, which the next step would
    // still integrate.
    physics.acceleration.y = 0;
    const glm::vec2 before = physics.velocity;
    Step();
    EXPECT_NEAR(physics.velocity.y, before.y, 1e-4f);
}

TEST_F(PhysicsWorld, StaticBodiesAndAStoppedClockDoNotIntegrate)
{
    const EntityID still = Body(ECS::Circle, {0, 0}, {1, 1}, ECS::Player, 0);
    // Mass 0 marks a static body, so even a velocity of 100 on both axes must not move it.
    AddPhysics(still, 0.0f).velocity = {100, 100};
    const EntityID moving = Body(ECS::Circle, {50, 0}, {1, 1}, ECS::Player, 0);
    ECS::Physics& movingBody = AddPhysics(moving);
    movingBody.velocity = {60, 0};
    movingBody.gravity = false;

    Time::SetTimeScale(0.0f);
    Step(3);
    ExpectVec(PositionOf(still), {0, 0});
    ExpectVec(PositionOf(moving), {50, 0});

    Time::SetTimeScale(1.0f);
    // With the clock running again, 60 units per second over 1/60 second is one unit, from 50 to
    // 51. The three stopped steps left nothing to catch up on.
    Step();
    ExpectVec(PositionOf(still), {0, 0});
    ExpectVec(PositionOf(moving), {51, 0});
}

TEST_F(PhysicsWorld, ContactsAreSharedByMass)
{
    const EntityID a = Body(Square, {0, 0}, {1, 1}, ECS::Player, 0);
    const EntityID b = Body(Square, {10, 0}, {1, 1}, ECS::Enemy, 0);
    ECS::Physics& pa = AddPhysics(a, 1.0f);
    ECS::Physics& pb = AddPhysics(b, 3.0f);
    pa.velocity = {5, 7};
    pb.velocity = {-2, 1};

    // Each body moves by the other's share of the total mass: the first takes 3/4 of -4, which is
    // -3, and the second 1/4 of the opposite push, which is +1. The heavier body moves less. The
    // velocity running into the contact is removed and the part along it stays.
    PhysicsSystem::Get().OnCollision(Contact(a, b, {-4, 0}));
    ExpectVec(PositionOf(a), {-3, 0});
    ExpectVec(PositionOf(b), {11, 0});
    ExpectVec(pa.velocity, {0, 7});
    ExpectVec(pb.velocity, {0, 1});
}

TEST_F(PhysicsWorld, ABodyAgainstAStaticColliderTakesTheWholePushLessTheSmallContact)
{
    const EntityID body = Body(Square, {0, 0}, {1, 1}, ECS::Player, 0);
    const EntityID floor = Body(Square, {0, -5}, {10, 1}, ECS::Ground, 0);
    ECS::Physics& physics = AddPhysics(body);

    physics.velocity = {3, -20};
    // A vertical push is shortened by 0.1, so 0.5 lifts the body by 0.4. That leaves a slight
    // overlap, and a resting body keeps touching the floor.
    PhysicsSystem::Get().OnCollision(Contact(body, floor, {0, 0.5f}));
    ExpectVec(PositionOf(body), {0, 0.4f});
    ExpectVec(physics.velocity, {3, 0});
    ExpectVec(PositionOf(floor), {0, -5});

    physics.velocity = {3, -20};
    // A push below 0.1 shrinks to nothing instead of changing sign: the body stays at 0.4, yet its
    // downward velocity is still removed.
    PhysicsSystem::Get().OnCollision(Contact(body, floor, {0, 0.05f}));
    ExpectVec(PositionOf(body), {0, 0.4f});
    ExpectVec(physics.velocity, {3, 0});

    // Downward pushes are pulled towards zero the same way; sideways ones are not reduced.
    PhysicsSystem::Get().OnCollision(Contact(body, floor, {0, -0.3f}));
    ExpectVec(PositionOf(body), {0, 0.2f});
    PhysicsSystem::Get().OnCollision(Contact(body, floor, {0.05f, 0}));
    ExpectVec(PositionOf(body), {0.05f, 0.2f});

    // As the second entity of a pair, a dynamic body takes the opposite push whatever the first one's mass.
    const EntityID wall = Body(Square, {20, 0}, {1, 1}, ECS::Wall, 0);
    AddPhysics(wall, 0.0f);
    // The second entity takes the push reversed and unreduced, 0.05 - 1 = -0.95, because the
    // static wall takes no share.
    PhysicsSystem::Get().OnCollision(Contact(wall, body, {1, 0}));
    ExpectVec(PositionOf(body), {-0.95f, 0.2f});
    ExpectVec(PositionOf(wall), {20, 0});

    // A static first entity against a collider without physics: nobody moves.
    PhysicsSystem::Get().OnCollision(Contact(wall, floor, {1, 1}));
    ExpectVec(PositionOf(wall), {20, 0});
    ExpectVec(PositionOf(floor), {0, -5});
}

TEST_F(PhysicsWorld, UpwardPushesWithANearVerticalAxisGround)
{
    const EntityID upper = Body(Square, {0, 10}, {1, 1}, ECS::Player, 0);
    const EntityID lower = Body(Square, {0, 0}, {1, 1}, ECS::Enemy, 0);
    ECS::Physics& pu = AddPhysics(upper);
    ECS::Physics& pl = AddPhysics(lower);

    // The axis points down while the push points up; only its closeness to the vertical counts,
    // and the ground normal follows the push.
    PhysicsSystem::Get().OnCollision(Contact(upper, lower, {0, 2}, {0, -1}));
    EXPECT_TRUE(pu.isGrounded);
    ExpectVec(pu.groundNormal, {0, 1});
    EXPECT_TRUE(pl.isGrounded); // pushed down by the upper body
    ExpectVec(pl.groundNormal, {0, -1});

    // A steep axis ungrounds; a sideways push leaves the state alone.
    PhysicsSystem::Get().OnCollision(Contact(upper, lower, {0, 2}, {1, 0.2f}));
    EXPECT_FALSE(pu.isGrounded);
    // Set by hand, because the contact before cleared it and the next check needs a state that
    // could be lost.
    pu.isGrounded = true;
    PhysicsSystem::Get().OnCollision(Contact(upper, lower, {3, 0}, {1, 0}));
    EXPECT_TRUE(pu.isGrounded);

    // No polygon axis ever stored: no angle, not grounded.
    PhysicsSystem::Get().OnCollision(Contact(upper, lower, {0, 2}, {0, 0}));
    EXPECT_FALSE(pu.isGrounded);

    // A push swallowed by the small-contact rule still grounds, along the unreduced direction.
    PhysicsSystem::Get().OnCollision(Contact(upper, lower, {0, 0.1f}, {0, 1}));
    EXPECT_TRUE(pu.isGrounded);
    ExpectVec(pu.groundNormal, {0, 1});
    // Normalising the push after it had been reduced to zero would give NaN here.
    EXPECT_TRUE(std::isfinite(pl.groundNormal.x) && std::isfinite(pl.groundNormal.y));

    // "NoCollision" clears the state.
    Messaging::GetMessage<ECS::Physics*>("NoCollision")->Send(&pu);
    EXPECT_FALSE(pu.isGrounded);
}

TEST_F(PhysicsWorld, TriggerLayerSumsAreNotAnswered)
{
    struct Case
    {
        const char* name;
        std::int32_t layer;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"trigger against ground", ECS::Trigger + ECS::Ground, false},
        {"two obstacles", ECS::Obstacle + ECS::Obstacle, false},
        {"two triggers", ECS::Trigger + ECS::Trigger, true},
        {"player against wall", ECS::Player + ECS::Wall, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const EntityID a = Body(Square, {0, 0}, {1, 1}, ECS::Player, 0);
        const EntityID b = Body(Square, {1.5f, 0}, {1, 1}, ECS::Wall, 0);
        AddPhysics(a);
        AddPhysics(b);
        // The bodies keep the same collider layers in all cases, so the sum in the record alone
        // decides whether the contact is answered.
        PhysicsSystem::Get().OnCollision(Contact(a, b, {-0.5f, 0}, {1, 0}, c.layer));
        EXPECT_EQ(PositionOf(a).x != 0.0f, c.answered);
        // Both bodies are removed so that later cases do not run beside leftovers.
        world.DestroyEntity(a);
        world.DestroyEntity(b);
    }
}

TEST_F(PhysicsWorld, UndefinedResponsesMoveNothing)
{
    const EntityID a = Body(Square, {0, 0}, {1, 1}, ECS::Player, 0);
    const EntityID b = Body(Square, {5, 0}, {1, 1}, ECS::Enemy, 0);
    ECS::Physics& pa = AddPhysics(a, 2.0f);
    ECS::Physics& pb = AddPhysics(b, -2.0f);
    pa.velocity = {1, 1};

    // Masses 2 and -2 add up to 0, which leaves a share of the total undefined, so the whole
    // response is dropped.
    PhysicsSystem::Get().OnCollision(Contact(a, b, {-1, 0})); // masses sum to 0
    const float nan = std::numeric_limits<float>::quiet_NaN();
    pb.mass = 1.0f;
    // One bad component voids the whole push: the valid 1 in y must not move or slow the body
    // either.
    PhysicsSystem::Get().OnCollision(Contact(a, b, {nan, 1}));
    PhysicsSystem::Get().OnCollision(Contact(a, b, {std::numeric_limits<float>::infinity(), 0}));
    ExpectVec(PositionOf(a), {0, 0});
    ExpectVec(PositionOf(b), {5, 0});
    ExpectVec(pa.velocity, {1, 1});
}

TEST_F(PhysicsWorld, AFallingBoxLandsAndRestsOnTheFloor)
{
    Body(Square, {0, 0}, {200, 10}, ECS::Ground, 0);
    const EntityID box = Body(Square, {0, 200}, {10, 10}, ECS::Player, ECS::Ground);
    const EntityID light = Body(Square, {50, 300}, {8, 8}, ECS::Player, ECS::Ground | ECS::Player);
    ECS::Physics& physics = AddPhysics(box);
    ECS::Physics& lightPhysics = AddPhysics(light, 0.5f);

    // Four seconds are ample: the box falls 180 units in under half a second and the light one 282
    // in about as long. They stand 50 apart and do not touch, though the light one's mask includes
    // Player.
    Step(240);
    // Each step the contact lifts the box back to 0.1 inside the floor's top (y = 10), then one
    // step of gravity lowers it again by 43.33 / 60.
    const float sink = 2600.0f / 3600.0f;
    EXPECT_NEAR(PositionOf(box).y, 19.9f - sink, 1e-3f);
    EXPECT_NEAR(PositionOf(light).y, 17.9f - sink, 1e-3f);
    EXPECT_TRUE(physics.isGrounded);
    EXPECT_TRUE(lightPhysics.isGrounded);
    ExpectVec(physics.groundNormal, {0, 1});
    EXPECT_NEAR(physics.velocity.y, -43.33f, 0.01f); // one step of gravity, removed again at each contact
    EXPECT_NEAR(PositionOf(box).x, 0.0f, 1e-3f);
}
