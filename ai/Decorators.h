#pragma once
#include <string>

#include "engine/ecs/EntityID.h"
#include "engine/reflection/TypeName.h"

class BlackBoard;
class BehaviorNode;

// The two Lua-backed helpers every node carries. A decorator is a condition named in
// "BehaviorConditions.lua", tested before its node starts (and after each tick when it aborts on
// change); a service is a function named in "BehaviorServices.lua", run while its node is active.
struct Decorator
{
    std::string FunctionName;
    std::string Name;
    bool bIsInverted = false;
    bool bAbortOnChange = false;

    // The table's "evaluate"(table, owner entity, blackboard): its truth, negated when inverted.
    // A Lua error or a missing table is false whatever the inversion, and is logged with the name
    // of `node` (the node the decorator belongs to; may be null).
    bool Evaluate(EntityID owner, BlackBoard* blackboard, const BehaviorNode* node = nullptr) const;
};

struct Service
{
    std::string FunctionName;
    std::string Name;
    float TickRate = 0.1f; // seconds
    float Elapsed = 1.0f;  // seconds since the last run; starts above TickRate so the first check runs it

    // The table's "tick"(table, blackboard). A missing table does nothing; a Lua error is logged
    // with the node's name and otherwise ignored.
    void Tick(BlackBoard* blackboard, const BehaviorNode* node = nullptr) const;
};

// True when the node has decorators and not all of them hold. Every decorator is evaluated, in
// order, with the owner and blackboard of the node's tree (or of `fallbackTree`'s when the node has
// none yet). A node without decorators is never refused.
class BehaviorTree;
bool IsRefused(const BehaviorNode& node, const BehaviorTree* fallbackTree);

REFLECT_TYPE_NAME(struct, Decorator)
REFLECT_TYPE_NAME(struct, Service)
