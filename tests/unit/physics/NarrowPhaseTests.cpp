/*
 * Calls the shape pair test directly, without a world or a step, and checks the vector it returns
 * and the axis it stores. Cases are built from Make and At, and Contact hands them to
 * Collision::TestShapes; a zero vector means apart, and any other moves the first shape out of the
 * second. The call also writes into the colliders, which is why bodies are passed as non-const and
 * why tables are copied or built afresh. The last three tests cover the shortcut for edges along x
 * or y, and two of these compare results bit by bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "physics/Collider.h"
#include "physics/Collision.h"
#include "ShapeTestSupport.h"

using Collision::Pose;
using ShapeTest::At;
using ShapeTest::Make;

namespace
{
    // Holds the two inputs of one side of a pair. The collider is also an output: the test leaves
    // its world vertices and the contact normal in it.
    struct Body
    {
        ECS::Collider collider;
        Pose pose;
    };

    // The order of the arguments matters: the vector is the one for a, and the normal is stored in
    // a's record.
    glm::vec2 Contact(Body& a, Body& b) { return Collision::TestShapes(a.collider, a.pose, b.collider, b.pose); }

    // The tolerance is absolute, which suits these tests because their expected values are at most
    // a few units in size.
    void ExpectVec(const glm::vec2& actual, const glm::vec2& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    }

    // Rejects NaN as well as both infinities.
    bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}

// The sign follows the argument order: with a circle of radius 1 at the origin and a point at x =
// 0.5, the circle as first shape gets -0.5 and the point as first shape gets +0.5. Touching counts
// as apart, as for two circles of radius 1 at a distance of 2.
TEST(NarrowPhase, EveryPairOfKindsGivesTheVectorForTheFirstCollider)
{
    // A point against a polygon is moved to a corner and not to the nearest edge. From (-2.5, 0.3)
    // the square of half size 3 by 0.5 has its corner (-3, 0.5) closest, giving (-0.5, 0.2); the
    // triangle lacks that corner, so (-3, -0.5) gives (-0.5, -0.8). Two equal points have no
    // depth, and (1, 1) merely marks the contact.
    struct Case
    {
        const char* name;
        Body a, b;
        glm::vec2 expected;
    };
    // Some values traced: a square turned by 45 degrees reaches sqrt(2), and the other's edge is
    // at 2.3 - 1 = 1.3, hence 1.3 - sqrt(2). The circle of radius 2 at (3, 3) is sqrt(2) from the
    // corner (2, 2); its depth 2 - sqrt(2) along the diagonal is sqrt(2) - 1 in x and in y. A
    // circle centre 0.2 below the top edge needs 0.2 plus its radius 1, so 1.2. A line stops a
    // square that it crosses, but not one that holds it whole.
    const std::vector<Case> cases = {
        {"circles overlapping", {Make(ECS::Circle), At(0, 0)}, {Make(ECS::Circle), At(1.5f, 0)}, {-0.5f, 0}},
        {"circles touching", {Make(ECS::Circle), At(0, 0)}, {Make(ECS::Circle), At(2, 0)}, {0, 0}},
        {"circles apart", {Make(ECS::Circle), At(0, 0)}, {Make(ECS::Circle), At(3, 0)}, {0, 0}},
        {"radius is |scale x|", {Make(ECS::Circle), At(0, 0, -2, 9)}, {Make(ECS::Circle), At(0, 2.5f)}, {0, -0.5f}},
        {"circle then point", {Make(ECS::Circle), At(0, 0)}, {Make(ECS::Point), At(0.5f, 0)}, {-0.5f, 0}},
        {"point then circle", {Make(ECS::Point), At(0.5f, 0)}, {Make(ECS::Circle), At(0, 0)}, {0.5f, 0}},
        {"point on circle edge", {Make(ECS::Circle), At(0, 0)}, {Make(ECS::Point), At(1, 0)}, {0, 0}},
        {"same points", {Make(ECS::Point), At(2, 3)}, {Make(ECS::Point), At(2, 3)}, {1, 1}},
        {"different points", {Make(ECS::Point), At(2, 3)}, {Make(ECS::Point), At(2, 3.001f)}, {0, 0}},
        {"point then square", {Make(ECS::Point), At(-0.5f, -0.5f)}, {Make(ECS::Square), At(0, 0)}, {-0.5f, -0.5f}},
        {"square then point", {Make(ECS::Square), At(0, 0)}, {Make(ECS::Point), At(-0.5f, -0.5f)}, {0.5f, 0.5f}},
        {"point at square centre", {Make(ECS::Point), At(0, 0)}, {Make(ECS::Square), At(0, 0)}, {0, 0}},
        {"point nearest the fourth corner", {Make(ECS::Point), At(-2.5f, 0.3f)},
         {Make(ECS::Square), At(0, 0, 3, 0.5f)}, {-0.5f, 0.2f}},
        {"triangle has no fourth corner", {Make(ECS::Point), At(-2.5f, 0.3f)},
         {Make(ECS::Triangle), At(0, 0, 3, 0.5f)}, {-0.5f, -0.8f}},
        {"point beyond the first corner's reach", {Make(ECS::Point), At(0.5f, 0.3f)},
         {Make(ECS::Square), At(0, 0, 3, 0.5f)}, {0, 0}},
        {"squares overlapping", {Make(ECS::Square), At(0, 0)}, {Make(ECS::Square), At(1.5f, 0)}, {-0.5f, 0}},
        {"squares touching", {Make(ECS::Square), At(-0.5f, 0)}, {Make(ECS::Square), At(1.5f, 0)}, {0, 0}},
        {"rotated corner into a square", {Make(ECS::Square), At(0, 0, 1, 1, 0.78539816f)},
         {Make(ECS::Square), At(2.3f, 0)}, {1.3f - std::sqrt(2.0f), 0}},
        {"rotated corner short of a square", {Make(ECS::Square), At(0, 0, 1, 1, 0.78539816f)},
         {Make(ECS::Square), At(2.5f, 0)}, {0, 0}},
        {"triangle tip into a circle", {Make(ECS::Triangle), At(0, 0, 1, 3)}, {Make(ECS::Circle), At(0, 3.5f)},
         {0, -0.5f}},
        {"wide box against a square at its end", {Make(ECS::Square), At(0, 0, 10, 1)},
         {Make(ECS::Square), At(10.5f, 0)}, {-0.5f, 0}},
        {"wide box below a square", {Make(ECS::Square), At(0, 0, 10, 1)}, {Make(ECS::Square), At(0, 2.5f)}, {0, 0}},
        {"tall box beside a circle", {Make(ECS::Square), At(0, 0, 1, 10)}, {Make(ECS::Circle), At(2.5f, 9)}, {0, 0}},
        {"tall box into a circle", {Make(ECS::Square), At(0, 0, 1, 10)}, {Make(ECS::Circle), At(1.5f, 9)},
         {-0.5f, 0}},
        {"mirrored square", {Make(ECS::Square), At(0, 0, -1, 1)}, {Make(ECS::Square), At(1.5f, 0)}, {-0.5f, 0}},
        {"square resting in a floor", {Make(ECS::Square), At(0, 1.9f)}, {Make(ECS::Square), At(0, 0, 10, 1)},
         {0, 0.1f}},
        {"triangle on a square", {Make(ECS::Triangle), At(0, 1.5f)}, {Make(ECS::Square), At(0, 0, 5, 1)},
         {0, 0.5f}},
        {"polygon then circle", {Make(ECS::Square), At(0, -1, 10, 1)}, {Make(ECS::Circle), At(0, 0.5f)},
         {0, -0.5f}},
        {"circle then polygon", {Make(ECS::Circle), At(0, 0.5f)}, {Make(ECS::Square), At(0, -1, 10, 1)},
         {0, 0.5f}},
        {"circle centre inside a polygon", {Make(ECS::Circle), At(0, -0.2f)}, {Make(ECS::Square), At(0, -1, 10, 1)},
         {0, 1.2f}},
        {"circle off a corner", {Make(ECS::Circle), At(3, 3, 2)}, {Make(ECS::Square), At(0, 0, 2, 2)},
         {std::sqrt(2.0f) - 1.0f, std::sqrt(2.0f) - 1.0f}},
        {"line first never collides", {Make(ECS::Line), At(0, 0, 5)}, {Make(ECS::Square), At(0, 0)}, {0, 0}},
        {"circle against line", {Make(ECS::Circle), At(0, 0)}, {Make(ECS::Line), At(0, 0)}, {0, 0}},
        {"point against line", {Make(ECS::Point), At(0, 0)}, {Make(ECS::Line), At(0, 0)}, {0, 0}},
        {"square across a line", {Make(ECS::Square), At(0, 0)}, {Make(ECS::Line), At(0, 0.5f, 5)}, {0, -0.5f}},
        {"square above a line", {Make(ECS::Square), At(0, 0.8f)}, {Make(ECS::Line), At(0, 0.5f, 5)}, {0, 0.7f}},
        {"line inside a square", {Make(ECS::Square), At(0, 0, 3, 3)}, {Make(ECS::Line), At(0, 0)}, {0, 0}},
        {"line past a square", {Make(ECS::Square), At(0, 0)}, {Make(ECS::Line), At(0, 3, 5)}, {0, 0}},
        {"custom shape without data", {Make(ECS::CustomShape), At(0, 0)}, {Make(ECS::Square), At(0, 0)}, {0, 0}},
        {"square against empty custom", {Make(ECS::Square), At(0, 0)}, {Make(ECS::CustomShape), At(0, 0)}, {0, 0}},
        {"empty custom against a point", {Make(ECS::Point), At(-0.5f, -0.5f)}, {Make(ECS::CustomShape), At(0, 0)},
         {0, 0}},
        {"unknown shape value", {Make(static_cast<ECS::Shape>(7)), At(0, 0)}, {Make(ECS::Square), At(0, 0)}, {0, 0}},
    };
    // Taken by value: the table is const, while the test writes into the colliders.
    for (auto c : cases)
        ExpectVec(Contact(c.a, c.b), c.expected, c.name);
}

TEST(NarrowPhase, SmallOverlapsFarFromTheOriginAreFound)
{
    // Near 30000 neighbouring floats are about 0.002 apart, so an overlap of 0.02 is only some ten
    // steps wide. The tolerance of 0.01 allows for that rounding and still tells the overlap from
    // zero.
    for (const float x : {1000.0f, 10000.0f, -30000.0f})
    {
        Body a{Make(ECS::Square), At(x, 0)};
        Body b{Make(ECS::Square), At(x + 1.98f, 0)};
        const glm::vec2 mtv = Contact(a, b);
        EXPECT_NEAR(mtv.x, -0.02f, 0.01f) << x;
        // Exactly zero: the axis must be purely horizontal, because any slant would leak into y.
        EXPECT_EQ(mtv.y, 0.0f) << x;
        // The square's top is at 1 and the circle's bottom at 1.98 - 1 = 0.98, so the circle is
        // pushed up by 0.02.
        Body circle{Make(ECS::Circle), At(x, 1.98f)};
        EXPECT_NEAR(Contact(circle, a).y, 0.02f, 0.01f) << x;
    }
}

TEST(NarrowPhase, PolygonTestStoresItsAxisOnlyOnContact)
{
    Body a{Make(ECS::Square), At(0, 0)};
    Body b{Make(ECS::Square), At(1.5f, 0)};
    ExpectVec(Contact(a, b), {-0.5f, 0}, "overlap");
    // The sign of the stored axis is left open; the direction of the push is carried by the
    // vector.
    EXPECT_NEAR(std::fabs(a.collider.collisionInfo.normal.x), 1.0f, 1e-6f);
    EXPECT_NEAR(a.collider.collisionInfo.normal.y, 0.0f, 1e-6f);
    EXPECT_EQ(b.collider.collisionInfo.normal, glm::vec2(0, 0)); // only the first collider's record

    // Moved by its vector the square touches the other: apart, and the stored axis stays.
    a.pose.position.x -= 0.5f;
    // A marker that is not of unit length, so it can't be mistaken for an axis and any write to
    // the normal would show.
    a.collider.collisionInfo.normal = {0.25f, 0.5f};
    ExpectVec(Contact(a, b), {0, 0}, "touching");
    EXPECT_EQ(a.collider.collisionInfo.normal, glm::vec2(0.25f, 0.5f));

    // Resting on a floor the axis is vertical.
    Body box{Make(ECS::Square), At(0, 1.9f)};
    Body floor{Make(ECS::Square), At(0, 0, 10, 1)};
    // The vector is ignored here; the call is made for the axis it leaves in the box.
    Contact(box, floor);
    EXPECT_NEAR(box.collider.collisionInfo.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(box.collider.collisionInfo.normal.y), 1.0f, 1e-6f);
}

TEST(NarrowPhase, MovingByTheVectorSeparatesThePair)
{
    // Six points on the unit circle, one sixth of a turn (pi / 3) apart. The table below is handed
    // its address, so it is declared first and outlives the cases.
    ECS::ShapeData hexagon;
    for (int i = 0; i < 6; ++i)
        hexagon.verticies.push_back({std::cos(i * 1.0471976f), std::sin(i * 1.0471976f)});
    struct Case
    {
        const char* name;
        Body a, b;
    };
    std::vector<Case> cases = {
        {"rotated squares", {Make(ECS::Square), At(0.3f, 0.4f, 1, 1, 0.7f)}, {Make(ECS::Square), At(1, 1)}},
        {"triangle into square", {Make(ECS::Triangle), At(0.5f, 1.2f, 1, 2, 0.3f)}, {Make(ECS::Square), At(0, 0)}},
        {"hexagon into square", {Make(ECS::CustomShape, &hexagon), At(1.2f, -0.4f, 2, 2)},
         {Make(ECS::Square), At(0, 0, 2, 1)}},
        {"circle into rotated square", {Make(ECS::Circle), At(1.5f, 0.2f)}, {Make(ECS::Square), At(0, 0, 1, 1, 0.5f)}},
        {"rotated square into circle", {Make(ECS::Square), At(0, 0, 1, 1, 0.5f)}, {Make(ECS::Circle), At(1.5f, 0.2f)}},
        {"circles", {Make(ECS::Circle), At(0.3f, 0.2f, 2)}, {Make(ECS::Circle), At(1, 1, 1.5f)}},
    };
    // By reference, since the first body is moved and then tested again in place.
    for (auto& c : cases)
    {
        const glm::vec2 mtv = Contact(c.a, c.b);
        // Without a real overlap at the start the check after the move would pass without showing
        // anything.
        ASSERT_GT(glm::length(mtv), 0.01f) << c.name;
        c.a.pose.position += glm::vec3(mtv, 0.0f);
        // The moved shapes just touch, and rounding may leave a sliver of overlap, so a tiny
        // vector is accepted.
        EXPECT_LT(glm::length(Contact(c.a, c.b)), 1e-4f) << c.name;
    }
}

TEST(NarrowPhase, DegenerateInputGivesFiniteVectors)
{
    // One vertex gives no edge with a direction, and neither do three equal ones, so a normal
    // computed from such an edge would divide by zero.
    ECS::ShapeData onePoint;
    onePoint.verticies = {{0.5f, 0.5f}};
    ECS::ShapeData collapsed;
    collapsed.verticies = {{1, 1}, {1, 1}, {1, 1}};
    struct Case
    {
        const char* name;
        Body a, b;
        bool contact;
    };
    // The single vertex (0.5, 0.5) lies inside the square and counts as a contact. The collapsed
    // polygon sits on the square's corner (1, 1) and merely touches it, but a circle centred on
    // that spot does contain it.
    std::vector<Case> cases = {
        {"coincident circles", {Make(ECS::Circle), At(1, 1)}, {Make(ECS::Circle), At(1, 1)}, true},
        {"point at circle centre", {Make(ECS::Point), At(1, 1)}, {Make(ECS::Circle), At(1, 1)}, true},
        {"circle centre on an edge", {Make(ECS::Circle), At(0, 1)}, {Make(ECS::Square), At(0, 0)}, true},
        {"zero-size circles", {Make(ECS::Circle), At(0, 0, 0)}, {Make(ECS::Circle), At(0, 0, 0)}, false},
        {"one-vertex polygon", {Make(ECS::CustomShape, &onePoint), At(0, 0)}, {Make(ECS::Square), At(0, 0)}, true},
        {"collapsed polygon", {Make(ECS::CustomShape, &collapsed), At(0, 0)}, {Make(ECS::Square), At(0, 0)}, false},
        {"circle on a collapsed polygon", {Make(ECS::Circle), At(1, 1)}, {Make(ECS::CustomShape, &collapsed), At(0, 0)},
         true},
        {"zero-scale squares", {Make(ECS::Square), At(0, 0, 0, 0)}, {Make(ECS::Square), At(0, 0, 0, 0)}, false},
        {"zero-length line", {Make(ECS::Square), At(0, 0)}, {Make(ECS::Line), At(0, 0, 0)}, false},
    };
    for (auto& c : cases)
    {
        const glm::vec2 mtv = Contact(c.a, c.b);
        // Needed beside the next check: NaN compares unequal to zero and would pass there as a
        // contact.
        EXPECT_TRUE(Finite(mtv)) << c.name;
        EXPECT_EQ(mtv != glm::vec2(0, 0), c.contact) << c.name;
        EXPECT_TRUE(Finite(c.a.collider.collisionInfo.normal)) << c.name;
    }
    // Coincident circles push the first one up by the full radius sum.
    Body a{Make(ECS::Circle), At(1, 1)}, b{Make(ECS::Circle), At(1, 1)};
    // Equal centres give no direction, so up is used, with a length of 1 + 1 = 2.
    ExpectVec(Contact(a, b), {0, 2}, "coincident circles");
}

// Edges along x or y take their normal without a square root or a division, on the premise that
// sqrt(x * x + 0 * 0) is exactly |x| in binary floating point while x * x stays normal. Checked
// over every float of [1, 4), two whole binades: scaling by 4 is exact on both sides, so that
// covers every exponent the shortcut takes; and at the ends of its range, 2^-60 and 2^60.
TEST(NarrowPhase, AxisAlignedEdgeLengthNeedsNoSquareRoot)
{
    // True when the root of the square gives back x itself, with no tolerance; an error in the
    // last bit already makes it false.
    const auto exact = [](float x) {
        volatile float zero = 0.0f; // kept out of the compiler's reach, as in the pair test
        const float length = std::sqrt(x * x + zero * zero);
        return length == x;
    };
    // Wrong values are counted and checked once, since the loop visits 2 * 2^23 floats, over 16
    // million.
    std::size_t wrong = 0;
    // nextafter moves to the adjacent float; 8 just gives the direction and lies beyond the end,
    // so the loop can't stall before 4.
    for (float x = 1.0f; x < 4.0f; x = std::nextafter(x, 8.0f))
        wrong += !exact(x);
    EXPECT_EQ(wrong, 0u);
    // At these ends the squares are about 2^-120 and 2^120, still inside the normal float range,
    // which runs from 2^-126 to just under 2^128.
    for (float x : {0x1p-60f, 0x1.fffffep-60f, 0x1.234568p-59f, 0x1p60f, 0x1.fffffep59f, 0x1.345678p59f})
        EXPECT_TRUE(exact(x)) << x;
}

// An unturned box's edges go through that shortcut; the separating axis must be the one the
// division gives, signed zeros included.
TEST(NarrowPhase, UnturnedBoxAxesMatchTheDividedEdgeNormals)
{
    // The second box overlaps by 0.5 from above, right, below and left in turn, so both axes are
    // met with pushes in both directions.
    for (const glm::vec2& offset : {glm::vec2{0.0f, 1.5f}, glm::vec2{1.5f, 0.0f}, glm::vec2{0.0f, -1.5f},
                                    glm::vec2{-1.5f, 0.0f}})
    {
        Body a{Make(ECS::Square), Pose{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f}};
        Body b{Make(ECS::Square), Pose{{offset, 0.0f}, {1.0f, 1.0f}, 0.0f}};
        // The normal is written on contact alone, so without one the comparison below would look
        // at an unset axis.
        ASSERT_NE(Contact(a, b), glm::vec2(0.0f));
        // The axis found is a unit edge normal of either box: (edge.y, -edge.x) / |edge| for some edge.
        const glm::vec2 n = a.collider.collisionInfo.normal;
        bool matched = false;
        for (const Body* body : {&a, &b})
        {
            // These are the corners that the call to Contact has left in the collider, so it must
            // come first.
            const glm::vec2* v = body->collider.worldVertices;
            for (int i = 0; i < 4; ++i)
            {
                // The index wraps, so the last edge runs from corner 3 back to corner 0.
                const glm::vec2 edge = v[(i + 1) % 4] - v[i];
                const glm::vec2 divided = glm::vec2{edge.y, -edge.x} / glm::length(edge);
                // Compared as bytes because == treats 0.0 and -0.0 as equal. An edge (0, 2) gives
                // (2, -0) / 2 = (1, -0), and a shortcut that wrote +0 would go unnoticed.
                matched = matched || (std::memcmp(&divided, &n, sizeof n) == 0);
            }
        }
        EXPECT_TRUE(matched) << offset.x << "," << offset.y << " normal " << n.x << "," << n.y;
    }
}

// A quad's prepared axes take the same shortcut for edges along x or y; each must be the bits of
// the divided edge normal, mirrored boxes and lengths at the shortcut's limits included.
TEST(NarrowPhase, PreparedQuadAxesAreTheDividedEdgeNormals)
{
    // Edges are twice the scale: 2^-61 gives edges of 2^-60, the lower end of the shortcut, and
    // 2^59 by 2^60 gives edges of 2^60 and 2^61, at and beyond the upper end. The last pose is
    // turned, so its edges lie along neither x nor y.
    const Pose poses[] = {
        {{0.0f, 0.0f, 0.0f}, {8.0f, 8.0f}, 0.0f},        {{3.25f, -7.5f, 0.0f}, {8.0f, 2.0f}, 0.0f},
        {{1.0f, 1.0f, 0.0f}, {-8.0f, 8.0f}, 0.0f},       {{1.0f, 1.0f, 0.0f}, {8.0f, -8.0f}, 0.0f},
        {{0.0f, 0.0f, 0.0f}, {0x1p-61f, 0x1p-61f}, 0.0f}, {{0.0f, 0.0f, 0.0f}, {0x1p59f, 0x1p60f}, 0.0f},
        {{2.0f, 5.0f, 0.0f}, {4.0f, 3.0f}, 0.7f},
    };
    for (const Pose& pose : poses)
    {
        ECS::Collider collider = Make(ECS::Square);
        Collision::AxisQuad quad{};
        // Returns the number of axes and also fills the collider's world vertices, from which the
        // expected normals are computed below.
        ASSERT_EQ(Collision::PrepareAxes(collider, pose, &quad), 4);
        const glm::vec2* v = collider.worldVertices;
        for (int k = 0; k < 4; ++k)
        {
            const glm::vec2 edge = v[(k + 1) % 4] - v[k];
            const glm::vec2 divided = glm::vec2{edge.y, -edge.x} / glm::length(edge);
            // The quad keeps the x parts and the y parts in separate arrays, so axis k is gathered
            // into one vector before its bytes are compared.
            const glm::vec2 prepared{quad.x[k], quad.y[k]};
            EXPECT_EQ(std::memcmp(&divided, &prepared, sizeof prepared), 0)
                << "scale " << pose.scale.x << "," << pose.scale.y << " edge " << k << ": " << prepared.x << ","
                << prepared.y << " against " << divided.x << "," << divided.y;
        }
    }
}
