/*
 * Implements the nodes at the two ends of a tree: the entry that starts the first node, and leaves
 * that call Lua or wait. The entry starts its child with a callback, and the child's end returns
 * through OnChildFinished so that the tree can restart. A logic node sends enter, tick and exit
 * through the same pair of helpers: LogicCall builds the call and Report logs a failure.
 */
#include "ai/Leaves.h"

#include "ai/BehaviorLua.h"
#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "engine/LogSystem.h"

namespace
{
    BehaviorLua::Call LogicCall(const LogicNode& node, const char* function, const EntityID& owner)
    {
        // The call keeps the addresses of LogicName and `owner`, so use it only while both are
        // alive, as the callers do within one statement.
        return BehaviorLua::Call{BehaviorSystem::Get().LogicNodesScript, &node.LogicName, function, &owner,
                                 node.Blackboard()};
    }

    EntityID OwnerOf(const BehaviorNode& node)
    {
        return node.OwnerTree != nullptr ? node.OwnerTree->Owner : EntityID();
    }

    // Logs the failure of a logic-node call; false when there was one.
    bool Report(const LogicNode& node, BehaviorLua::CallStatus status, const std::string& error)
    {
        switch (status)
        {
        case BehaviorLua::CallStatus::Called: return true;
        case BehaviorLua::CallStatus::NoTable:
            Logging::LogError(
                BehaviorLua::LogicNodeError(node.LogicName, BehaviorLua::MissingTable("LogicNodes.lua", node.LogicName)));
            return false;
        case BehaviorLua::CallStatus::Failed: Logging::LogError(BehaviorLua::LogicNodeError(node.LogicName, error)); return false;
        }
        return false;
    }
}

void LogicNode::Enter()
{
    const EntityID owner = OwnerOf(*this);
    std::string error;
    // Report takes `error` by reference and so reads what the call wrote into it. Its result is
    // dropped: a failing "enter" is logged, but does not itself stop the node.
    Report(*this, BehaviorLua::CallIgnoringResult(LogicCall(*this, "enter", owner), error), error);
}

BehaviorStatus LogicNode::Tick()
{
    const EntityID owner = OwnerOf(*this);
    std::int32_t result = 0;
    std::string error;
    if (!Report(*this, BehaviorLua::CallForInteger(LogicCall(*this, "tick", owner), result, error), error))
        return BehaviorStatus::Failure;
    // The script's integer is taken as it stands, so "tick" must return the number of a
    // BehaviorStatus value.
    return static_cast<BehaviorStatus>(result);
}

void LogicNode::Exit()
{
    const EntityID owner = OwnerOf(*this);
    std::string error;
    Report(*this, BehaviorLua::CallIgnoringResult(LogicCall(*this, "exit", owner), error), error);
}

BehaviorStatus WaitNode::Tick()
{
    Elapsed += BehaviorTree::Step();
    // With WaitTime 1.0 and steps of 0.25, the fourth tick succeeds; a WaitTime of 0 succeeds on
    // the first.
    if (WaitTime <= Elapsed)
    {
        // Makes the next start wait the full time again; any overshoot is dropped, not carried
        // over.
        Elapsed = 0.0f;
        return BehaviorStatus::Success;
    }
    return BehaviorStatus::Running;
}

void EntryNode::Enter()
{
    if (OwnerTree == nullptr)
        return;
    // An Entry of -2 names no node and gives null, so a tree without a first node starts nothing.
    BehaviorNode* child = OwnerTree->NodeAt(Entry);
    if (child == nullptr || IsRefused(*child, OwnerTree))
        return; // the tree tries again next frame
    // Keeping `this` in the callback works because the entry is embedded in a tree that never
    // moves.
    OwnerTree->StartNode(Entry, [this](BehaviorStatus status) { OnChildFinished(status); });
}

void EntryNode::Exit()
{
    if (OwnerTree == nullptr)
        return;
    // Unlike CompositeNode::Exit, this leaves the child's callback in place.
    if (BehaviorNode* child = OwnerTree->NodeAt(Entry))
        child->Finish();
}

// The status is ignored, so the tree starts over after success and failure alike.
void EntryNode::OnChildFinished(BehaviorStatus)
{
    // The entry is never active, so this ends nothing; once the child has left the active list
    // the next frame restarts the tree from here.
    Finish();
}
