/*
 * Runs the Lua functions behind decorators and services and reduces their outcome to a bool or a
 * log line. Both build a BehaviorLua::Call from a script held by BehaviorSystem, the table name
 * and the function to run. IsRefused combines a node's decorators into the one answer that decides
 * whether the node may start.
 */
#include "ai/Decorators.h"

#include "ai/BehaviorLua.h"
#include "ai/BehaviorNode.h"
#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "engine/LogSystem.h"

namespace
{
    const std::string& NameOf(const BehaviorNode* node)
    {
        // Static, so that the returned reference stays valid after the call.
        static const std::string none = "(no node)";
        return node != nullptr ? node->Name : none;
    }
}

bool Decorator::Evaluate(EntityID owner, BlackBoard* blackboard, const BehaviorNode* node) const
{
    // The call holds the addresses of FunctionName and of the `owner` parameter, so it must not
    // outlive this function.
    BehaviorLua::Call call{BehaviorSystem::Get().ConditionsScript, &FunctionName, "evaluate", &owner, blackboard};
    bool truth = false;
    std::string error;
    switch (BehaviorLua::CallForTruth(call, truth, error))
    {
    case BehaviorLua::CallStatus::Called: return bIsInverted ? !truth : truth;
    case BehaviorLua::CallStatus::NoTable:
        // Only this case needs its message built here; a failed call has already filled `error`.
        error = BehaviorLua::MissingTable("BehaviorConditions.lua", FunctionName);
        break;
    case BehaviorLua::CallStatus::Failed: break;
    }
    Logging::LogError(BehaviorLua::ConditionError(NameOf(node), FunctionName, error));
    return false;
}

void Service::Tick(BlackBoard* blackboard, const BehaviorNode* node) const
{
    BehaviorLua::Call call{BehaviorSystem::Get().ServicesScript, &FunctionName, "tick", nullptr, blackboard};
    std::string error;
    // No owner is passed above, and a missing table stays silent because only Failed is logged.
    if (BehaviorLua::CallIgnoringResult(call, error) == BehaviorLua::CallStatus::Failed)
        Logging::LogError(BehaviorLua::ServiceError(NameOf(node), FunctionName, error));
}

bool IsRefused(const BehaviorNode& node, const BehaviorTree* fallbackTree)
{
    if (node.Decorators.empty())
        return false;
    // The node's own tree wins. With neither tree, conditions get a default EntityID and a null
    // blackboard.
    const BehaviorTree* tree = node.OwnerTree != nullptr ? node.OwnerTree : fallbackTree;
    const EntityID owner = tree != nullptr ? tree->Owner : EntityID();
    BlackBoard* blackboard = tree != nullptr ? tree->BB : nullptr;
    bool allHold = true;
    // Evaluate stands left of && so that it runs even once allHold is false: for results false,
    // true both functions are called and the node is refused.
    for (const Decorator& decorator : node.Decorators)
        allHold = decorator.Evaluate(owner, blackboard, &node) && allHold; // no early stop
    return !allHold;
}
