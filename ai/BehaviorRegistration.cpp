/*
 * Describes the behaviour tree types to the reflection system: each chain names a type, its parent
 * where it has one, and its members by string key. Base types come before the types that name them
 * with AddParent, so BehaviorNode precedes CompositeNode, which precedes its three variants.
 * Members left out, such as Status, OwnerTree, OnFinished and the tick accumulators, are runtime
 * state that starts from defaults or is set while the tree is prepared and run.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "ai/BehaviorTree.h"
#include "ai/BlackBoard.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "ai/MoveToNode.h"
#include "engine/reflection/AutoTypeRegister.h"
#include "scripting/ScriptData.h"

// The file format of behaviour trees: every key below is a stored key. Node types and the
// blackboard carry "AlwaysInstance", so a named node or blackboard is loaded as a fresh instance
// for each tree that names it.
void RegisterBehaviorTreeTypes()
{
    using Reflection::AutoTypeRegister;
    const std::string always = "AlwaysInstance";

    // Entry is held beside the node list, not in it, so node indices count from 0 without the
    // entry. ActiveNodes and Owner are not listed: they belong to a run.
    AutoTypeRegister<BehaviorTree>("BehaviorTree")
        .AddProperty("Assumtions", &BehaviorTree::Assumtions)
        .AddProperty("Nodes", &BehaviorTree::Nodes)
        .AddProperty("Entry", &BehaviorTree::Entry)
        .AddProperty("BB", &BehaviorTree::BB, "Default", true);

    // Parent is an index into the tree's Nodes, so a change to that list's order must renumber it,
    // as RemoveNode does.
    AutoTypeRegister<BehaviorNode>("BehaviorNode")
        .AddMeta(always, true)
        .AddProperty("Parent", &BehaviorNode::Parent)
        .AddProperty("Position", &BehaviorNode::Position)
        .AddProperty("Priority", &BehaviorNode::Priority)
        .AddProperty("Decorators", &BehaviorNode::Decorators)
        .AddProperty("TickRate", &BehaviorNode::TickRate)
        .AddProperty("Services", &BehaviorNode::Services)
        .AddProperty("Name", &BehaviorNode::Name);

    // Children holds indices as well, separate from each child's own Parent; ShapeFault checks
    // both.
    AutoTypeRegister<CompositeNode>("CompositeNode")
        .AddMeta(always, true)
        .AddParent<BehaviorNode>()
        .AddProperty("Children", &CompositeNode::Children);

    // This type and the next two register no properties of their own, only the CompositeNode
    // parent.
    AutoTypeRegister<Sequencer>("Sequencer").AddMeta(always, true).AddParent<CompositeNode>();
    AutoTypeRegister<Selector>("Selector").AddMeta(always, true).AddParent<CompositeNode>();
    AutoTypeRegister<Parallel>("Parallel").AddMeta(always, true).AddParent<CompositeNode>();

    AutoTypeRegister<LogicNode>("LogicNode")
        .AddMeta(always, true)
        .AddParent<BehaviorNode>()
        .AddProperty("LogicName", &LogicNode::LogicName);
    AutoTypeRegister<WaitNode>("WaitNode")
        .AddMeta(always, true)
        .AddParent<BehaviorNode>()
        .AddProperty("WaitTime", &WaitNode::WaitTime);
    // This Entry is the index of the root node, while the BehaviorTree property of the same name
    // holds the whole entry node.
    AutoTypeRegister<EntryNode>("EntryNode")
        .AddMeta(always, true)
        .AddParent<BehaviorNode>()
        .AddProperty("Entry", &EntryNode::Entry);
    AutoTypeRegister<MoveToNode>("MoveToNode")
        .AddMeta(always, true)
        .AddParent<BehaviorNode>()
        .AddProperty("TargetName", &MoveToNode::TargetName)
        .AddProperty("Speed", &MoveToNode::Speed)
        .AddProperty("UsePathfinding", &MoveToNode::UsePathfinding)
        .AddProperty("UseAir", &MoveToNode::UseAir)
        .AddProperty("AcceptableDistance", &MoveToNode::AcceptableDistance);

    // Each name is paired with an explicit number, so the order of these lines has no meaning.
    AutoTypeRegister<BlackBoard::EntryType>("BlackBoardEntryType")
        .AddEnumValue("Int", 3)
        .AddEnumValue("Float", 1)
        .AddEnumValue("Bool", 2)
        .AddEnumValue("Vector", 0)
        .AddEnumValue("Entity", 4);
    AutoTypeRegister<BlackBoard::BBEntry>("BlackBoardEntry")
        .AddProperty("Type", &BlackBoard::BBEntry::Type)
        .AddProperty("Name", &BlackBoard::BBEntry::Name);
    AutoTypeRegister<BlackBoard>("BlackBoard")
        .AddMeta(always, true)
        .AddProperty("EntryTable", &BlackBoard::EntryTable)
        .AddProperty("Entries", &BlackBoard::Entries);

    AutoTypeRegister<Decorator>("Decorator")
        .AddProperty("FunctionName", &Decorator::FunctionName)
        .AddProperty("Name", &Decorator::Name)
        .AddProperty("bAbortOnChange", &Decorator::bAbortOnChange)
        .AddProperty("bIsInverted", &Decorator::bIsInverted);
    // Elapsed is not listed; BehaviorTree::Tick gathers it while the node is active.
    AutoTypeRegister<Service>("Service")
        .AddProperty("FunctionName", &Service::FunctionName)
        .AddProperty("Name", &Service::Name)
        .AddProperty("TickRate", &Service::TickRate);
}
