/*
 * Checks the line of running nodes that BehaviorTab builds from a tree's active indices.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "debug/BehaviorTab.h"

TEST(BehaviorTab, ThePathNamesTheRunningNodesInOrder)
{
    Sequencer sequence;
    sequence.Name = "MySequence";
    WaitNode wait;
    wait.Name = "Wait";
    BehaviorTree tree;
    tree.Nodes = {&sequence, &wait};

    EXPECT_EQ(BehaviorTab::ActivePath(tree), "") << "no running node: an empty line";
    tree.ActiveNodes = {0, 7, -1, 1};
    EXPECT_EQ(BehaviorTab::ActivePath(tree), " -> MySequence -> Wait") << "indices outside the list are skipped";
    // A name holding printf conversions must come out as it stands, never be used as a format.
    wait.Name = "%s%n";
    EXPECT_EQ(BehaviorTab::ActivePath(tree), " -> MySequence -> %s%n");
    tree.Nodes.clear();
}
