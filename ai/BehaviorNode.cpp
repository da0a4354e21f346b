/*
 * Lets a node reach its tree through OwnerTree, which may be null.
 */
#include "ai/BehaviorNode.h"

#include "ai/BehaviorTree.h"

void BehaviorNode::Finish()
{
    if (OwnerTree != nullptr)
        OwnerTree->FinishNode(OwnerTree->IndexOf(this));
}

BlackBoard* BehaviorNode::Blackboard() const
{
    return OwnerTree != nullptr ? OwnerTree->BB : nullptr;
}
