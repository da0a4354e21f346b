#pragma once
#include <gtest/gtest.h>

#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"

// Tests that use the active world start and end with it empty.
class ActiveWorldTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        EntityManager& world = EntityManager::Active();
        for (EntityID id : ECS::View<>(world))
            world.DestroyEntity(id);
    }
    EntityManager& world = EntityManager::Active();
};
