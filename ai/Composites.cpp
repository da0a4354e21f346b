/*
 * Decides which children of a node run, and turns their results into the node's own. Enter sorts
 * the children, tests their decorators and starts the chosen ones through the owning tree. When a
 * child started with a callback ends, OnChildFinished stores a status and calls Finish, or in a
 * sequence may start the next child. Finishing leads to Exit, which ends whatever children are
 * still active.
 */
#include "ai/Composites.h"

#include <algorithm>
#include <limits>

#include "ai/BehaviorTree.h"

void CompositeNode::Exit()
{
    if (OwnerTree == nullptr)
        return;
    // Every child can be passed on, since FinishNode ignores those that are not active.
    for (const std::int64_t index : Children)
    {
        BehaviorNode* child = OwnerTree->NodeAt(index);
        if (child == nullptr)
            continue;
        // Must precede FinishNode, which calls the callback: otherwise this node would hear of a
        // child it is ending itself, and a sequence could start another one.
        child->OnFinished = nullptr;
        OwnerTree->FinishNode(index);
    }
}

void CompositeNode::SortChildren()
{
    if (OwnerTree == nullptr)
        return;
    const BehaviorTree& tree = *OwnerTree;
    const auto priority = [&tree](std::int64_t index) {
        const BehaviorNode* node = tree.NodeAt(index);
        // Indices that name no node sort last: priorities 2, missing, 0 become 0, 2, missing.
        return node != nullptr ? node->Priority : std::numeric_limits<std::uint64_t>::max();
    };
    // Reorders the stored list itself, so a position is meaningful only after sorting; each Enter
    // therefore sorts before it picks one.
    std::stable_sort(Children.begin(), Children.end(),
                     [&priority](std::int64_t a, std::int64_t b) { return priority(a) < priority(b); });
}

bool CompositeNode::IsChildRefused(std::size_t position) const
{
    const BehaviorNode* child = OwnerTree != nullptr ? OwnerTree->NodeAt(Children[position]) : nullptr;
    // Runs the child's decorators, and so their Lua functions, on each call. The tree is passed
    // along for a child that has no owner yet.
    return child == nullptr || IsRefused(*child, OwnerTree);
}

void CompositeNode::StartChild(std::size_t position)
{
    // Needs a tree, which a prior false from IsChildRefused proves. The callback keeps `this`, so
    // the node must outlive the child's run.
    OwnerTree->StartNode(Children[position], [this](BehaviorStatus status) { OnChildFinished(status); });
}

void Selector::Enter()
{
    if (Children.empty())
    {
        // Having no children is a success, whereas having only refused ones is a failure.
        Status = BehaviorStatus::Success;
        return;
    }
    SortChildren();
    CurrentChild = 0;
    for (std::size_t position = 0; position < Children.size(); ++position)
    {
        if (IsChildRefused(position))
            continue;
        // With positions 0 and 1 refused this becomes 2; children behind the chosen one are not
        // tested.
        CurrentChild = static_cast<std::int64_t>(position);
        StartChild(position);
        return;
    }
    Status = BehaviorStatus::Failure;
    Finish();
}

void Selector::OnChildFinished(BehaviorStatus status)
{
    // A failed child does not lead to the next one: the choice is made once, in Enter.
    Status = status;
    Finish();
}

void Sequencer::Enter()
{
    if (Children.empty())
    {
        Status = BehaviorStatus::Success;
        return;
    }
    SortChildren();
    CurrentChild = 0;
    // Only the first child is tested here, and refusing it fails the sequence instead of skipping
    // to the second.
    if (!IsChildRefused(0))
    {
        StartChild(0);
        return;
    }
    Status = BehaviorStatus::Failure;
    Finish();
}

void Sequencer::OnChildFinished(BehaviorStatus status)
{
    if (status == BehaviorStatus::Failure)
    {
        Status = BehaviorStatus::Failure;
        Finish();
        CurrentChild = 0;
        return;
    }
    ++CurrentChild;
    const auto position = static_cast<std::size_t>(CurrentChild);
    // The bound is tested first because IsChildRefused indexes Children. With three children,
    // success at position 2 makes the position 3 and ends the sequence.
    if (position >= Children.size() || IsChildRefused(position))
    {
        // Past the last child, or a refused later child: the sequence ends with this child's result.
        Status = status;
        Finish();
        return;
    }
    StartChild(position);
}

void Parallel::Enter()
{
    if (Children.empty())
        return; // stays Running until an ancestor ends it
    SortChildren();
    if (IsChildRefused(0))
    {
        Finish(); // with the status it has (Running from being entered)
        return;
    }
    StartChild(0);
    if (Children.size() < 2)
        return; // the main child runs alone
    if (IsChildRefused(1))
    {
        Finish(); // Exit ends the main child just started
        return;
    }
    OwnerTree->StartNode(Children[1], nullptr); // the background child's end is never reported
}

void Parallel::OnChildFinished(BehaviorStatus status)
{
    // Finishing also ends a background child that is still running, through Exit.
    Status = status;
    Finish();
}
