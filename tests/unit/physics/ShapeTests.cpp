/*
 * Checks how a collider's shape becomes world vertices, and what a copied collider keeps. Most
 * tests build a collider with Make, place it with At and run Collision::TransformShape, which
 * writes worldVertices and vertexCount into that same collider; ExpectVertices then compares both
 * with corners worked out by hand. The expected lists are ordered, so a changed winding or
 * starting corner fails as surely as a wrong position. The last test runs no transform and looks
 * at the copy constructor and assignment instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/Collider.h"
#include "physics/Collision.h"
#include "ShapeTestSupport.h"
#include "physics/CollisionSystem.h"
#include "support/TestSupport.h"

using Collision::Pose;
using ShapeTest::At;
using ShapeTest::Make;

namespace
{
    // The count is asserted first, so a mismatch leaves this helper before any vertex is compared.
    // That return ends only the helper: the calling test carries on with its next line.
    void ExpectVertices(const ECS::Collider& collider, const std::vector<glm::vec2>& expected)
    {
        ASSERT_EQ(collider.vertexCount, static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(collider.worldVertices[i].x, expected[i].x, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(collider.worldVertices[i].y, expected[i].y, 1e-5f) << "vertex " << i;
        }
    }
}

TEST(ColliderShape, UnitShapesRunCounterClockwiseAndCountEqualsShapeValue)
{
    const auto& system = CollisionSystem::Get();
    // Row n holds n points, so the row index doubles as the vertex count. The loop below indexes
    // this list up to UnitShapeRows, so a new unit shape needs a row here too.
    const std::vector<std::vector<glm::vec2>> rows = {
        {}, {{0, 0}}, {{-1, 0}, {1, 0}}, {{-1, -1}, {1, -1}, {0, 1}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (int n = 0; n < ECS::UnitShapeRows; ++n)
    {
        for (int i = 0; i < ECS::MaxShapeVertices; ++i)
        {
            // Slots past a row's own points must be exactly zero.
            const glm::vec2 expected = i < static_cast<int>(rows[n].size()) ? rows[n][i] : glm::vec2{0, 0};
            EXPECT_EQ(system.UnitShape(n)[i], expected) << "row " << n << " slot " << i;
        }
        if (n == 0)
            continue;
        ECS::Collider collider = Make(static_cast<ECS::Shape>(n));
        Collision::TransformShape(At(0, 0), collider);
        ExpectVertices(collider, rows[n]);
    }
}

TEST(ColliderShape, ScaleLengthHeightAndOffsetPlaceTheSquare)
{
    ECS::Collider square = Make(ECS::Square);
    square.length = 2.0f;
    square.height = 1.0f;
    square.offset = {5.0f, 0.0f};
    // Half-width is 3 * 2 = 6 and the centre is 10 + 5 = 15, giving x from 9 to 21. The offset is
    // not multiplied by the scale, or the centre would be at 25.
    Collision::TransformShape(At(10, 10, 3, 1), square);
    ExpectVertices(square, {{9, 9}, {21, 9}, {21, 11}, {9, 11}});

    // A mirrored entity mirrors the shape and the offset.
    Collision::TransformShape(At(10, 10, -3, 1), square);
    // The centre moves to 10 - 5 = 5 and the first corner to 5 + 6 = 11. With one axis mirrored
    // the corners run clockwise.
    ExpectVertices(square, {{11, 9}, {-1, 9}, {-1, 11}, {11, 11}});

    // The vertical offset follows the sign of the vertical factor, height included.
    square.offset = {0.0f, 2.0f};
    square.height = -1.0f;
    // The vertical factor is 1 * -1, so the offset of 2 becomes -2 and the first corner's y is -2
    // + 1 = -1.
    Collision::TransformShape(At(0, 0, 1, 1), square);
    ExpectVertices(square, {{-2, -1}, {2, -1}, {2, -3}, {-2, -3}});
}

TEST(ColliderShape, RotationTurnsCounterClockwiseAndLeavesTheOffsetAlone)
{
    ECS::Collider square = Make(ECS::Square);
    square.offset = {3.0f, 0.0f};
    Collision::TransformShape(At(0, 0, 1, 1, 3.14159265f / 2.0f), square);
    // A quarter turn takes corner (-1, -1) to (1, -1), and the offset then gives (4, -1). Had the
    // offset turned too, the square would be centred on (0, 3).
    ExpectVertices(square, {{4, -1}, {4, 1}, {2, 1}, {2, -1}});
}

TEST(ColliderShape, ShapeDataSuppliesVerticesWithTheTransformScaleOnly)
{
    ECS::ShapeData data;
    data.verticies = {{0, 0}, {1, 0}, {1, 2}, {0, 2}, {-1, 1}};
    ECS::Collider triangle = Make(ECS::Triangle);
    triangle.shapeData = &data;
    triangle.length = 7.0f;
    triangle.height = 9.0f;
    Collision::TransformShape(At(1, 1, 2, 3), triangle);
    // The data's five points replace the triangle's three. Point (1, 2) lands on (1 + 1 * 2, 1 + 2
    // * 3) = (3, 7); length 7 and height 9 play no part.
    ExpectVertices(triangle, {{1, 1}, {3, 1}, {3, 7}, {1, 7}, {-1, 4}});
}

TEST(ColliderShape, ShapesWithoutVerticesStayEmpty)
{
    ECS::ShapeData data;
    data.verticies = {{0, 0}, {1, 0}, {1, 1}};

    ECS::Collider circle = Make(ECS::Circle);
    circle.shapeData = &data;
    // A leftover count that the transform must clear, even with shape data attached.
    circle.vertexCount = 3;
    Collision::TransformShape(At(0, 0), circle);
    EXPECT_EQ(circle.vertexCount, 0);

    ECS::Collider custom = Make(ECS::CustomShape);
    Collision::TransformShape(At(0, 0), custom);
    EXPECT_LE(custom.vertexCount, 0);

    ECS::Collider unknown = Make(static_cast<ECS::Shape>(9));
    Collision::TransformShape(At(0, 0), unknown);
    EXPECT_EQ(unknown.vertexCount, 0);
}

TEST(ColliderShape, MoreThanSixteenVerticesAreClampedWithOneWarning)
{
    ECS::ShapeData data;
    for (int i = 0; i < 20; ++i)
        data.verticies.push_back({static_cast<float>(i), 0.0f});
    ECS::Collider custom = Make(ECS::CustomShape);
    custom.shapeData = &data;

    TestSupport::LogCapture log;
    Collision::TransformShape(At(0, 0), custom);
    // The second transform clamps again but must add no second warning.
    Collision::TransformShape(At(0, 0), custom);
    EXPECT_EQ(custom.vertexCount, ECS::MaxShapeVertices);
    // Slot 15 holds the sixteenth point, so the first points are kept and the last four dropped.
    EXPECT_EQ(custom.worldVertices[15].x, 15.0f);
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("[Warning]: Shape data has 20 vertices"), std::string::npos);

    const ECS::Collider copy = custom;
    EXPECT_EQ(copy.vertexCount, ECS::MaxShapeVertices);
}

TEST(ColliderShape, CopyStartsWithFreshContactState)
{
    ECS::ShapeData data;
    data.verticies = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}};
    ECS::Collider source = Make(ECS::Triangle);
    source.colliderLayer = ECS::Player;
    source.layersToCheck.layersToCheck = ECS::Ground | ECS::Wall;
    source.length = 2.0f;
    source.height = 3.0f;
    source.offset = {4.0f, 5.0f};
    source.detect = false;
    source.supported = true;
    source.collisionInfo.ID1 = EntityID::Make(7, 1);
    source.owner = EntityID::Make(3, 1);
    source.collisionInfo.Layer = 3;
    source.collisionInfo.MTV = {1, 2};
    source.collisionInfo.normal = {0, 1};
    // Matches neither the triangle's 3 nor the data's 5, so a count copied straight across would
    // show.
    source.vertexCount = 11;

    ECS::Collider copy = source;
    EXPECT_EQ(copy.colliderShape, ECS::Triangle);
    EXPECT_EQ(copy.colliderLayer, ECS::Player);
    EXPECT_EQ(copy.layersToCheck.layersToCheck, ECS::Ground | ECS::Wall);
    EXPECT_EQ(copy.length, 2.0f);
    EXPECT_EQ(copy.height, 3.0f);
    EXPECT_EQ(copy.offset, glm::vec2(4, 5));
    EXPECT_TRUE(copy.detect);
    EXPECT_FALSE(copy.supported);
    EXPECT_EQ(copy.collisionInfo.ID1, ECS::CollisionInfo{}.ID1);
    EXPECT_EQ(copy.collisionInfo.ID2, ECS::CollisionInfo{}.ID2);
    EXPECT_FALSE(copy.owner.IsValid()); // the caller attaches the copy
    EXPECT_EQ(copy.collisionInfo.Layer, 0);
    EXPECT_EQ(copy.collisionInfo.MTV, glm::vec2(0, 0));
    EXPECT_EQ(copy.collisionInfo.normal, glm::vec2(0, 0));
    EXPECT_EQ(copy.vertexCount, 3); // the shape value, not the data's count

    source.colliderShape = ECS::CustomShape;
    source.shapeData = &data;
    // A custom shape takes its count from the data, and without data the count is 0.
    EXPECT_EQ(ECS::Collider(source).vertexCount, 5);
    source.shapeData = nullptr;
    EXPECT_EQ(ECS::Collider(source).vertexCount, 0);

    // A value beyond the known shapes must give 0 rather than be used as a count of 40.
    source.colliderShape = static_cast<ECS::Shape>(40);
    EXPECT_EQ(ECS::Collider(source).vertexCount, 0);

    ECS::Collider assigned;
    source.colliderShape = ECS::CustomShape;
    // Assignment resets detect as the copy constructor does, though the source still has it false.
    assigned = source;
    EXPECT_TRUE(assigned.detect);
    EXPECT_EQ(assigned.colliderShape, ECS::CustomShape);
}
