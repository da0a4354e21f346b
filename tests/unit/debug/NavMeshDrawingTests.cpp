#include <gtest/gtest.h>

#include "debug/NavMeshDrawing.h"

// Between two level nodes the dots rise about 1.8 times the level height (100) and stop short of
// the target: the last dot is at t = 0.9.
TEST(NavMeshDrawing, JumpDotsFollowTheArcAndStopShortOfTheTarget)
{
    const auto dots = NavMeshDrawing::JumpDots({0.0f, 0.0f}, {200.0f, 0.0f});
    EXPECT_FLOAT_EQ(dots[0].x, 0.0f);
    EXPECT_FLOAT_EQ(dots[0].y, 0.0f);
    EXPECT_NEAR(dots[7].x, 140.0f, 1e-3f);
    EXPECT_NEAR(dots[7].y, 181.3f, 0.05f);
    EXPECT_NEAR(dots[9].x, 180.0f, 1e-3f);
    EXPECT_NEAR(dots[9].y, 153.9f, 0.05f);
}
