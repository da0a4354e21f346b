/*
 * Drives the perception system with chosen time steps and reported noises, then checks the
 * perceivers' stimulus lists and the system's event list. A step takes in new sights, ages the
 * stimuli and forgets those that no longer hold, while a reported noise is heard at once without a
 * step. Each step starts a fresh event list and later noises append to it, so events have to be
 * read before the next step. The world, the system and the debug shapes are shared by all tests,
 * which is why the fixture empties the world and the shapes on both sides of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/PerceptionSystem.h"
#include "engine/DebugShapes.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/Collider.h"

namespace PerceptionSystemTestsLocal
{
    constexpr float Frame = 1.0f / 60.0f;

    // An emptied active world with a perceiver at the origin facing +x (sight on, the defaults:
    // cone 45 degrees, sight 50, lose sight 100) and helpers to place tagged targets and walls.
    class PerceptionTest : public ::testing::Test
    {
    protected:
        // Some tests call this again for each case. It replaces perceiver and perception, so ids
        // and pointers taken in an earlier case must not be used after it.
        void SetUp() override
        {
            Clear();
            DebugShapes().Clear();
            perceiver = Place({0, 0});
            EntityManager::AddComponent<ECS::Tag>(world, perceiver); // its own tag never counts
            perception = EntityManager::AddComponent<ECS::PerceptionComponent>(world, perceiver);
            perception->HasSight = true;
        }
        void TearDown() override
        {
            Clear();
            DebugShapes().Clear();
        }
        // Destroys the entities only. The system's event list is left as it was until the next
        // step, so a test that checks events needs a step first.
        void Clear()
        {
            // The ids are collected before anything is destroyed, because destroying entities
            // while the view walks them would change what it is iterating over.
            std::vector<EntityID> live;
            for (EntityID id : ECS::View<>(world))
                live.push_back(id);
            for (EntityID id : live)
                world.DestroyEntity(id);
        }

        EntityID Place(glm::vec2 at, glm::vec2 scale = {1, 1}, float rotation = 0.0f)
        {
            const EntityID id = world.CreateEntity();
            auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
            transform->position = {at, 0.0f};
            transform->scale = scale;
            transform->rotation = rotation;
            TransformSystem::UpdateTransform(transform);
            return id;
        }
        EntityID Target(glm::vec2 at, glm::vec2 scale = {1, 1})
        {
            const EntityID id = Place(at, scale);
            // The tag makes the entity visible to sight, but its text does not reach the stimulus.
            // A sight's own tag stays empty, so the tests look sights up with "".
            EntityManager::AddComponent<ECS::Tag>(world, id)->text = "player";
            return id;
        }
        EntityID Wall(glm::vec2 at, ECS::ColliderLayer layer)
        {
            // Thin along x and tall along y, so that it stands across the view of a perceiver
            // facing +x.
            const EntityID id = Place(at, {2, 20});
            auto* collider = EntityManager::AddComponent<ECS::Collider>(world, id);
            collider->colliderShape = ECS::Square;
            collider->colliderLayer = layer;
            return id;
        }
        void MoveTo(EntityID id, glm::vec2 at)
        {
            auto* transform = EntityGetComponent<ECS::Transform>(world, id);
            transform->position = {at, 0.0f};
            transform->dirty = true;
            TransformSystem::UpdateTransform(transform);
        }
        static glm::vec2 At(float degrees, float distance)
        {
            const double radians = degrees * 3.14159265358979323846 / 180.0;
            // Angles run from +x towards +y: 30 degrees at distance 30 gives about (26, 15).
            return {static_cast<float>(distance * std::cos(radians)), static_cast<float>(distance * std::sin(radians))};
        }
        // "+<tag or target index>" for an arrival, "-..." for a departure, in order.
        std::vector<std::string> Events() const
        {
            std::vector<std::string> out;
            // A heard noise reads "+step". A sight has no tag, so losing the entity with index 5
            // reads "-5". The perceiver is not named, so two hearers of one noise give the same
            // text twice.
            for (const PerceptionEvent& event : PerceptionSystem::Get().Events())
                out.push_back((event.stimulus.successfulSense ? "+" : "-") +
                              (event.stimulus.tag.empty() ? std::to_string(event.stimulus.instigator.Index())
                                                          : event.stimulus.tag));
            return out;
        }
        static void Noise(EntityID instigator, glm::vec2 at, float radius, const std::string& tag)
        {
            // The strength is fixed at 0.5, which differs from the 1.0 of a sight, so the hearing
            // test can tell that it came from the report.
            AI::ReportNoise(NoiseDef{instigator, at, radius, 0.5f, tag});
        }

        EntityManager& world = EntityManager::Active();
        EntityID perceiver;
        ECS::PerceptionComponent* perception = nullptr;
    };
} // namespace
using namespace PerceptionSystemTestsLocal;

TEST_F(PerceptionTest, SightTakesTheConeAndRangeAtTheirEdges)
{
    struct Case
    {
        const char* name;
        float sightAngle;
        glm::vec2 at;
        bool seen;
    };
    // The angle is that of the whole cone, half to each side: 45 degrees allows 22.5, so 22 is
    // seen and 23 is not. Both the range and the angle include their edges, as the cases at
    // exactly 50 units and at 90 degrees off show. A target at the perceiver's own position has no
    // direction and passes.
    const std::vector<Case> cases = {
        {"22 degrees off a 45 degree cone", 45, At(22, 40), true},
        {"23 degrees off", 45, At(23, 40), false},
        {"22 degrees the other side", 45, At(-22, 40), true},
        {"23 degrees the other side", 45, At(-23, 40), false},
        {"straight ahead at exactly the sight distance", 45, {50, 0}, true},
        {"just beyond the sight distance", 45, {50.01f, 0}, false},
        {"behind", 45, {-10, 0}, false},
        {"exactly on the edge of a 180 degree cone", 180, {0, 30}, true},
        {"just behind the edge of a 180 degree cone", 180, At(91, 30), false},
        {"at the perceiver's own position", 45, {0, 0}, true},
    };
    for (const Case& c : cases)
    {
        // The framework has already run SetUp once and will run TearDown after the loop. Both
        // begin by emptying the world, so running them again for each case does no harm.
        SetUp();
        perception->SightAngle = c.sightAngle;
        const EntityID target = Target(c.at);
        PerceptionSystem::Get().Step(Frame);
        EXPECT_EQ(perception->HasStimulus(target, ECS::SIGHT, ""), c.seen) << c.name;
        // The count also catches stimuli from anything but the target, such as the perceiver,
        // which carries a tag itself.
        EXPECT_EQ(perception->Stimuli.size(), c.seen ? 1u : 0u) << c.name;
        TearDown();
    }
}

TEST_F(PerceptionTest, AConeWithoutADirectionPassesTheAngleAndNaNSettingsSeeNothing)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        ViewConeQuery query;
        bool inside;
    };
    // A query gives the perceiver's position, its facing, the cone angle, the range and the
    // target. Without a facing there is no angle to measure, so the range alone decides: 10 units
    // behind is inside and 51 is not. Values that are not finite must give false, which needs care
    // in the code, as any ordered comparison with NaN is false, whichever way round it is written.
    const std::vector<Case> cases = {
        {"zero facing, target behind", {{0, 0}, {0, 0}, 45, 50, {-10, 0}}, true},
        {"zero facing, target beyond range", {{0, 0}, {0, 0}, 45, 50, {-51, 0}}, false},
        {"a long facing counts as its direction", {{0, 0}, {1000, 0}, 45, 50, At(22, 40)}, true},
        {"angle not a number", {{0, 0}, {1, 0}, nan, 50, {10, 0}}, false},
        {"range not a number", {{0, 0}, {1, 0}, 45, nan, {10, 0}}, false},
        {"facing not finite", {{0, 0}, {INFINITY, 0}, 45, 50, {10, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerceptionSystem::IsInViewCone(c.query), c.inside) << c.name;
}

TEST_F(PerceptionTest, WallsAndGroundBlockTheViewOtherLayersDoNot)
{
    struct Case
    {
        ECS::ColliderLayer layer;
        bool seen;
    };
    // NoCheck blocks sight just as Wall and Ground do, although the same layer leaves a jump's arc
    // free in path finding.
    const std::vector<Case> cases = {
        {ECS::Wall, false}, {ECS::Ground, false}, {ECS::NoCheck, false}, {ECS::Enemy, true}, {ECS::Obstacle, true}};
    for (const Case& c : cases)
    {
        SetUp();
        // The wall stands halfway to a target that is straight ahead and within the range of 50,
        // so only its layer can decide the result.
        Wall({20, 0}, c.layer);
        const EntityID target = Target({40, 0});
        PerceptionSystem::Get().Step(Frame);
        EXPECT_EQ(perception->HasStimulus(target, ECS::SIGHT, ""), c.seen) << "layer " << c.layer;
        TearDown();
    }
}

TEST_F(PerceptionTest, OnlyOtherTaggedEntitiesAreSeenAndEachOnce)
{
    Place({10, 0}); // no tag
    const EntityID target = Target({20, 0});
    PerceptionSystem::Get().Step(Frame);
    // The second step meets a target that is already known, which must add neither a second
    // stimulus nor a second arrival.
    PerceptionSystem::Get().Step(Frame);
    // A failure has to end the test here, since the next line takes the first element.
    ASSERT_EQ(perception->Stimuli.size(), 1u);
    const ECS::Stimulus& seen = perception->Stimuli[0];
    EXPECT_EQ(seen.instigator, target);
    EXPECT_EQ(seen.type, ECS::SIGHT);
    EXPECT_EQ(seen.location, glm::vec2(20, 0));
    EXPECT_EQ(seen.strength, 1.0f);
    EXPECT_TRUE(seen.successfulSense);
    EXPECT_TRUE(seen.tag.empty());
    // The step that first sees the target already ages it, so two steps make two frames. It is
    // kept although MaxSightAge has its default of 0, which therefore sets no limit.
    EXPECT_NEAR(seen.age, 2 * Frame, 1e-6f);
    EXPECT_TRUE(Events().empty()) << "the second step brings nothing new";
}

TEST_F(PerceptionTest, ASeenTargetStaysSeenUpToTheLoseSightDistance)
{
    const EntityID target = Target({40, 0});
    PerceptionSystem::Get().Step(Frame);
    MoveTo(target, {100, 0}); // beyond sight, within lose-sight: kept
    PerceptionSystem::Get().Step(Frame);
    EXPECT_TRUE(perception->HasStimulus(target, ECS::SIGHT, ""));

    // The lose-sight distance of 100 still counts as near enough, so the target has to go past it
    // to be forgotten.
    MoveTo(target, {100.5f, 0});
    PerceptionSystem::Get().Step(Frame);
    EXPECT_TRUE(perception->Stimuli.empty());
    ASSERT_EQ(PerceptionSystem::Get().Events().size(), 1u);
    // The next step starts a new event list, so this entry is read before another one runs.
    const ECS::Stimulus& gone = PerceptionSystem::Get().Events()[0].stimulus;
    EXPECT_FALSE(gone.successfulSense);
    EXPECT_EQ(gone.location, glm::vec2(100.5f, 0)) << "where the instigator is now";

    // A target first met beyond the sight distance is not seen, however near the lose-sight edge.
    MoveTo(target, {80, 0});
    PerceptionSystem::Get().Step(Frame);
    EXPECT_TRUE(perception->Stimuli.empty());
}

TEST_F(PerceptionTest, ASeenTargetLeavingTheConeIsForgottenUnlessItTouches)
{
    const EntityID target = Target({30, 0});
    PerceptionSystem::Get().Step(Frame);
    // The distance stays at 30, so only the angle has changed: 30 degrees is outside the 22.5 that
    // the cone allows to one side.
    MoveTo(target, At(30, 30));
    PerceptionSystem::Get().Step(Frame);
    EXPECT_EQ(Events(), std::vector<std::string>{"-" + std::to_string(target.Index())});

    // Touching: each within the other's half scale, so kept even straight behind.
    const EntityID close = Target({5, 0}, {10, 10});
    auto* own = EntityGetComponent<ECS::Transform>(world, perceiver);
    own->scale = {10, 10};
    TransformSystem::UpdateTransform(own);
    PerceptionSystem::Get().Step(Frame);
    // A scale of 10 gives a half scale of 5 on both entities. At 4 units behind they still touch
    // and the sight is kept; at 6 units they do not, and leaving the cone counts again.
    MoveTo(close, {-4, 0});
    PerceptionSystem::Get().Step(Frame);
    EXPECT_TRUE(perception->HasStimulus(close, ECS::SIGHT, ""));
    MoveTo(close, {-6, 0});
    PerceptionSystem::Get().Step(Frame);
    EXPECT_FALSE(perception->HasStimulus(close, ECS::SIGHT, ""));
}

TEST_F(PerceptionTest, SightSwitchedOffStillAgesAndForgets)
{
    const EntityID target = Target({30, 0});
    PerceptionSystem::Get().Step(Frame);
    perception->HasSight = false;
    // This target is in plain view, yet a sense that is switched off must take in nothing new.
    const EntityID late = Target({20, 0});
    // At 30 units it is well within the lose-sight distance of 100, so it is being behind the
    // perceiver that ends the sight, even with the sense off.
    MoveTo(target, {-30, 0});
    PerceptionSystem::Get().Step(Frame);
    EXPECT_TRUE(perception->Stimuli.empty());
    EXPECT_FALSE(perception->HasStimulus(late, ECS::SIGHT, ""));
}

TEST_F(PerceptionTest, HearingReachesRadiusPlusHearingDistance)
{
    struct Case
    {
        const char* name;
        bool hasHearing;
        float radius;
        glm::vec2 at;
        bool heard;
    };
    // The reach is the noise's radius plus the hearing distance of 100. A radius of 20 therefore
    // carries 120 units, so 119 is heard and 121 is not.
    const std::vector<Case> cases = {
        {"radius 0 at exactly the hearing distance", true, 0, {100, 0}, true},
        {"radius 0 just beyond", true, 0, {100.5f, 0}, false},
        {"radius 20 within 120", true, 20, {0, -119}, true},
        {"radius 20 beyond 120", true, 20, {0, -121}, false},
        {"hearing off", false, 20, {1, 0}, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        perception->HasHearing = c.hasHearing;
        // The maker stands far out of reach in all cases, which shows that the distance is
        // measured to the noise and not to whoever made it.
        const EntityID source = Place({500, 500});
        Noise(source, c.at, c.radius, "step");
        // No step runs between the report and this check: the stimulus is added during the report,
        // and so its age is still 0 below.
        EXPECT_EQ(perception->HasStimulus(source, ECS::HEARING, "step"), c.heard) << c.name;
        if (c.heard)
        {
            const ECS::Stimulus& heard = perception->Stimuli.at(0);
            EXPECT_EQ(heard.location, c.at) << c.name;
            EXPECT_EQ(heard.strength, 0.5f) << c.name;
            EXPECT_EQ(heard.age, 0.0f) << c.name;
        }
        TearDown();
    }
}

TEST_F(PerceptionTest, ARepeatedNoiseIsHeardOnceAndEveryReportDrawsACircle)
{
    perception->HasHearing = true;
    auto* second = EntityManager::AddComponent<ECS::PerceptionComponent>(world, Place({10, 0}));
    second->HasHearing = true;
    EntityManager::AddComponent<ECS::PerceptionComponent>(world, Place({20, 0})); // deaf
    const EntityID source = Place({0, 50});
    PerceptionSystem::Get().Step(Frame); // starts a fresh event list

    Noise(source, {0, 40}, 0, "step");
    // The same maker and tag count as the same noise even from a new place. It brings no event and
    // does not move the stored location, whereas the new tag on the next line is heard as a noise
    // of its own.
    Noise(source, {0, 45}, 0, "step");
    Noise(source, {0, 45}, 0, "shout");
    // Each new tag gives one event for each of the two hearers, and the deaf perceiver adds none.
    EXPECT_EQ(Events(), (std::vector<std::string>{"+step", "+step", "+shout", "+shout"}));
    EXPECT_EQ(perception->Stimuli.size(), 2u);
    EXPECT_EQ(second->Stimuli.size(), 2u);
    EXPECT_EQ(perception->Stimuli[0].location, glm::vec2(0, 40)) << "the first noise stays as it was";

    // One circle per report for a second, heard or not; the queue keeps one of identical shapes.
    Noise(source, {900, 900}, 7, "far");
    const auto& shapes = DebugShapes().Shapes();
    // Four reports leave three circles, because the second "step" and the "shout" share both place
    // and radius.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].points, std::vector<glm::vec2>{glm::vec2(0, 40)});
    EXPECT_EQ(shapes[0].kind, DebugShape::Circle);
    EXPECT_EQ(shapes[0].duration, 1.0f);
    EXPECT_EQ(shapes[2].points, std::vector<glm::vec2>{glm::vec2(900, 900)});
    EXPECT_EQ(shapes[2].radius, 7.0f);
}

TEST_F(PerceptionTest, ExpiredStimuliLeaveInListOrderAndTheRestKeepTheirs)
{
    perception->HasSight = false;
    perception->HasHearing = true;
    const EntityID source = Place({0, 50});
    for (const char* tag : {"a", "b", "c", "d"})
        Noise(source, {0, 0}, 0, tag);
    ASSERT_EQ(perception->Stimuli.size(), 4u);
    // Ages are set by hand to just under the limit of 4 seconds. A step of 0.02 takes these two to
    // 4.01 and the others only to 0.02.
    perception->Stimuli[1].age = 3.99f;
    perception->Stimuli[3].age = 3.99f;
    PerceptionSystem::Get().Step(0.02f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"-b", "-d"}));
    ASSERT_EQ(perception->Stimuli.size(), 2u);
    EXPECT_EQ(perception->Stimuli[0].tag, "a");
    EXPECT_EQ(perception->Stimuli[1].tag, "c");

    // A destroyed instigator's stimuli stay and keep ageing.
    world.DestroyEntity(source);
    // At 5.02 seconds both are past the limit of 4, yet they stay, because the instigator that the
    // forgetting looks at no longer exists.
    PerceptionSystem::Get().Step(5.0f);
    EXPECT_EQ(perception->Stimuli.size(), 2u);
    EXPECT_NEAR(perception->Stimuli[0].age, 5.02f, 1e-5f);
}

TEST_F(PerceptionTest, ANoiseIsForgottenWhenItsMakerComesWithinOneUnit)
{
    perception->HasHearing = true;
    const EntityID source = Place({0, 50});
    Noise(source, {0, 50}, 0, "step");
    // Exactly one unit away is not yet within reach, so the noise is kept until the maker is
    // closer than that. The maker's present position is what counts, since the noise itself stays
    // at (0, 50).
    MoveTo(source, {0, 1.0f});
    PerceptionSystem::Get().Step(Frame);
    EXPECT_EQ(perception->Stimuli.size(), 1u);
    MoveTo(source, {0, 0.99f});
    PerceptionSystem::Get().Step(Frame);
    EXPECT_TRUE(perception->Stimuli.empty());
}

TEST_F(PerceptionTest, AnAgedSightIsForgottenThenSeenAgainTheNextFrame)
{
    perception->MaxSightAge = 2.0f;
    const EntityID target = Target({30, 0});
    const std::string id = std::to_string(target.Index());
    std::vector<std::string> all;
    // Seeing a known target again does not renew it: the age runs on from the first sight, so even
    // a target in plain view expires. Ageing follows seeing within a step, which is why the return
    // has to wait for the next one. Steps of 0.5 add up exactly in floating point, so the check at
    // 2.0 does not hang on rounding.
    for (int frame = 0; frame < 6; ++frame)
    {
        PerceptionSystem::Get().Step(0.5f);
        // Events are gathered after each step, since the next step would replace them. The frame
        // number in front shows when each one came.
        for (const std::string& e : Events())
            all.push_back(std::to_string(frame) + e);
    }
    // Seen in frame 0 (age 0.5), age 2.0 in frame 3 is not beyond, 2.5 in frame 4 is.
    EXPECT_EQ(all, (std::vector<std::string>{"0+" + id, "4-" + id, "5+" + id}));
}
