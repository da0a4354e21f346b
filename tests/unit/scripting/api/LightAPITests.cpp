/*
 * Writes the members of a light component from Lua, reads them back through a second handle, and
 * then compares the component in C++ to show that scripts work on the engine's own object.
 */
#include <gtest/gtest.h>

#include "graphics/render/Light.h"
#include "unit/scripting/api/ComponentAPIFixture.h"

namespace
{
    using LightAPITest = LuaTest::ComponentAPITest;
}

TEST_F(LightAPITest, MembersAreReadAndWrittenInPlace)
{
    const EntityID e = Make<ECS::Light>("e");
    // The colour is assigned whole and then its z alone is changed, so (1, 0.5, 0) ends as (1,
    // 0.5, 0.25). The refused nil must leave that value in place, which the C++ checks afterwards
    // confirm.
    Cases({
        {"local l = GetLight(e); l.active = true; l.isSpotlight = true; l.radius = 2; l.angle = -90\n"
         "l.fov = 45; l.intensity = 1.5; l.color = vec3(1, 0.5, 0); l.color.z = 0.25"},
        {"local l = e:GetLight(); assert(l.active and l.isSpotlight and l.radius == 2 and l.angle == -90)\n"
         "assert(l.fov == 45 and l.intensity == 1.5 and l.color.y == 0.5 and l.lit == nil)"},
        {"GetLight(e).color = nil", "nil passed to reference"},
    });
    const ECS::Light& light = *Get<ECS::Light>(e);
    EXPECT_TRUE(light.active && light.isSpotlight);
    EXPECT_EQ(light.radius, 2.0f);
    EXPECT_EQ(light.angle, -90.0f);
    EXPECT_EQ(light.fov, 45.0f);
    EXPECT_EQ(light.intensity, 1.5f);
    EXPECT_EQ(light.color, glm::vec3(1.0f, 0.5f, 0.25f));
}
