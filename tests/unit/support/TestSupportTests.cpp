#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "support/TestScene.h"
#include "support/TestSupport.h"

// The shared fixtures' own guarantees: every test runs in one process with the others, in any order.

TEST(LogCapture, SeesALineThatFoldsIntoTheLastEntryBeforeIt)
{
    Logging::Log("the same line");
    TestSupport::LogCapture log;
    EXPECT_TRUE(log.Texts().empty());
    Logging::Log("the same line"); // counted on the entry logged before the capture
    Logging::Log("another line");
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"[Message]: the same line", "[Message]: another line"}));
}

TEST(EmptyActiveWorld, EntitiesMadeNextComeInIndexOrderWhateverWasFreedBefore)
{
    EntityManager& world = EntityManager::Active();
    TestSupport::EmptyActiveWorld();
    std::vector<EntityID> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(world.CreateEntity());
    for (int i : {2, 0, 3, 1}) // freed out of order: reused oldest freed first
        world.DestroyEntity(made[static_cast<std::size_t>(i)]);
    const EntityID parent = world.CreateEntity(); // a live one is destroyed too
    ASSERT_TRUE(world.IsLive(parent));

    TestSupport::EmptyActiveWorld();
    EXPECT_FALSE(world.IsLive(parent));
    for (std::uint32_t expected = 0; expected < 4; ++expected)
        EXPECT_EQ(world.CreateEntity().Index(), expected);
    TestSupport::EmptyActiveWorld();
}
