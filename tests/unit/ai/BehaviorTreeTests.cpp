/*
 * Checks one tree at a time: when nodes and services tick, how nodes start, finish and fail, and
 * how indices and priorities are kept. Most tests build a tree from fixture-owned nodes, set the
 * entry, call Init, then Tick frame by frame and compare the calls that the Lua tables recorded.
 * Index -1 stands for the entry and -2 for no node. Logic tables answer with numbers, of which 1
 * means Running and 2 means Success. The last tests number trees whose child links loop or meet.
 */
#include <gmock/gmock.h>

#include "BehaviorFixture.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;

namespace BehaviorTests
{
    namespace
    {
        using BehaviorTreeTest = BehaviorFixture;

        // The frames (0-based) on which the tick function named `name` ran.
        std::vector<int> TickFrames(BehaviorTree& tree, int frames, const std::string& name)
        {
            // Frames are counted from this call and not from the tree's first tick. Only the calls
            // added since `before` are searched, so the record may already hold entries when it
            // starts.
            std::vector<int> result;
            for (int frame = 0; frame < frames; ++frame)
            {
                const std::size_t before = BehaviorFixture::Calls().size();
                tree.Tick();
                const auto calls = BehaviorFixture::Calls();
                for (std::size_t i = before; i < calls.size(); ++i)
                    if (calls[i] == name + ":tick")
                        result.push_back(frame);
            }
            return result;
        }
    }

    TEST_F(BehaviorTreeTest, ANodeTicksOnlyOnceItsAccumulatorExceedsItsRate)
    {
        DefineLogic("slow", "1");
        DefineLogic("fast", "1");
        // The step is a quarter, which floating point holds exactly, so the sums below meet the
        // rate of 0.5 without rounding.
        step = 0.25f;
        BehaviorTree tree;
        auto& parallel = AddNode<Parallel>(tree);
        parallel.TickRate = 0.0f;
        AddLogic(tree, "slow", 0.5f);
        AddLogic(tree, "fast", 0.0f);
        parallel.Children = {1, 2};
        tree.Entry.Entry = 0;
        tree.Init();
        tree.Tick(); // the children are started; they are first visited next frame
        // The slow node finds 0, 0.25, 0.5 and 0.75 gathered on frames 0 to 3. Reaching 0.5 is not
        // enough, so it ticks on frame 3 and starts gathering anew, which gives every fourth
        // frame: 3, 7, 11.
        EXPECT_THAT(TickFrames(tree, 12, "slow"), ElementsAre(3, 7, 11));

        step = 0.0f; // time scale 0: rated nodes stop, rate 0 goes on
        ClearCalls();
        EXPECT_THAT(TickFrames(tree, 10, "slow"), ElementsAre());
        ClearCalls();
        EXPECT_EQ(TickFrames(tree, 3, "fast").size(), 3u);
    }

    TEST_F(BehaviorTreeTest, AServiceRunsOnEnteringAndThenAtItsRate)
    {
        DefineService("Watch");
        DefineLogic("a", "1");
        step = 0.06f;
        BehaviorTree tree;
        LogicNode& node = AddLogic(tree, "a");
        // The rate is 0.1 against a step of 0.06. After the run on frame 0, Elapsed is found at 0,
        // 0.06 and 0.12 on the next three frames, so the service is due again on frame 3.
        node.Services.push_back(Svc("Watch", 0.1f));
        tree.Entry.Entry = 0;
        tree.Init();
        std::vector<int> runs;
        for (int frame = 0; frame < 6; ++frame)
        {
            // Cleared for each frame, so `count` is the number of runs in that frame alone.
            ClearCalls();
            tree.Tick();
            int count = 0;
            for (const std::string& call : Calls())
                count += call == "Watch:tick";
            runs.push_back(count);
        }
        // Twice on the first frame (entering, then Elapsed 1.0 > 0.1); then whenever Elapsed,
        // grown by 0.06 a frame, exceeds 0.1.
        EXPECT_THAT(runs, ElementsAre(2, 0, 0, 1, 0, 0));
    }

    TEST_F(BehaviorTreeTest, AnEntryThatNamesNoNodeRunsOnlyItsServicesEachFrame)
    {
        DefineService("Watch");
        DefineLogic("a", "1");
        // -2 names no node, -1 names the entry itself, and 1 is one past the only node, 0. All
        // three must behave alike.
        for (const std::int64_t entry : {std::int64_t{-2}, std::int64_t{-1}, std::int64_t{1}})
        {
            SCOPED_TRACE(entry);
            ClearCalls();
            BehaviorTree tree;
            AddLogic(tree, "a");
            tree.Entry.Entry = entry;
            // With a rate of 5 and an Elapsed that starts at 1.0, two short frames could never
            // make this service due. The two calls seen below therefore come from the entry
            // running its services each frame without regard to the rate.
            tree.Entry.Services.push_back(Svc("Watch", 5.0f));
            tree.Init();
            tree.Tick();
            tree.Tick();
            EXPECT_THAT(Calls(), ElementsAre("Watch:tick", "Watch:tick"));
            EXPECT_TRUE(tree.ActiveNodes.empty());
        }
    }

    TEST_F(BehaviorTreeTest, ARefusedEntryChildRunsNothingAndIsTriedEveryFrame)
    {
        DefineCondition("No", "false");
        DefineLogic("a", "2");
        BehaviorTree tree;
        // The logic table would record an enter and a tick if the node ran. Only the evaluations
        // appear, one for each frame, so the refusal comes before the node is entered.
        AddLogic(tree, "a").Decorators.push_back(Condition("No"));
        tree.Entry.Entry = 0;
        tree.Init();
        tree.Tick();
        tree.Tick();
        EXPECT_THAT(Calls(), ElementsAre("No:evaluate", "No:evaluate"));
    }

    TEST_F(BehaviorTreeTest, AFinishedNodeIsEndedAfterTheWalkAndTheTreeRestarts)
    {
        DefineLogic("done", "2");
        DefineLogic("forever", "1");
        BehaviorTree tree;
        AddLogic(tree, "done");
        tree.Entry.Entry = 0;
        tree.Init();
        // Each tick is one whole life of the node: it is entered, returns 2, exits, and the next
        // frame starts it again.
        tree.Tick();
        tree.Tick();
        EXPECT_THAT(Calls(), ElementsAre("done:enter", "done:tick", "done:exit", "done:enter", "done:tick", "done:exit"));

        ClearCalls();
        BehaviorTree running;
        AddLogic(running, "forever");
        running.Entry.Entry = 0;
        running.Init();
        for (int frame = 0; frame < 4; ++frame)
            running.Tick();
        EXPECT_THAT(running.ActiveNodes, ElementsAre(0));
        EXPECT_EQ(Calls().size(), 5u); // one enter, four ticks
    }

    TEST_F(BehaviorTreeTest, AFailingAbortDecoratorFailsTheNodeOnFramesItTicks)
    {
        Run("Awake = true");
        DefineCondition("IsAwake", "function() return Awake end");
        DefineLogic("a", "1");
        step = 0.25f;
        BehaviorTree tree;
        // With a rate of 0.5 and a step of 0.25 the node ticks on frame 3, the first on which more
        // than 0.5 is gathered. The abort test goes with that tick, so Awake turning false before
        // frame 1 has no effect until then.
        LogicNode& node = AddLogic(tree, "a", 0.5f);
        node.Decorators.push_back(Condition("IsAwake", false, true));
        std::vector<BehaviorStatus> heard;
        tree.Init();
        // Started by hand, with the entry left at its default of -2. Nothing starts the node again
        // after it fails, so the list of active nodes can be checked as empty.
        tree.StartNode(0, [&heard](BehaviorStatus status) { heard.push_back(status); });
        tree.Tick(); // frame 0: entered, gathering time
        Run("Awake = false");
        tree.Tick(); // frame 1: no tick, so no abort test
        tree.Tick();
        EXPECT_THAT(tree.ActiveNodes, ElementsAre(0));
        EXPECT_TRUE(heard.empty());
        tree.Tick(); // frame 3: ticks Running, the decorator fails it
        EXPECT_TRUE(tree.ActiveNodes.empty());
        EXPECT_THAT(heard, ElementsAre(BehaviorStatus::Failure));
        EXPECT_EQ(node.Status, BehaviorStatus::Failure);
    }

    TEST_F(BehaviorTreeTest, TheCallbackRunsWhileTheNodeIsStillActive)
    {
        DefineLogic("a", "2");
        BehaviorTree tree;
        AddLogic(tree, "a");
        tree.Init();
        std::vector<std::int64_t> seen;
        // Copies the list at the moment of the callback. Node 0 is still in it there and gone once
        // Tick returns.
        tree.StartNode(0, [&](BehaviorStatus) { seen = tree.ActiveNodes; });
        tree.Tick();
        EXPECT_THAT(seen, ElementsAre(0));
        EXPECT_TRUE(tree.ActiveNodes.empty());

        ClearCalls();
        bool called = false;
        // The callback is set anew so that a call would be noticed; the node has already ended,
        // and -1 and -2 name nothing that can be finished.
        tree.Nodes[0]->OnFinished = [&called](BehaviorStatus) { called = true; };
        tree.FinishNode(0); // not active: no exit, no callback
        tree.FinishNode(-1);
        tree.FinishNode(-2);
        EXPECT_FALSE(called);
        EXPECT_TRUE(Calls().empty());
    }

    TEST_F(BehaviorTreeTest, AParentEndingFromItsChildsCallbackExitsTheChildOnce)
    {
        DefineLogic("a", "2");
        BehaviorTree tree;
        auto& selector = AddNode<Selector>(tree);
        selector.TickRate = 0.0f;
        AddLogic(tree, "a");
        // The child's success ends the selector from within the child's own callback, and an
        // ending parent ends its children. The single "a:exit" shows that the two paths do not
        // both exit the child.
        selector.Children = {1};
        tree.Entry.Entry = 0;
        tree.Init();
        tree.Tick();
        tree.Tick();
        EXPECT_THAT(Calls(), ElementsAre("a:enter", "a:tick", "a:exit"));
        EXPECT_EQ(selector.Status, BehaviorStatus::Success);
    }

    TEST_F(BehaviorTreeTest, DecoratorsThatRaiseAreFalseEvenWhenInvertedAndAreLogged)
    {
        DefineCondition("Broken", "function() error('no sight', 0) end");
        DefineCondition("Yes", "true");
        BehaviorTree tree;
        tree.Init();
        TestSupport::LogCapture log;
        LogicNode node;
        node.Name = "Watcher";
        // Set by hand because the node is not in the tree's list and Init has not reached it.
        node.OwnerTree = &tree;
        // A condition that raises counts as false, and the inversion is not applied to it.
        // Otherwise an error would let an inverted decorator pass.
        node.Decorators = {Condition("Broken", true)};
        EXPECT_TRUE(IsRefused(node, &tree));
        node.Decorators = {Condition("Yes", true)};
        EXPECT_TRUE(IsRefused(node, &tree));
        // Every decorator has to hold: the first is true, but the missing table makes the second
        // false.
        node.Decorators = {Condition("Yes"), Condition("Missing")};
        EXPECT_TRUE(IsRefused(node, &tree));
        node.Decorators = {Condition("Yes")};
        EXPECT_FALSE(IsRefused(node, &tree));
        // Only the raising and the missing condition are logged. The inverted "Yes" refuses the
        // node too, but as an ordinary answer that leaves no message.
        EXPECT_THAT(log.Texts(),
                    ElementsAre("[Error]: Behavior Condition Error On Watcher (Broken): no sight",
                                "[Error]: Behavior Condition Error On Watcher (Missing): BehaviorConditions.lua "
                                "defines no table named 'Missing'"));
    }

    TEST_F(BehaviorTreeTest, LogicNodeResultsConvertAsIntegersAndErrorsAreLoggedWithItsName)
    {
        struct Case
        {
            const char* results;
            BehaviorStatus expected;
            const char* logged; // "" when nothing is
        };
        // The results follow Lua's integer conversion: 2.0 has an exact integer and '1' is a
        // string that converts, but 1.5 has no integer form and fails. A 7 names no status used
        // here, yet it is passed on unchanged and unlogged.
        const std::vector<Case> cases = {
            {"2.0", BehaviorStatus::Success, ""},
            {"'1'", BehaviorStatus::Running, ""},
            {"7", static_cast<BehaviorStatus>(7), ""},
            {"nil", BehaviorStatus::Failure, "[Error]: Behavior Logic Node Error On Guard: number expected, got nil"},
            {"1.5", BehaviorStatus::Failure,
             "[Error]: Behavior Logic Node Error On Guard: number has no integer representation"},
            {"true", BehaviorStatus::Failure, "[Error]: Behavior Logic Node Error On Guard: number expected, got boolean"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.results);
            DefineLogicCode("Guard", "Guard = { tick = function() return " + std::string(c.results) + " end }");
            BehaviorTree tree;
            LogicNode& node = AddLogic(tree, "Guard");
            tree.Init();
            TestSupport::LogCapture log;
            // Called on the node directly, so no rate, enter or decorator takes part and the log
            // holds only what the tick itself reports.
            EXPECT_EQ(node.Tick(), c.expected);
            if (*c.logged != '\0')
                EXPECT_THAT(log.Texts(), ElementsAre(c.logged));
            else
                EXPECT_TRUE(log.Texts().empty());
        }
    }

    TEST_F(BehaviorTreeTest, LogicNodeFailuresOnEnteringAndExitingAreLoggedAndTheTreeGoesOn)
    {
        // Has neither enter nor exit, so both calls raise; the tick between them still succeeds.
        DefineLogicCode("Sloppy", "Sloppy = { tick = function() return 2 end }");
        BehaviorTree tree;
        AddLogic(tree, "Sloppy");
        // Node 1 is never reached from the entry. It is ticked directly further down, to get the
        // message for a table that does not exist.
        AddLogic(tree, "Absent");
        tree.Entry.Entry = 0;
        tree.Init();
        TestSupport::LogCapture log;
        tree.Tick();
        EXPECT_TRUE(tree.ActiveNodes.empty()); // ended despite its exit failing
        // Entering and exiting both failed; the log counts the repeat on one entry.
        EXPECT_THAT(log.Texts(), ElementsAre("[Error]: Behavior Logic Node Error On Sloppy: attempt to call a nil value"));

        TestSupport::LogCapture absent;
        EXPECT_EQ(static_cast<LogicNode*>(tree.Nodes[1])->Tick(), BehaviorStatus::Failure);
        EXPECT_THAT(absent.Texts(), ElementsAre("[Error]: Behavior Logic Node Error On Absent: LogicNodes.lua defines "
                                                "no table named 'Absent'"));
    }

    TEST_F(BehaviorTreeTest, AWaitNodeCountsTheStepsOfItsTicks)
    {
        step = 0.5f;
        WaitNode wait;
        wait.WaitTime = 2.0f;
        std::vector<BehaviorStatus> results;
        for (int i = 0; i < 5; ++i)
            results.push_back(wait.Tick());
        using S = BehaviorStatus;
        // The ticks add up to 0.5, 1.0, 1.5 and 2.0, and reaching the wait time is enough, unlike
        // a tick rate, which must be exceeded. Success starts the count again: the fifth tick is
        // back at 0.5 and Running.
        EXPECT_THAT(results, ElementsAre(S::Running, S::Running, S::Running, S::Success, S::Running));
        wait.WaitTime = 0.0f;
        EXPECT_EQ(wait.Tick(), BehaviorStatus::Success);
    }

    TEST_F(BehaviorTreeTest, InitForgetsActiveNodesAndReadsParentsAsSigned32Bit)
    {
        DefineLogic("a", "1");
        BehaviorTree tree;
        LogicNode& node = AddLogic(tree, "a");
        node.Parent = 4294967295;
        // Only the low 32 bits count: 0x100000003 becomes 3, just as 4294967295 becomes -1.
        AddLogic(tree, "a").Parent = 0x100000003;
        tree.Entry.Entry = 0;
        tree.Init();
        // Makes node 0 active, so that the second Init has something to forget.
        tree.Tick();
        ASSERT_THAT(tree.ActiveNodes, ElementsAre(0));
        tree.Init();
        EXPECT_TRUE(tree.ActiveNodes.empty());
        EXPECT_EQ(node.Status, BehaviorStatus::Success);
        EXPECT_EQ(node.Parent, -1);
        EXPECT_EQ(tree.Nodes[1]->Parent, 3);
        EXPECT_EQ(node.OwnerTree, &tree);
        EXPECT_EQ(tree.Entry.OwnerTree, &tree);
        EXPECT_EQ(tree.IndexOf(&tree.Entry), -1);
        LogicNode stranger;
        EXPECT_EQ(tree.IndexOf(&stranger), -2);
    }

    TEST_F(BehaviorTreeTest, RemovingANodeRenumbersEveryIndexBehindIt)
    {
        BehaviorTree tree;
        auto& root = AddNode<Sequencer>(tree);
        // Gives waits at indices 1 to 4. Node 4 is a child of node 2, the one to be removed, and
        // the others belong to the root.
        for (int i = 1; i < 5; ++i)
            AddNode<WaitNode>(tree).Parent = i == 4 ? 2 : 0;
        auto& inner = AddNode<Selector>(tree); // index 5
        root.Children = {1, 2, 3, 5};
        inner.Children = {4, 2};
        inner.Parent = 3;
        tree.Entry.Entry = 5;
        // Node 2 is listed twice on purpose: both entries must go, not just the first.
        tree.ActiveNodes = {2, 3, 2};
        BehaviorNode* removed = tree.Nodes[2];

        // Links to 2 are dropped and indices above it fall by one, so the root's {1, 2, 3, 5}
        // becomes {1, 2, 4} and the inner {4, 2} becomes {3}. A Parent that named the removed node
        // becomes -2, not the index of the node that moved into its place.
        tree.RemoveNode(2);
        EXPECT_EQ(tree.Nodes.size(), 5u);
        EXPECT_EQ(std::find(tree.Nodes.begin(), tree.Nodes.end(), removed), tree.Nodes.end());
        EXPECT_THAT(root.Children, ElementsAre(1, 2, 4));
        EXPECT_THAT(inner.Children, ElementsAre(3));
        EXPECT_THAT(tree.ActiveNodes, ElementsAre(2)); // node 3 moved down
        EXPECT_EQ(tree.Nodes[2]->Parent, 0);  // was node 3
        EXPECT_EQ(tree.Nodes[3]->Parent, -2); // was node 4, child of the removed node
        EXPECT_EQ(inner.Parent, 2);
        EXPECT_EQ(tree.Entry.Entry, 4); // still names the selector

        tree.RemoveNode(7); // names no node
        tree.RemoveNode(-1);
        EXPECT_EQ(tree.Nodes.size(), 5u);
        // Index 4 is now the selector that the entry names, so the entry is left naming no node.
        tree.RemoveNode(4);
        EXPECT_EQ(tree.Entry.Entry, -2);
    }

    TEST_F(BehaviorTreeTest, PrioritiesNumberTheTreeDepthFirstAndLeftToRight)
    {
        BehaviorTree tree;
        auto& root = AddNode<Selector>(tree);
        auto& right = AddNode<Sequencer>(tree);
        auto& left = AddNode<WaitNode>(tree);
        auto& rightChild = AddNode<WaitNode>(tree);
        auto& tie = AddNode<WaitNode>(tree);
        // Child 9 names no node and must be passed over without using up a number.
        root.Children = {1, 2, 4, 9};
        right.Children = {3};
        right.Position = {200.0f, 0.0f};
        left.Position = {-50.0f, 0.0f};
        tie.Position = {200.0f, 0.0f}; // equal x: keeps its place after `right`
        std::uint64_t counter = 0;
        tree.AssignPriorities(&root, counter);
        // Siblings are taken by their x position, so `left` at -50 comes before `right` at 200
        // although it is listed later. `right` is finished with its own child, number 3, before
        // `tie` gets 4.
        EXPECT_EQ(root.Priority, 0u);
        EXPECT_EQ(left.Priority, 1u);
        EXPECT_EQ(right.Priority, 2u);
        EXPECT_EQ(rightChild.Priority, 3u);
        EXPECT_EQ(tie.Priority, 4u);
        EXPECT_EQ(counter, 5u);
        // A null start numbers nothing and leaves the counter alone.
        tree.AssignPriorities(nullptr, counter);
        EXPECT_EQ(counter, 5u);
    }
}

namespace BehaviorTests
{
    TEST_F(BehaviorTreeTest, PrioritiesNumberEachNodeOnceHoweverTheChildrenAreLinked)
    {
        struct Case
        {
            const char* name;
            std::vector<std::vector<std::int64_t>> children; // of each composite node
            std::vector<std::uint64_t> priorities;
        };
        // All nodes keep the default position, so siblings are taken in list order. Each case
        // expects as many numbers as it has nodes: a link back to a numbered node neither
        // renumbers it nor advances the counter.
        const std::vector<Case> cases = {
            {"a node listing itself", {{0, 1}, {}}, {0, 1}},
            {"a child listing its parent", {{1}, {0, 2}, {}}, {0, 1, 2}},
            // Node 2 is reached first through node 1: it keeps that number.
            {"a node with two parents", {{1, 2}, {2}, {}}, {0, 1, 2}},
        };
        for (const Case& c : cases)
        {
            BehaviorTree tree;
            for (const auto& children : c.children)
                AddNode<Sequencer>(tree).Children = children;
            std::uint64_t counter = 0;
            tree.AssignPriorities(tree.Nodes[0], counter);
            std::vector<std::uint64_t> priorities;
            for (const BehaviorNode* node : tree.Nodes)
                priorities.push_back(node->Priority);
            EXPECT_EQ(priorities, c.priorities) << c.name;
            EXPECT_EQ(counter, c.priorities.size()) << c.name;
        }

        // A chain far deeper than a thread's stack would hold as recursion.
        constexpr std::int64_t depth = 200000;
        BehaviorTree chain;
        // Node i lists i + 1, and node 199999 lists node 0.
        for (std::int64_t i = 0; i < depth; ++i)
            AddNode<Sequencer>(chain).Children = {i + 1 < depth ? i + 1 : 0}; // the last closes a cycle
        std::uint64_t counter = 0;
        chain.AssignPriorities(chain.Nodes[0], counter);
        EXPECT_EQ(counter, static_cast<std::uint64_t>(depth));
        EXPECT_EQ(chain.Nodes.back()->Priority, static_cast<std::uint64_t>(depth - 1));
        // These nodes have no names, so the fault gives bare indices without the quoted name that
        // named nodes get.
        EXPECT_EQ(chain.ShapeFault(), "node 199999 lists node 0, one of its own ancestors");
    }
}
