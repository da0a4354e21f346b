/*
 * Checks that a tag's text in Lua is the component's own field, so a write shows in later lookups
 * and in C++, while a tag built in Lua stays separate.
 */
#include <gtest/gtest.h>

#include "engine/ecs/Tag.h"
#include "unit/scripting/api/ComponentAPIFixture.h"

namespace
{
    using TagAPITest = LuaTest::ComponentAPITest;
}

TEST_F(TagAPITest, TextIsReadAndWrittenInPlace)
{
    const EntityID e = Make<ECS::Tag>("e");
    Get<ECS::Tag>(e)->text = "Player";
    // Assigning the number 12 stores the string '12'.
    Cases({
        {"assert(GetTag(e).text == 'Player')"},
        {"e:GetTag().text = 'Guard'"},
        {"local t = Tag(); t.text = 'loose'; assert(t.text == 'loose' and GetTag(e).text == 'Guard')"},
        {"GetTag(e).text = 12; assert(GetTag(e).text == '12')"},
    });
    EXPECT_EQ(Get<ECS::Tag>(e)->text, "12");
}
