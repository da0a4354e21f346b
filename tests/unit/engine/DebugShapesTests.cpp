#include <gtest/gtest.h>

#include <vector>

#include "engine/DebugShapes.h"

namespace
{
    DebugShape Circle(glm::vec2 at, float duration, float radius = 4.0f)
    {
        return DebugShape{{at}, radius, DebugShape::Circle, duration};
    }
    DebugShape Line(glm::vec2 a, glm::vec2 b, float duration) { return DebugShape{{a, b}, 0.0f, DebugShape::Line, duration}; }
}

TEST(DebugShapeQueue, DuplicatesKeepTheFirstShapeAndItsDuration)
{
    DebugShapeQueue queue;
    queue.Add(Circle({1, 2}, 3.0f));
    queue.Add(Circle({1, 2}, 9.0f, 20.0f)); // radius and duration are no part of the identity
    ASSERT_EQ(queue.Shapes().size(), 1u);
    EXPECT_EQ(queue.Shapes()[0].duration, 3.0f);
    EXPECT_EQ(queue.Shapes()[0].radius, 4.0f);

    queue.Add(DebugShape{{{1, 2}}, 4.0f, DebugShape::PointMarker, 1.0f}); // another kind
    queue.Add(Circle({1, 2.0001f}, 1.0f));                                // another point
    queue.Add(Line({0, 0}, {5, 5}, 1.0f));
    queue.Add(Line({5, 5}, {0, 0}, 1.0f)); // the ends in the other order make another shape
    queue.Add(Line({0, 0}, {5, 5}, 1.0f));
    EXPECT_EQ(queue.Shapes().size(), 5u);
}

TEST(DebugShapeQueue, AFullQueueDropsNewShapesUntilOneRunsOut)
{
    DebugShapeQueue queue;
    for (int i = 0; i < 100; ++i)
        queue.Add(Circle({float(i), 0}, i == 0 ? 0.5f : 10.0f));
    queue.Add(Circle({500, 0}, 10.0f));
    ASSERT_EQ(queue.Shapes().size(), DebugShapeQueue::MaxShapes);
    EXPECT_EQ(queue.Shapes().back().points[0].x, 99.0f);

    queue.Age(0.5f); // the first runs out
    queue.Add(Circle({500, 0}, 10.0f));
    ASSERT_EQ(queue.Shapes().size(), 100u);
    EXPECT_EQ(queue.Shapes().front().points[0].x, 1.0f);
    EXPECT_EQ(queue.Shapes().back().points[0].x, 500.0f);
}

TEST(DebugShapeQueue, AgeingRemovesRunOutShapesAndKeepsTheOrder)
{
    DebugShapeQueue queue;
    queue.Add(Circle({0, 0}, 1.0f));
    queue.Add(Circle({1, 0}, 0.25f));
    queue.Add(Circle({2, 0}, 2.0f));
    queue.Add(Circle({3, 0}, 0.0f)); // added already run out: kept until the first ageing
    EXPECT_EQ(queue.Shapes().size(), 4u);

    queue.Age(0.0f); // a time scale of 0: nothing runs down, but the spent shape goes
    ASSERT_EQ(queue.Shapes().size(), 3u);
    queue.Age(0.25f);
    ASSERT_EQ(queue.Shapes().size(), 2u);
    EXPECT_EQ(queue.Shapes()[0].points[0].x, 0.0f);
    EXPECT_EQ(queue.Shapes()[1].points[0].x, 2.0f);
    EXPECT_FLOAT_EQ(queue.Shapes()[1].duration, 1.75f);
    queue.Age(1.0f);
    ASSERT_EQ(queue.Shapes().size(), 1u);
    EXPECT_EQ(queue.Shapes()[0].points[0].x, 2.0f);
}
