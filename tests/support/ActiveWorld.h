#pragma once
#include <gtest/gtest.h>

#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "support/TestScene.h"

// Tests that use the active world start and end with it empty.
class ActiveWorldTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() { TestSupport::EmptyActiveWorld(); }
    EntityManager& world = EntityManager::Active();
};
