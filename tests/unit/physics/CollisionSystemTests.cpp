/*
 * Runs the physics step on a few bodies and checks which contacts are announced, in what order and
 * with what data. A test places bodies through the PhysicsWorld fixture, calls Step() and then
 * reads the lists collisions and unsupported. Two hooks, onSend and the script callback
 * onCollision, run in the middle of a step, so a test can watch marks, destroy entities or move
 * them while later pairs are still to come. The last test swaps the subscribers in the shared
 * message registry and has to put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "PhysicsWorld.h"
#include "engine/Messaging.h"
#include "engine/ecs/Transform.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/PhysicsSystem.h"
#include "engine/ecs/View.h"
#include "support/TestSupport.h"

using ECS::Square;

TEST_F(PhysicsWorld, EveryOrderedPairInContactIsAnnouncedFromItsOwnSide)
{
    // The arguments are shape, centre, half size, own layer and the mask of layers to test. Two
    // squares of half size 1 at a distance of 1.5 overlap by 1 + 1 - 1.5 = 0.5.
    const EntityID a = Body(Square, {0, 0}, {1, 1}, ECS::Player, ECS::Enemy);
    const EntityID b = Body(Square, {1.5f, 0}, {1, 1}, ECS::Enemy, ECS::Player);
    Body(Square, {10, 0}, {1, 1}, ECS::Enemy, ECS::Player); // apart

    Step();
    ASSERT_EQ(collisions.size(), 2u);
    // Entities are visited in index order.
    const bool aFirst = a.Index() < b.Index();
    const ECS::CollisionInfo& fromA = collisions[aFirst ? 0 : 1];
    const ECS::CollisionInfo& fromB = collisions[aFirst ? 1 : 0];
    EXPECT_EQ(fromA.ID1, a);
    EXPECT_EQ(fromA.ID2, b);
    // Layer is the sum of both layers, 4 + 8 = 12, so it is the same from either side; ID1 and ID2
    // tell the sides apart.
    EXPECT_EQ(fromA.Layer, ECS::Player + ECS::Enemy);
    // The vector moves ID1 out of ID2: a lies to the left of b, so it is pushed left by the
    // overlap.
    EXPECT_NEAR(fromA.MTV.x, -0.5f, 1e-5f);
    EXPECT_EQ(fromB.ID1, b);
    EXPECT_EQ(fromB.ID2, a);
    EXPECT_NEAR(fromB.MTV.x, 0.5f, 1e-5f);
    EXPECT_EQ(fromB.Layer, ECS::Player + ECS::Enemy);

    // The record keeps the last contact; the vector of the last pair tested (here apart) is zero.
    EXPECT_EQ(ColliderOf(a).collisionInfo.ID2, b);
    EXPECT_EQ(ColliderOf(a).collisionInfo.MTV, glm::vec2(0, 0));
    // A pair that is apart zeroes the vector but leaves the normal of the earlier contact
    // standing.
    EXPECT_NE(ColliderOf(a).collisionInfo.normal, glm::vec2(0, 0));
}

TEST_F(PhysicsWorld, TheMaskDecidesOneSideOfAPair)
{
    struct Case
    {
        const char* name;
        ECS::ColliderLayer secondLayer;
        std::int32_t firstMask;
        bool tested;
    };
    // A pair is tested when the mask holds all bits of the other layer. Wall | Player is 6: mask 2
    // gives 2 & 6 = 2, which is not 6, while mask 14 gives 6 and passes. NoCheck is 0 and would
    // pass any mask by that rule, so a mask of zero has to be refused separately.
    const std::vector<Case> cases = {
        {"layer in mask", ECS::Wall, ECS::Wall | ECS::Player, true},
        {"layer not in mask", ECS::Enemy, ECS::Wall | ECS::Player, false},
        {"NoCheck passes any mask", ECS::NoCheck, ECS::Pickup, true},
        {"mask zero tests nothing", ECS::NoCheck, 0, false},
        {"combined layer needs every bit", static_cast<ECS::ColliderLayer>(ECS::Wall | ECS::Player), ECS::Wall, false},
        {"combined layer with every bit", static_cast<ECS::ColliderLayer>(ECS::Wall | ECS::Player),
         ECS::Wall | ECS::Player | ECS::Enemy, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const EntityID first = Body(Square, {0, 0}, {1, 1}, ECS::Ground, c.firstMask);
        // The second body's mask is 0, so a record can come from the first body's side alone.
        const EntityID second = Body(Square, {1.5f, 0}, {1, 1}, c.secondLayer, 0);
        // The list keeps the records of the previous case until it is cleared.
        collisions.clear();
        Step();
        ASSERT_EQ(collisions.size(), c.tested ? 1u : 0u);
        if (c.tested)
        {
            EXPECT_EQ(collisions[0].ID1, first);
        }
        // A body left behind would overlap those of the next case, which stand at the same places,
        // and add contacts.
        world.DestroyEntity(first);
        world.DestroyEntity(second);
    }
}

TEST_F(PhysicsWorld, ADisabledColliderNeitherTestsNorIsTested)
{
    const EntityID a = Body(Square, {0, 0}, {1, 1}, ECS::Player, ECS::Wall);
    const EntityID b = Body(Square, {1.5f, 0}, {1, 1}, ECS::Wall, ECS::Player);
    // Both masks accept the other's layer, so a record would appear if the disabled side still
    // tested or could still be found.
    ColliderOf(b).detect = false;
    Step();
    EXPECT_TRUE(collisions.empty());
    ColliderOf(b).detect = true;
    ColliderOf(a).detect = false;
    Step();
    EXPECT_TRUE(collisions.empty());
}

TEST_F(PhysicsWorld, UpwardContactsMarkSupportForTheStepOnly)
{
    // The floor's top is at 1 and the box's bottom at 1.9 - 1 = 0.9, a contact 0.1 deep that
    // pushes up. The wall and the flier overlap sideways by 0.5, high enough to stay clear of the
    // floor.
    const EntityID floor = Body(Square, {0, 0}, {10, 1}, ECS::Ground, 0);
    const EntityID box = Body(Square, {0, 1.9f}, {1, 1}, ECS::Player, ECS::Ground | ECS::Wall);
    const EntityID wall = Body(Square, {-5, 20}, {1, 1}, ECS::Wall, 0);
    const EntityID flier = Body(Square, {-6.5f, 20}, {1, 1}, ECS::Player, ECS::Wall);
    ECS::Physics& boxBody = AddPhysics(box, 0.0f); // static: the test watches marks, not motion
    ECS::Physics& flierBody = AddPhysics(flier, 0.0f);

    // Seen from a listener, the marks are set during the step.
    std::vector<std::pair<bool, bool>> marks;
    // marks[0] belongs to the first message sent, the box's contact, so both marks must be set
    // before the message goes out.
    onSend = [&] { marks.push_back({ColliderOf(box).supported, ColliderOf(floor).supported}); };
    Step();
    ASSERT_EQ(collisions.size(), 2u); // box on floor (up), flier against wall (sideways)
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks[0], std::make_pair(true, true));
    EXPECT_FALSE(ColliderOf(wall).supported);
    EXPECT_FALSE(ColliderOf(box).supported); // cleared by the support pass
    EXPECT_FALSE(ColliderOf(floor).supported);
    ASSERT_EQ(unsupported.size(), 1u); // the sideways contact supports nothing
    EXPECT_EQ(unsupported[0], &flierBody);

    // In mid-air the box gets "NoCollision" every step.
    MoveTo(box, {0, 30});
    unsupported.clear();
    Step(3);
    // The box is counted by address, because the list can also name the flier in these steps.
    EXPECT_EQ(std::count(unsupported.begin(), unsupported.end(), &boxBody), 3);
}

TEST_F(PhysicsWorld, ScriptsHearTheirOwnContactsAndAFailureStopsNothing)
{
    const EntityID a = Body(Square, {0, 0}, {1, 1}, ECS::Player, ECS::Enemy);
    const EntityID b = Body(Square, {1.5f, 0}, {1, 1}, ECS::Enemy, ECS::Player);
    std::vector<ECS::CollisionInfo> heard;
    PhysicsScriptCalls::Get().onCollision = [&](const ECS::CollisionInfo& info) {
        // Recorded before the throw, so that a call counts although it fails.
        heard.push_back(info);
        throw std::runtime_error("bad script");
    };
    TestSupport::LogCapture log;
    Step();
    // Two calls show that the exception from the first contact stopped neither the second contact
    // nor the messages.
    ASSERT_EQ(heard.size(), 2u);
    ASSERT_EQ(collisions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        // The script hears the record the message carried, from its own side.
        EXPECT_EQ(heard[i].ID1, collisions[i].ID1);
        EXPECT_EQ(heard[i].ID2, collisions[i].ID2);
        EXPECT_EQ(heard[i].MTV, collisions[i].MTV);
        EXPECT_EQ(heard[i].Layer, collisions[i].Layer);
    }
    EXPECT_NE(heard[0].ID1, heard[1].ID1);
    EXPECT_TRUE(heard[0].ID1 == a || heard[0].ID1 == b);
    EXPECT_TRUE(log.Contains("[Error]: Lua Error: onCollision bad script "));
}

TEST_F(PhysicsWorld, EntitiesDestroyedDuringTheStepAreApart)
{
    const EntityID a = Body(Square, {0, 0}, {1, 1}, ECS::Player, ECS::Enemy);
    const EntityID b = Body(Square, {1.5f, 0}, {1, 1}, ECS::Enemy, ECS::Player);
    const EntityID c = Body(Square, {50, 0}, {1, 1}, ECS::Enemy, ECS::Player | ECS::Enemy);
    // With a body on c the support pass has something to report, which shows below that the step
    // ran to its end.
    AddPhysics(c);
    PhysicsScriptCalls::Get().onCollision = [&](const ECS::CollisionInfo& info) {
        world.DestroyEntity(info.ID2);
        world.DestroyEntity(info.ID1);
    };
    Step();
    // The first contact destroyed both: the reverse pair never comes, the rest of the step runs.
    ASSERT_EQ(collisions.size(), 1u);
    EXPECT_FALSE(world.IsLive(a));
    EXPECT_FALSE(world.IsLive(b));
    EXPECT_TRUE(world.IsLive(c));
    EXPECT_EQ(unsupported.size(), 1u);
    // The mask of c accepts the layers of a and b, yet both are gone by its turn, so its record
    // holds no push.
    EXPECT_EQ(ColliderOf(c).collisionInfo.MTV, glm::vec2(0, 0));
}

TEST_F(PhysicsWorld, LaterPairsSeeWhatAListenerMoved)
{
    std::vector<EntityID> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(Body(Square, {0, 0}, {1, 1}, ECS::Player, ECS::Player));
    // Pairs are visited in index order, so the roles are given out by index and not by order of
    // creation.
    std::sort(ids.begin(), ids.end(), [](EntityID x, EntityID y) { return x.Index() < y.Index(); });
    const EntityID a = ids[0], b = ids[1], c = ids[2];
    MoveTo(b, {1.5f, 0});
    MoveTo(c, {100, 0});

    // At the second contact (b against a) c has been looked at already, far away; now it lands on b.
    int contacts = 0;
    // The messages run a-b, b-a, b-c. Put at 2.5, c is 1 away from b at 1.5 and overlaps it, but
    // is 2.5 away from a and stays clear of it.
    onSend = [&] {
        if (++contacts == 2)
            MoveTo(c, {2.5f, 0});
    };
    Step();
    // More than three may come, since c has its own turn after b.
    ASSERT_GE(collisions.size(), 3u);
    EXPECT_EQ(collisions[1].ID1, b);
    EXPECT_EQ(collisions[1].ID2, a);
    EXPECT_EQ(collisions[2].ID1, b);
    EXPECT_EQ(collisions[2].ID2, c);
}

// With the physics response as the only listener the step refreshes just the two entities of a
// contact; the result must equal the step that looks at everything again after every contact.
TEST_F(PhysicsWorld, OnlyThePairOfAContactIsLookedAtAgainWhenPhysicsAloneListens)
{
    // Builds and runs the same scene on each call: the world is cleared and the seed is local, so
    // two runs can differ only through who listens.
    const auto run = [this] {
        ClearWorld();
        Body(Square, {0, -10}, {200, 10}, ECS::Ground, 0);
        // A crowd of deep overlaps: pushes are large and carry bodies into others.
        std::uint32_t seed = 12345;
        // Unsigned arithmetic wraps by definition. The upper 24 bits of the seed fit a float
        // exactly, and divided by 2^24 they give a value in [0, 1) that is scaled to the range.
        const auto next = [&seed](float range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * range;
        };
        for (int i = 0; i < 40; ++i)
        {
            const float size = 3.0f + next(5.0f);
            // Values in braces are evaluated left to right, so x is drawn before y.
            const EntityID box = Body(i % 3 == 0 ? ECS::Circle : Square, {next(60.0f) - 30.0f, 5.0f + next(60.0f)},
                                      {size, size}, ECS::Player, ECS::Ground | ECS::Player);
            AddPhysics(box, 1.0f + static_cast<float>(i % 4));
        }
        Step(60);
        std::vector<glm::vec2> positions;
        for (EntityID id : ECS::View<ECS::Physics>(world))
            positions.push_back(PositionOf(id));
        return positions;
    };

    const std::vector<glm::vec2> everything = run(); // the recorder listens too

    auto& registry = Messaging::Registry<ECS::CollisionInfo>();
    // A copy, not a reference: the entry itself is emptied on the next line and restored from this
    // copy after the run, so that later tests find their listeners.
    const Messaging::Message<ECS::CollisionInfo> saved = registry[CollisionSystem::Message];
    registry[CollisionSystem::Message] = {};
    registry[CollisionSystem::Message].Subscribe(PhysicsSystem::CollisionAnswer{&PhysicsSystem::Get()});
    const std::vector<glm::vec2> pairOnly = run();
    registry[CollisionSystem::Message] = saved;

    // The positions are compared without a tolerance, since a skipped refresh might show up as a
    // tiny drift.
    ASSERT_EQ(pairOnly.size(), everything.size());
    for (std::size_t i = 0; i < everything.size(); ++i)
        EXPECT_EQ(pairOnly[i], everything[i]) << i;
    // Guards against a pass on trivial data, such as positions that are all the same.
    EXPECT_NE(everything[0], everything[1]);
}
