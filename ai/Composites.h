#pragma once
#include <cstdint>
#include <vector>

#include "ai/BehaviorNode.h"

// The nodes that give a tree its shape. Each starts its children through the tree with a callback
// bound to its own OnChildFinished and ends itself with Finish; its own Tick only reports Status.
// On entering, children are sorted by Priority (stable), lowest first. A child is refused when
// its decorators do not all hold (IsRefused).
class CompositeNode : public BehaviorNode
{
public:
    void Enter() override = 0;
    BehaviorStatus Tick() override { return Status; }
    // Ends every child without telling this node: callbacks are cleared first.
    void Exit() override;
    virtual void OnChildFinished(BehaviorStatus status) = 0;

    std::vector<std::int64_t> Children;
    std::int64_t CurrentChild = 0; // position in Children of the child being run

protected:
    void SortChildren();
    // True for a child that is refused or that names no node.
    bool IsChildRefused(std::size_t position) const;
    void StartChild(std::size_t position);
};

// Runs the first child that is not refused and reports its result.
class Selector : public CompositeNode
{
public:
    void Enter() override;
    void OnChildFinished(BehaviorStatus status) override;
};

// Runs its children in order while they succeed; a refused later child ends the sequence with
// the previous child's status.
class Sequencer : public CompositeNode
{
public:
    void Enter() override;
    void OnChildFinished(BehaviorStatus status) override;
};

// Runs the main child (position 0) with a background child (position 1, never reported) and ends
// with the main child. With one child the main child runs alone; without children it never ends
// by itself.
class Parallel : public CompositeNode
{
public:
    void Enter() override;
    void OnChildFinished(BehaviorStatus status) override;
};

REFLECT_TYPE_NAME(class, CompositeNode)
REFLECT_TYPE_NAME(class, Selector)
REFLECT_TYPE_NAME(class, Sequencer)
REFLECT_TYPE_NAME(class, Parallel)
