/*
 * Checks the segment tests behind ray casts at two levels: one segment against one polygon, then a
 * cast over all colliders in the world. The polygon tests fix which edge and normal are reported,
 * while the cast tests cover shape kinds, layer masks, the choice among several hits, misses and
 * optional debug drawing. Most casts run along y = 0 from x = 0 to x = 10, so the expected hit can
 * be read off the collider's left edge.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DebugShapes.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "physics/Collision.h"
#include "physics/CollisionSystem.h"
#include "PhysicsWorld.h"

namespace
{
    // Counter-clockwise order makes the reported edge normals point out of the square.
    const glm::vec2 UnitSquare[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

    void ExpectVec(const glm::vec2& actual, const glm::vec2& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    }
}

TEST(LineVsPolygon, ReportsTheNearestCrossingWithItsEdge)
{
    const ECS::HitResult hit = Collision::LineVsPolygon({-10, 0}, {10, 0}, UnitSquare, 4);
    EXPECT_TRUE(hit.hit);
    EXPECT_FALSE(hit.hitEntity.IsValid());
    ExpectVec(hit.hitPosition, {-1, 0}, "position");
    // The edge runs from the last vertex (-1, 1) back to the first (-1, -1), a step of (0, -2).
    // Its perpendicular (dy, -dx) is (-2, 0), whose length is the edge's length. The segment also
    // crosses the right edge at x = 1, but that lies farther from its start.
    ExpectVec(hit.hitNormal, {-2, 0}, "normal: the edge's perpendicular, not normalised");
    ExpectVec(hit.hitLineStart, {-1, 1}, "edge start");
    ExpectVec(hit.hitLineEnd, {-1, -1}, "edge end");
}

TEST(LineVsPolygon, MissesLeaveTheRecordEmpty)
{
    struct Case
    {
        const char* name;
        glm::vec2 start, end;
    };
    // A crossing has to pass through an edge. Touching it with the end point does not count, and a
    // segment inside the square meets no edge at all, so being inside is not a hit.
    const std::vector<Case> cases = {
        {"ends exactly on the edge", {-10, 0}, {-1, 0}},
        {"passes by", {-10, 5}, {10, 5}},
        {"wholly inside", {-0.5f, 0.5f}, {0.5f, 0.5f}},
        {"zero length inside", {0, 0}, {0, 0}},
        {"stops short", {-10, 0}, {-3, 0}},
    };
    for (const Case& c : cases)
    {
        const ECS::HitResult hit = Collision::LineVsPolygon(c.start, c.end, UnitSquare, 4);
        EXPECT_FALSE(hit.hit) << c.name;
        ExpectVec(hit.hitPosition, {0, 0}, c.name);
        ExpectVec(hit.hitNormal, {0, 0}, c.name);
    }
}

class RayCastTest : public PhysicsWorld
{
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown. The debug shape queue is shared
        // between tests, so it is emptied on both sides.
        PhysicsWorld::SetUp();
        DebugShapes().Clear();
    }
    void TearDown() override
    {
        DebugShapes().Clear();
        PhysicsWorld::TearDown();
    }
    ECS::HitResult Cast(glm::vec2 start, glm::vec2 end, std::int32_t mask)
    {
        return CollisionSystem::Get().RayCast(start, end, mask);
    }
};

TEST_F(RayCastTest, EachShapeKindAgainstAHorizontalSegment)
{
    struct Case
    {
        const char* name;
        ECS::Shape shape;
        glm::vec2 scale;
        bool hit;
        glm::vec2 position;
    };
    // Every collider sits at (5, 0); the segment runs from (0, 0) to (10, 0).
    const std::vector<Case> cases = {
        {"square: its left edge", ECS::Square, {1, 1}, true, {4, 0}},
        {"triangle: its left side", ECS::Triangle, {2, 2}, true, {4, 0}},
        {"circle: never hit", ECS::Circle, {3, 3}, false, {10, 0}},
        {"point: a zero edge is never crossed", ECS::Point, {1, 1}, false, {10, 0}},
        {"line along the segment (parallel)", ECS::Line, {1, 1}, false, {10, 0}},
    };
    for (const Case& c : cases)
    {
        ClearWorld();
        // Layer 0 passes a mask of 0, which leaves the shape as the deciding factor.
        const EntityID body = Body(c.shape, {5, 0}, c.scale, ECS::NoCheck, 0);
        const ECS::HitResult hit = Cast({0, 0}, {10, 0}, 0);
        EXPECT_EQ(hit.hit, c.hit) << c.name;
        // On a miss the cast reports the segment's end, which is why the missing cases expect (10,
        // 0).
        ExpectVec(hit.hitPosition, c.position, c.name);
        EXPECT_EQ(hit.hitEntity, c.hit ? body : EntityID::Invalid()) << c.name;
    }

    // A line collider turned upright is crossed; its one segment counts from its first vertex.
    ClearWorld();
    const EntityID line = Body(ECS::Line, {5, 0}, {2, 2}, ECS::NoCheck, 0);
    TransformOf(line).rotation = 1.5707964f;
    // A changed rotation takes effect through the dirty flag and the update that follows; without
    // them the line would still lie flat and be missed as parallel.
    TransformOf(line).dirty = true;
    TransformSystem::UpdateTransform(&TransformOf(line));
    const ECS::HitResult hit = Cast({0, 0}, {10, 0}, 0);
    EXPECT_TRUE(hit.hit);
    ExpectVec(hit.hitPosition, {5, 0}, "upright line");
    EXPECT_EQ(hit.hitEntity, line);
}

TEST_F(RayCastTest, TheMaskSelectsLayersEntirely)
{
    struct Case
    {
        std::int32_t mask;
        ECS::ColliderLayer layer;
        bool hit;
    };
    // A collider is considered when all its layer bits are in the mask. Mask 6 is 4 + 2 and admits
    // Player (4) and Wall (2), but not Ground (1). NoCheck has no bits, so it passes any mask,
    // even 0.
    const std::vector<Case> cases = {
        {0, ECS::NoCheck, true},  {0, ECS::Wall, false},   {6, ECS::Wall, true},     {6, ECS::Player, true},
        {6, ECS::NoCheck, true},  {6, ECS::Ground, false}, {1, ECS::Ground, true},   {64, ECS::Trigger, true},
    };
    for (const Case& c : cases)
    {
        ClearWorld();
        Body(ECS::Square, {5, 0}, {1, 1}, c.layer, 0);
        EXPECT_EQ(Cast({0, 0}, {10, 0}, c.mask).hit, c.hit) << "mask " << c.mask << " layer " << c.layer;
    }
    // A collider on two layers (7) needs all three bits in the mask.
    ClearWorld();
    Body(ECS::Square, {5, 0}, {1, 1}, static_cast<ECS::ColliderLayer>(7), 0);
    // 7 is 4 + 2 + 1, and mask 6 lacks the 1. Sharing some bits is not enough.
    EXPECT_FALSE(Cast({0, 0}, {10, 0}, 6).hit);
    EXPECT_TRUE(Cast({0, 0}, {10, 0}, 7).hit);
}

TEST_F(RayCastTest, TheNearestColliderWinsWhateverTheEntityOrder)
{
    // The far square is created first and so has the lower index; a cast that stopped at the first
    // collider found would return the wrong one.
    const EntityID far = Body(ECS::Square, {8, 0}, {1, 1}, ECS::NoCheck, 0);
    const EntityID near = Body(ECS::Square, {3, 0}, {1, 1}, ECS::NoCheck, 0);
    const ECS::HitResult forward = Cast({0, 0}, {10, 0}, 0);
    EXPECT_EQ(forward.hitEntity, near);
    ExpectVec(forward.hitPosition, {2, 0}, "forward");
    ExpectVec(forward.hitLineStart, {2, 1}, "forward edge start");
    ExpectVec(forward.hitLineEnd, {2, -1}, "forward edge end");

    // Distance counts from the segment's start, so reversing it makes the square at 8 the nearest,
    // entered through its right edge at x = 9.
    const ECS::HitResult backward = Cast({10, 0}, {0, 0}, 0);
    EXPECT_EQ(backward.hitEntity, far);
    ExpectVec(backward.hitPosition, {9, 0}, "backward");
    ExpectVec(backward.hitNormal, {2, 0}, "backward normal points out of the right edge");

    // Equally near: the lower index wins.
    ClearWorld();
    const EntityID first = Body(ECS::Square, {5, 0}, {1, 1}, ECS::NoCheck, 0);
    Body(ECS::Square, {5, 0}, {1, 1}, ECS::NoCheck, 0);
    EXPECT_EQ(Cast({0, 0}, {10, 0}, 0).hitEntity, first);
}

TEST_F(RayCastTest, AMissEndsAtTheSegmentsEnd)
{
    const ECS::HitResult empty = Cast({1, 2}, {3, 4}, 0);
    EXPECT_FALSE(empty.hit);
    // Unlike LineVsPolygon, which leaves the position at zero on a miss, the cast fills in the
    // segment's end, so callers can use the position as the ray's reach either way.
    ExpectVec(empty.hitPosition, {3, 4}, "empty world");
    EXPECT_FALSE(empty.hitEntity.IsValid());

    Body(ECS::Square, {5, 0}, {1, 1}, ECS::NoCheck, 0);
    // The point (4, 0) lies on the left edge of the square, so this is the closest a zero-length
    // segment can come to a hit.
    const ECS::HitResult zero = Cast({4, 0}, {4, 0}, 0);
    EXPECT_FALSE(zero.hit) << "a segment of length 0 hits nothing, even on an edge";
}

TEST_F(RayCastTest, DrawingOnRequestQueuesALineAndASquare)
{
    Body(ECS::Square, {5, 0}, {1, 1}, ECS::NoCheck, 0);
    CollisionSystem& collision = CollisionSystem::Get();

    // The flag controls drawing alone: the queue stays empty and the result matches a plain cast.
    const ECS::HitResult quiet = collision.RayCastDebug({0, 0}, {10, 0}, 0, false, 2.0f);
    EXPECT_TRUE(DebugShapes().Shapes().empty());
    EXPECT_EQ(quiet.hitEntity, Cast({0, 0}, {10, 0}, 0).hitEntity);
    ExpectVec(quiet.hitPosition, {4, 0}, "same result without drawing");

    collision.RayCastDebug({0, 0}, {10, 0}, 0, true, 2.0f);
    // Held by reference, so the shapes added by the later casts show up in it too.
    const auto& shapes = DebugShapes().Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, 2);
    // The drawn line stops at the hit, not at the end of the requested segment.
    EXPECT_EQ(shapes[0].points, (std::vector<glm::vec2>{{0, 0}, {4, 0}}));
    EXPECT_EQ(shapes[0].duration, 2.0f);
    EXPECT_EQ(shapes[1].kind, 4);
    // The marker is a square reaching 10 units each way from the hit at (4, 0), hence x from -6 to
    // 14 and y from -10 to 10.
    EXPECT_EQ(shapes[1].points, (std::vector<glm::vec2>{{-6, -10}, {-6, 10}, {14, 10}, {14, -10}}));

    // The same ray again adds nothing; a miss draws only its line, to the end.
    collision.RayCastDebug({0, 0}, {10, 0}, 0, true, 2.0f);
    collision.RayCastDebug({0, 5}, {10, 5}, 0, true, 1.0f);
    // The repeated ray's line and square are recognised as already queued, so the miss brings the
    // count from two to three.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[2].points, (std::vector<glm::vec2>{{0, 5}, {10, 5}}));
}
