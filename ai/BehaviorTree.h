#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ai/Decorators.h"
#include "ai/Leaves.h"
#include "engine/ecs/EntityID.h"
#include "engine/reflection/TypeName.h"

class BlackBoard;

// A flat list of nodes addressed by index, the embedded entry node that names the first one, a
// blackboard and the entity the tree acts for. The tree owns neither its nodes nor its blackboard
// (the asset manager does). Index -1 stands for the entry node, -2 for none.
//
// One frame (Tick): when nothing runs the entry restarts; every active node is then stepped in
// order: entered when not Running (its services run once), its services run at their rates, it
// ticks when its accumulator exceeds its rate (or the rate is 0), abort-on-change decorators are
// tested after its tick; the nodes that stopped running are finished after the walk, in order,
// and their parents hear of it through the callbacks given when they were started.
class BehaviorTree
{
public:
    std::vector<std::int64_t> ActiveNodes; // running now, in start order; not stored
    std::vector<Decorator> Assumtions;     // stored and edited with the tree; never evaluated
    std::vector<BehaviorNode*> Nodes;
    BlackBoard* BB = nullptr;
    EntityID Owner; // not stored
    EntryNode Entry;

    BehaviorTree();
    // The entry node refers to its tree, so a tree never moves.
    BehaviorTree(const BehaviorTree&) = delete;
    BehaviorTree& operator=(const BehaviorTree&) = delete;

    // Prepares a loaded tree: active nodes become Success and are forgotten, every node's Parent
    // is read as a signed 32-bit value (a stored 4294967295 is -1), every node and the entry get
    // this tree as their owner. The first Init of a tree whose children do not form a tree logs
    // one warning naming its file and the node at fault (ShapeFault); the tree still runs.
    void Init();
    void Tick();
    void StartEntry();
    // Makes a node active (entered by the next walk that visits it); no test for duplicates.
    void StartNode(std::int64_t index, std::function<void(BehaviorStatus)> onFinished);
    // Ends an active node: Exit, then its callback (while it is still listed), then every
    // occurrence leaves the active list. Not active, or already being finished: nothing.
    void FinishNode(std::int64_t index);

    // Editor operations. RemoveNode erases the pointer (the node itself lives on) and renumbers
    // every index behind it: children, active nodes, Parent and the entry's index.
    void RemoveNode(std::int64_t index);
    // Depth-first, pre-order numbering from `node`; siblings ordered by Position.x (stable). Each
    // node is numbered once, at its first visit, so a cycle or a node with two parents ends the
    // walk instead of looping; the walk keeps its own stack, however deep the tree.
    void AssignPriorities(BehaviorNode* node, std::uint64_t& counter);

    // Why the composites' Children do not form a tree under the entry, naming the first node at
    // fault: a child index that names no node, a cycle (a node listing itself or one of its
    // ancestors), a node with two parents (listed twice, or by the entry and a composite), or a
    // node whose Parent names itself or one of its descendants. Empty for a tree.
    std::string ShapeFault() const;
    // Why a link that makes `child` a child of `parent` (-1: the entry, which names the root) would
    // break the tree, naming the nodes: a node below itself (a loop) or a node with two parents.
    // Empty when the link keeps it a tree, or is there already.
    std::string LinkFault(std::int64_t parent, std::int64_t child) const;

    // The node at an index, or null when the index names none (-1 is not a list index).
    BehaviorNode* NodeAt(std::int64_t index) const;
    // -1 for the entry node, the node's position in Nodes, or -2 when it is not in the tree.
    std::int64_t IndexOf(const BehaviorNode* node) const;

    // The frame step: the engine's scaled delta time clamped to 0..1 s, read at every use.
    static float Step();
    // Test seam: replaces the step's source (an empty function restores the engine's).
    static void SetStepSource(std::function<float()> source);

private:
    std::vector<std::int64_t> finishing; // indices whose FinishNode is in progress
    bool shapeChecked = false;           // the shape warning is given once per loaded tree
};

REFLECT_TYPE_NAME(class, BehaviorTree)

// The reflection of the tree, its node types, the blackboard, decorators and services.
void RegisterBehaviorTreeTypes();
