#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "ai/BehaviorStatus.h"
#include "ai/Decorators.h"
#include "engine/reflection/TypeName.h"

class BehaviorTree;

// Base of every node. Nodes never point at each other: parents, children and the entry name
// nodes by their index in the tree's node list. The tree steps a node (Enter when it becomes
// active, Tick at its own rate, Exit when it is finished); Cleanup runs once at shutdown.
class BehaviorNode
{
public:
    BehaviorNode() = default;
    BehaviorNode(const BehaviorNode&) = default;
    BehaviorNode& operator=(const BehaviorNode&) = default;
    virtual ~BehaviorNode() = default;

    virtual void Enter() {}
    virtual BehaviorStatus Tick() = 0;
    virtual void Exit() {}
    virtual void Cleanup() {}

    // Ends this node through its tree (nothing when it has none or is not active there).
    void Finish();
    // The blackboard of the node's tree, or null.
    BlackBoard* Blackboard() const;

    BehaviorTree* OwnerTree = nullptr;
    // The parent's index, -1 for the entry, -2 for none (a node not yet linked); the editor's only.
    std::int64_t Parent = -2;
    std::vector<Decorator> Decorators;
    std::vector<Service> Services;
    std::uint64_t Priority = 0; // start order among siblings, lowest first
    BehaviorStatus Status = BehaviorStatus::Failure;
    std::function<void(BehaviorStatus)> OnFinished; // what the parent hears when this node ends
    float TickRate = 0.1f;                          // seconds between ticks; 0 ticks every frame
    float TickAccumulator = 0.0f;                   // seconds gathered towards the next tick
    std::string Name;
    glm::vec2 Position{0.0f, 0.0f}; // on the editor's canvas; x orders siblings
};

REFLECT_TYPE_NAME(class, BehaviorNode)
