/*
 * Runs a behaviour tree over a flat node list in which nodes refer to each other by index. Init
 * prepares the nodes and must come before the first Tick; Tick starts the entry when nothing is
 * active, steps the active nodes and then ends those that stopped running. StartNode and
 * FinishNode change ActiveNodes, the state shared by all of this, and FinishNode reports to the
 * parent through a callback. The rest serves editing: ShapeFault and LinkFault describe broken
 * links, RemoveNode renumbers indices and AssignPriorities numbers the nodes from left to right.
 */
#include "ai/BehaviorTree.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "ai/BlackBoard.h"
#include "ai/Composites.h"
#include "assets/AssetManager.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"

namespace
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised. All trees share this one source.
    std::function<float()>& StepSource()
    {
        static std::function<float()> source;
        return source;
    }

    bool Contains(const std::vector<std::int64_t>& list, std::int64_t index)
    {
        return std::find(list.begin(), list.end(), index) != list.end();
    }

    // The children of the node at an index, or null when it is no composite.
    const std::vector<std::int64_t>* ChildrenOf(const BehaviorTree& tree, std::int64_t index)
    {
        // NodeAt returns null for a bad index or an empty slot, and dynamic_cast passes null
        // through, so those cases also give null here.
        const auto* composite = dynamic_cast<const CompositeNode*>(tree.NodeAt(index));
        return composite != nullptr ? &composite->Children : nullptr;
    }

    // "node 3" or "node 3 ("Patrol")".
    std::string Describe(const BehaviorTree& tree, std::int64_t index)
    {
        std::string text = "node " + std::to_string(index);
        if (const BehaviorNode* node = tree.NodeAt(index); node != nullptr && !node->Name.empty())
            text += " (\"" + node->Name + "\")";
        return text;
    }
}

BehaviorTree::BehaviorTree()
{
    Entry.OwnerTree = nullptr; // set by Init
}

float BehaviorTree::Step()
{
    // An unset std::function tests false, which leaves the engine's frame time as the default.
    const auto& source = StepSource();
    return source ? source() : Time::deltaTime();
}

void BehaviorTree::SetStepSource(std::function<float()> source)
{
    // Passing an empty function brings the frame time back.
    StepSource() = std::move(source);
}

BehaviorNode* BehaviorTree::NodeAt(std::int64_t index) const
{
    if (index < 0 || index >= static_cast<std::int64_t>(Nodes.size()))
        return nullptr;
    return Nodes[static_cast<std::size_t>(index)];
}

// The entry gives -1 and a node not in the list gives -2. Both are negative, so NodeAt turns them
// into null, and FinishNode ignores them because StartNode never lists such an index.
std::int64_t BehaviorTree::IndexOf(const BehaviorNode* node) const
{
    if (node == &Entry)
        return -1;
    const auto found = std::find(Nodes.begin(), Nodes.end(), node);
    return found == Nodes.end() ? -2 : static_cast<std::int64_t>(found - Nodes.begin());
}

void BehaviorTree::Init()
{
    // Tick takes a node that is not Running as freshly started. A node left Running here would
    // skip its services' first tick and its Enter when it is started again.
    for (const std::int64_t index : ActiveNodes)
        if (BehaviorNode* node = NodeAt(index))
            node->Status = BehaviorStatus::Success;
    // The 32-bit conversion leaves ordinary values as they are: 3 stays 3 and -2 stays -2, so
    // repeating Init does no harm to them.
    for (BehaviorNode* node : Nodes)
    {
        if (node == nullptr)
            continue;
        // Files written elsewhere hold -1 as the unsigned 32-bit 4294967295.
        node->Parent = static_cast<std::int32_t>(static_cast<std::uint32_t>(node->Parent & 0xFFFFFFFF));
        node->OwnerTree = this;
    }
    Entry.OwnerTree = this;
    // With no active node the next Tick begins again at the entry.
    ActiveNodes.clear();
    finishing.clear();

    if (shapeChecked)
        return;
    // Set before the check, so a faulty tree is reported once and not on every Init. The fault is
    // only logged; the tree still runs.
    shapeChecked = true;
    const std::string fault = ShapeFault();
    if (fault.empty())
        return;
    const std::string file = AssetManager::GetBaseAssetName(AssetManager::Get().GetAssetName(this));
    LogWarning("Behavior tree %s: its nodes do not form a tree: %s", file.empty() ? "(not from a file)" : file.c_str(),
               fault.c_str());
}

std::string BehaviorTree::ShapeFault() const
{
    // Returns the first fault found, or an empty text. Child indices are checked first because the
    // later passes use them to index their arrays without testing them again.
    const auto count = static_cast<std::int64_t>(Nodes.size());
    for (std::int64_t index = 0; index < count; ++index)
        if (const auto* children = ChildrenOf(*this, index))
            for (const std::int64_t child : *children)
                if (NodeAt(child) == nullptr)
                    return Describe(*this, index) + " lists child " + std::to_string(child) + ", which names no node";

    // Cycles, by a depth-first walk from every node: a child still on the walk's path is an ancestor.
    enum : std::uint8_t
    {
        Unseen,
        OnPath,
        Done
    };
    // A Done node's whole subtree has been walked without meeting a cycle, so it is not walked
    // again. Reaching one twice means a shared child, which the parent check below reports.
    std::vector<std::uint8_t> state(static_cast<std::size_t>(count), Unseen);
    // An explicit stack, so a deep tree cannot exhaust the call stack.
    std::vector<std::pair<std::int64_t, std::size_t>> path; // node, position of its next child
    for (std::int64_t root = 0; root < count; ++root)
    {
        if (state[static_cast<std::size_t>(root)] != Unseen)
            continue;
        state[static_cast<std::size_t>(root)] = OnPath;
        path.emplace_back(root, 0);
        while (!path.empty())
        {
            const std::int64_t index = path.back().first;
            const auto* children = ChildrenOf(*this, index);
            if (children == nullptr || path.back().second >= children->size())
            {
                state[static_cast<std::size_t>(index)] = Done;
                path.pop_back();
                continue;
            }
            // The position moves on before the child is entered, so the walk resumes with the next
            // sibling when it comes back.
            const std::int64_t child = (*children)[path.back().second++];
            // If node 0 lists 1 and node 1 lists 0, the walk from 0 reaches 1 and meets 0 still on
            // the path: "node 1 lists node 0, one of its own ancestors".
            if (state[static_cast<std::size_t>(child)] == OnPath)
                return child == index
                           ? Describe(*this, index) + " lists itself as a child"
                           : Describe(*this, index) + " lists " + Describe(*this, child) + ", one of its own ancestors";
            if (state[static_cast<std::size_t>(child)] == Unseen)
            {
                state[static_cast<std::size_t>(child)] = OnPath;
                path.emplace_back(child, 0);
            }
        }
    }

    // The same values as in BehaviorNode::Parent.
    constexpr std::int64_t NoParent = -2, EntryParent = -1;
    std::vector<std::int64_t> parent(static_cast<std::size_t>(count), NoParent);
    // The entry claims its root first, so a composite that also lists the root is reported as the
    // second parent.
    if (NodeAt(Entry.Entry) != nullptr)
        parent[static_cast<std::size_t>(Entry.Entry)] = EntryParent;
    for (std::int64_t index = 0; index < count; ++index)
        if (const auto* children = ChildrenOf(*this, index))
            for (const std::int64_t child : *children)
            {
                // A reference, so the claim stored below is what a later composite finds. A child
                // listed twice by one composite is caught too, with that composite named on both
                // sides.
                std::int64_t& first = parent[static_cast<std::size_t>(child)];
                if (first != NoParent)
                    return Describe(*this, child) + " has two parents: " +
                           (first == EntryParent ? std::string("the entry") : Describe(*this, first)) + " and " +
                           Describe(*this, index);
                first = index;
            }

    // The Parent fields the editor keeps beside the children: following them up from any node
    // must end at the entry or at no node, never come back to where it started.
    std::vector<std::int64_t> walkedFrom(static_cast<std::size_t>(count), -1);
    // Each mark holds the start of the walk that first passed the node. With 0's Parent at 1 and
    // 1's at 0, the walk from 0 marks both with 0 and then meets its own mark at 0. Meeting an
    // older mark ends the walk, so a node is marked only once.
    for (std::int64_t start = 0; start < count; ++start)
    {
        if (Nodes[static_cast<std::size_t>(start)] == nullptr)
            continue;
        if (Nodes[static_cast<std::size_t>(start)]->Parent == start)
            return Describe(*this, start) + " is its own parent";
        for (std::int64_t at = start; NodeAt(at) != nullptr; at = Nodes[static_cast<std::size_t>(at)]->Parent)
        {
            std::int64_t& mark = walkedFrom[static_cast<std::size_t>(at)];
            if (mark == start)
                return Describe(*this, at) + " is its own ancestor: its Parent leads back to it";
            if (mark != -1)
                break; // walked from an earlier node already, without meeting itself
            mark = start;
        }
    }
    return {};
}

// Tells why a child may not be put under a parent, where -1 means the entry. An empty text means
// no objection, which is also the answer for indices that name no node.
std::string BehaviorTree::LinkFault(std::int64_t parent, std::int64_t child) const
{
    const auto count = static_cast<std::int64_t>(Nodes.size());
    if (NodeAt(child) == nullptr || (parent != -1 && NodeAt(parent) == nullptr))
        return {};
    // Tested before the other rules, so a link that exists already is not reported even if the
    // tree around it is faulty.
    const auto* siblings = parent == -1 ? nullptr : ChildrenOf(*this, parent);
    if (parent == -1 ? Entry.Entry == child
                     : siblings != nullptr && std::find(siblings->begin(), siblings->end(), child) != siblings->end())
        return {}; // linked already: nothing changes
    if (parent == child)
        return Describe(*this, child) + " cannot be its own child";

    // A loop: the parent is the child itself or below it.
    if (parent != -1)
    {
        // Walks down from the child looking for the parent. If 1 lists 2 and 2 lists 3, putting 1
        // under 3 finds 3 below 1 and is refused. The seen list ends the walk even when the tree
        // already contains a loop.
        std::vector<bool> seen(static_cast<std::size_t>(count), false);
        std::vector<std::int64_t> open{child};
        seen[static_cast<std::size_t>(child)] = true;
        while (!open.empty())
        {
            const std::int64_t at = open.back();
            open.pop_back();
            if (const auto* children = ChildrenOf(*this, at))
                for (const std::int64_t below : *children)
                {
                    if (below == parent)
                        return Describe(*this, child) + " is above " + Describe(*this, parent) +
                               " in the tree, so the link would make a loop";
                    // NodeAt comes first because a child index that names no node must not be used
                    // to index seen.
                    if (NodeAt(below) != nullptr && !seen[static_cast<std::size_t>(below)])
                    {
                        seen[static_cast<std::size_t>(below)] = true;
                        open.push_back(below);
                    }
                }
        }
    }

    // A second parent: another composite lists the child, or the entry names it as the root.
    for (std::int64_t index = 0; index < count; ++index)
        if (const auto* children = ChildrenOf(*this, index); children != nullptr && index != parent)
            if (std::find(children->begin(), children->end(), child) != children->end())
                return Describe(*this, child) + " has a parent already, " + Describe(*this, index);
    // Not asked when the parent is the entry itself: choosing another root replaces the old one
    // and gives no node a second parent.
    if (parent != -1 && Entry.Entry == child)
        return Describe(*this, child) + " has a parent already: it is the root, the entry's child";
    return {};
}

void BehaviorTree::StartEntry()
{
    // The entry is never in ActiveNodes, so Tick's loop does not visit it. Its services therefore
    // run here, once per start, and before Enter.
    Entry.Status = BehaviorStatus::Running;
    BlackBoard* blackboard = Entry.Blackboard();
    for (const Service& service : Entry.Services)
        service.Tick(blackboard, &Entry);
    Entry.Enter();
}

void BehaviorTree::StartNode(std::int64_t index, std::function<void(BehaviorStatus)> onFinished)
{
    BehaviorNode* node = NodeAt(index);
    if (node == nullptr)
        return;
    // Only lists the node; Enter follows when Tick visits it. A node started during Tick's walk
    // waits for the next Tick, while one started by the entry is visited in the same Tick.
    ActiveNodes.push_back(index);
    node->OnFinished = std::move(onFinished);
}

void BehaviorTree::FinishNode(std::int64_t index)
{
    // A parent that ends itself from its child's callback ends that child again from its Exit;
    // the child is still listed then, but it must not exit twice.
    if (!Contains(ActiveNodes, index) || Contains(finishing, index))
        return;
    // Exit and the callback below may call FinishNode again. For this index such a call returns at
    // once; other indices are finished inside this call.
    finishing.push_back(index);
    if (BehaviorNode* node = NodeAt(index))
    {
        node->Exit();
        if (node->OnFinished)
        {
            // A copy: the callback may start this node again, which replaces the stored one.
            const auto callback = node->OnFinished;
            callback(node->Status);
        }
    }
    finishing.erase(std::find(finishing.begin(), finishing.end(), index));
    std::erase(ActiveNodes, index);
}

void BehaviorTree::Tick()
{
    // True on the first tick after Init and again once the whole tree has ended, so a finished
    // tree starts over.
    if (ActiveNodes.empty())
        StartEntry();

    // A copy, because Enter, Tick and the services may start or finish nodes, and changing
    // ActiveNodes would invalidate the loop's iterators.
    const std::vector<std::int64_t> walk = ActiveNodes;
    // Ending waits until the walk is over, so Exit and the parents' callbacks for these nodes run
    // after every node of the walk has had its turn.
    std::vector<std::int64_t> ended;
    for (const std::int64_t index : walk)
    {
        BehaviorNode* node = NodeAt(index);
        if (node == nullptr)
            continue;
        if (node->OwnerTree == nullptr)
            node->OwnerTree = this;

        // A status other than Running marks a fresh start. The services tick once before Enter, so
        // Enter can already read what they put on the blackboard.
        if (node->Status != BehaviorStatus::Running)
        {
            node->Status = BehaviorStatus::Running;
            for (const Service& service : node->Services)
                service.Tick(node->Blackboard(), node);
            node->Enter();
        }

        for (Service& service : node->Services)
        {
            // Time is compared first and added afterwards, so the visit that passes the limit is
            // not the one that ticks; the node's own accumulator below works the same way.
            if (service.Elapsed > service.TickRate)
            {
                service.Tick(BB, node);
                service.Elapsed = 0.0f;
            }
            else
                service.Elapsed += Step();
        }

        // With a TickRate of 0.1 and steps of 0.04 the accumulator reads 0, 0.04, 0.08 and 0.12 on
        // successive visits, so the fourth one ticks. The reset then drops the extra 0.02. A rate
        // of 0 ticks on every visit.
        if (!(node->TickAccumulator > node->TickRate || node->TickRate == 0.0f))
        {
            node->TickAccumulator += Step();
            continue;
        }

        node->Status = node->Tick();
        bool aborted = false;
        const BehaviorTree& tree = *node->OwnerTree;
        for (const Decorator& decorator : node->Decorators)
            if (decorator.bAbortOnChange && !decorator.Evaluate(tree.Owner, tree.BB, node))
                aborted = true; // every one is evaluated
        // A failed aborting decorator overrides the node's own result, even Success.
        if (aborted)
            node->Status = BehaviorStatus::Failure;
        node->TickAccumulator = 0.0f;

        if (node->Status != BehaviorStatus::Running)
            ended.push_back(index);
    }

    // One ending may already have finished another node of this list; FinishNode skips an index
    // that is no longer active.
    for (const std::int64_t index : ended)
        FinishNode(index);
}

void BehaviorTree::RemoveNode(std::int64_t index)
{
    if (NodeAt(index) == nullptr)
        return;
    // Closes the gap: when node 2 is removed, 3 becomes 2 while 1 and the markers -1 and -2 stay.
    const auto renumber = [index](std::int64_t& value) {
        if (value > index)
            --value;
    };
    // Erasing comes before renumbering; the other way round, old index 3 would have become 2 and
    // be erased along with the removed node 2. The children below follow the same order.
    std::erase(ActiveNodes, index);
    for (std::int64_t& active : ActiveNodes)
        renumber(active);
    Nodes.erase(Nodes.begin() + index);

    for (BehaviorNode* node : Nodes)
    {
        if (node == nullptr)
            continue;
        // The removed node's children (node 0's too) have no parent now.
        if (node->Parent == index)
            node->Parent = -2;
        else
            renumber(node->Parent);
        if (auto* composite = dynamic_cast<CompositeNode*>(node))
        {
            std::erase(composite->Children, index);
            for (std::int64_t& child : composite->Children)
                renumber(child);
        }
    }
    // The runtime reads the entry's index: it must keep naming the same node.
    if (Entry.Entry == index)
        Entry.Entry = -2;
    else
        renumber(Entry.Entry);
}

void BehaviorTree::AssignPriorities(BehaviorNode* node, std::uint64_t& counter)
{
    // The editor calls this every frame on whatever the user has linked, cycles included.
    std::vector<BehaviorNode*> pending;
    if (node != nullptr)
        pending.push_back(node);
    // A node reached a second time keeps its first number and is not expanded again, which is what
    // ends the walk on a cycle.
    std::unordered_set<const BehaviorNode*> numbered;
    std::vector<BehaviorNode*> children;
    while (!pending.empty())
    {
        BehaviorNode* current = pending.back();
        pending.pop_back();
        if (!numbered.insert(current).second)
            continue;
        // Parents are numbered before their children. From a counter of 0, a root with children at
        // x 5 and x 2 gets 0, the child at x 2 gets 1, and the one at x 5 follows after that
        // child's whole subtree. The caller's counter ends one past the last number given.
        current->Priority = counter++;
        const auto* composite = dynamic_cast<const CompositeNode*>(current);
        if (composite == nullptr)
            continue;
        // A scratch list of the children that exist, so the comparison never meets null and the
        // composite's own Children keep their order.
        children.clear();
        for (const std::int64_t index : composite->Children)
            if (BehaviorNode* child = NodeAt(index))
                children.push_back(child);
        // Stable, so children at the same x keep the order in which the composite lists them.
        std::stable_sort(children.begin(), children.end(),
                         [](const BehaviorNode* a, const BehaviorNode* b) { return a->Position.x < b->Position.x; });
        // Pushed last first, so the leftmost child is numbered next: the order of a recursive walk.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}
