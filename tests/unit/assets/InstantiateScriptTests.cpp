#include <gtest/gtest.h>

#include "SceneJson.h"
#include "assets/ScenePreset.h"
#include "engine/ecs/EntityManager.h"
#include "scripting/ScriptComponent.h"
#include "unit/scripting/ScriptFixture.h"

namespace
{
    using InstantiateTest = ScriptTests::ScriptFixture;
}

// An archetype instantiated by name starts its script before Instantiate returns.
TEST_F(InstantiateTest, ScriptStartsBeforeInstantiateReturns)
{
    WriteScript("Starter", R"(---@class Starter : Script
Starter = {}
function Starter:onStart() table.insert(Globals.calls, "started") end
function Starter:onUpdate() end
)");
    Write("Content/Archetypes/Spawned.json",
          SceneJson::Archetype("Spawned", {ScriptTests::ScriptComponentJson("starter.json", nullptr)}).dump(4));
    Start();

    const EntityID id = EntityManager::Instantiate("spawned.json");
    ASSERT_TRUE(EntityManager::Active().IsLive(id));
    EXPECT_EQ(Calls(), std::vector<std::string>{"started"});
    EXPECT_TRUE(ScriptOf(id)->started);
}
