#pragma once
#include <cstdint>
#include <string>

#include "ai/BehaviorNode.h"

// The nodes that do the work. A logic node hands enter, tick and exit to the global table
// "LogicName" of "LogicNodes.lua"; each function receives the table, the owner as an `Entity` and
// the blackboard (or nil).
class LogicNode : public BehaviorNode
{
public:
    // Lua errors (and a table the script does not define) are logged as
    // "Behavior Logic Node Error On <LogicName>: <error>"; Tick then reports Failure.
    void Enter() override;
    BehaviorStatus Tick() override;
    void Exit() override;

    std::string LogicName;
};

// Succeeds once the steps of the frames on which it ticked add up to WaitTime. Ended early, it
// keeps what it has waited and finishes only the rest when started again.
class WaitNode : public BehaviorNode
{
public:
    WaitNode() { TickRate = 0.0f; }
    BehaviorStatus Tick() override;

    float WaitTime = 0.0f; // seconds
    float Elapsed = 0.0f;  // seconds
};

// The root embedded in every tree: starts the node named by Entry when its decorators allow.
// It is never in the active list; the tree restarts it whenever nothing runs.
class EntryNode : public BehaviorNode
{
public:
    void Enter() override;
    BehaviorStatus Tick() override { return BehaviorStatus::Running; }
    void Exit() override;
    void OnChildFinished(BehaviorStatus status);

    std::int64_t Entry = -2; // node index; -2 names none
};

REFLECT_TYPE_NAME(class, LogicNode)
REFLECT_TYPE_NAME(class, WaitNode)
REFLECT_TYPE_NAME(class, EntryNode)
