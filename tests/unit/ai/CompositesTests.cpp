/*
 * Runs small behavior trees to check how selectors, sequencers and parallels derive their status
 * from their children's. The children are logic nodes with preset results, and their enter, tick
 * and exit calls are logged for the tests to compare. Trees are built by hand: nodes refer to each
 * other by index in tree.Nodes, the entry index is set, and Init comes before the first Tick. That
 * first tick only enters the root composite; its children enter and tick from the second one on.
 */
#include <gmock/gmock.h>

#include "BehaviorFixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace BehaviorTests
{
    namespace
    {
        enum class Kind
        {
            Selector,
            Sequencer,
            Parallel
        };

        // A child: what its ticks return ("2" Success, "0" Failure, "1" Running, "1,2" Running
        // then Success...), or "refused" for a child whose decorator does not hold; and its
        // priority. Children are listed in the composite's "Children" order.
        struct Child
        {
            std::string results;
            std::uint64_t priority;
        };

        struct Case
        {
            const char* name;
            Kind kind;
            std::vector<Child> children;
            // An int, so that a row can expect the out-of-range result 7.
            int expectedStatus;                 // the composite's status once it has ended
            std::vector<std::string> expectedTicks; // children that ticked, in order ("c0", "c1", ...)
        };

        using CompositesTest = BehaviorFixture;
    }

    TEST_F(CompositesTest, ChildResultsDecideTheCompositesResult)
    {
        // Lower priority numbers go first: priorities 3, 1, 2 run as c1, c2, c0. A selector
        // commits to the first child that is not refused, so that child's failure is final. A
        // sequencer goes on only after a success. In a parallel the first child is the main one
        // and decides the end, while the second ticks after it in the same frame, even in the
        // frame where main finishes: "1,1,2" beside "1" gives c0, c1 three times. A script's last
        // result repeats once the list is used up.
        const std::vector<Case> cases = {
            {"selector runs its first child", Kind::Selector, {{"2", 0}, {"2", 1}}, 2, {"c0"}},
            {"selector reports a failing child without trying the next", Kind::Selector, {{"0", 0}, {"2", 1}}, 0, {"c0"}},
            {"selector skips a refused child", Kind::Selector, {{"refused", 0}, {"2", 1}}, 2, {"c1"}},
            {"selector with every child refused fails", Kind::Selector, {{"refused", 0}, {"refused", 1}}, 0, {}},
            {"selector without children succeeds", Kind::Selector, {}, 2, {}},
            {"selector follows priorities", Kind::Selector, {{"0", 5}, {"2", 1}}, 2, {"c1"}},
            {"sequencer runs every succeeding child", Kind::Sequencer, {{"2", 0}, {"1,2", 1}, {"2", 2}}, 2, {"c0", "c1", "c1", "c2"}},
            {"sequencer stops at a failing child", Kind::Sequencer, {{"2", 0}, {"0", 1}, {"2", 2}}, 0, {"c0", "c1"}},
            {"sequencer ends with the last status before a refused child", Kind::Sequencer, {{"2", 0}, {"refused", 1}}, 2, {"c0"}},
            {"sequencer whose first child is refused fails", Kind::Sequencer, {{"refused", 0}, {"2", 1}}, 0, {}},
            {"sequencer without children succeeds", Kind::Sequencer, {}, 2, {}},
            {"sequencer runs children by priority", Kind::Sequencer, {{"2", 3}, {"2", 1}, {"2", 2}}, 2, {"c1", "c2", "c0"}},
            {"sequencer passes an out-of-range result on", Kind::Sequencer, {{"2", 0}, {"7", 1}}, 7, {"c0", "c1"}},
            {"parallel ends with its main child", Kind::Parallel, {{"1,1,2", 0}, {"1", 1}}, 2, {"c0", "c1", "c0", "c1", "c0", "c1"}},
            {"parallel ignores its background child's end", Kind::Parallel, {{"1,1,0", 0}, {"2", 1}}, 0, {"c0", "c1", "c0", "c0"}},
            {"parallel with one child runs it alone", Kind::Parallel, {{"1,2", 0}}, 2, {"c0", "c0"}},
            {"parallel whose main child is refused ends as it was", Kind::Parallel, {{"refused", 0}, {"2", 1}}, 1, {}},
            {"parallel whose background child is refused ends at once", Kind::Parallel, {{"2", 0}, {"refused", 1}}, 1, {}},
            {"parallel never starts a third child", Kind::Parallel, {{"2", 0}, {"1", 1}, {"2", 2}}, 2, {"c0", "c1"}},
        };
        DefineCondition("No", "false");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The call log is shared by the rows, so leftovers would count as this row's ticks.
            ClearCalls();
            BehaviorTree tree;
            // The casts give the three branches one common type. The composite is added before its
            // children, which makes it node 0, the entry set below.
            CompositeNode& composite = c.kind == Kind::Selector    ? static_cast<CompositeNode&>(AddNode<Selector>(tree))
                                       : c.kind == Kind::Sequencer ? static_cast<CompositeNode&>(AddNode<Sequencer>(tree))
                                                                   : static_cast<CompositeNode&>(AddNode<Parallel>(tree));
            composite.TickRate = 0.0f;
            for (std::size_t i = 0; i < c.children.size(); ++i)
            {
                const std::string name = "c" + std::to_string(i);
                const Child& child = c.children[i];
                // A refused child is scripted to succeed, so running it by mistake would show up
                // both in the ticks and in the status.
                DefineLogic(name, child.results == "refused" ? "2" : child.results);
                LogicNode& node = AddLogic(tree, name);
                node.Priority = child.priority;
                if (child.results == "refused")
                    node.Decorators.push_back(Condition("No"));
                // The logic node was just appended, so the last index is its own: child 0 is node
                // 1, child 1 is node 2.
                composite.Children.push_back(static_cast<std::int64_t>(tree.Nodes.size() - 1));
            }
            tree.Entry.Entry = 0;
            tree.Init();

            tree.Tick(); // enters the composite, which starts its children
            // The cap turns a tree that never ends into a failed check below instead of a hang.
            for (int frame = 0; frame < 10 && !tree.ActiveNodes.empty(); ++frame)
                tree.Tick();

            EXPECT_TRUE(tree.ActiveNodes.empty());
            EXPECT_EQ(static_cast<int>(composite.Status), c.expectedStatus);
            std::vector<std::string> ticks;
            for (const std::string& call : Calls())
                if (call.size() > 5 && call.substr(call.size() - 5) == ":tick")
                    ticks.push_back(call.substr(0, call.size() - 5));
            EXPECT_THAT(ticks, ElementsAreArray(c.expectedTicks));
        }
    }

    TEST_F(CompositesTest, AParallelWithoutChildrenRunsUntilAnAncestorEndsIt)
    {
        BehaviorTree tree;
        auto& parallel = AddNode<Parallel>(tree);
        parallel.TickRate = 0.0f;
        tree.Entry.Entry = 0;
        tree.Init();
        for (int frame = 0; frame < 5; ++frame)
            tree.Tick();
        // Only node 0 is active: with no child to finish, nothing inside the tree ends the
        // parallel.
        EXPECT_THAT(tree.ActiveNodes, ElementsAre(0));
        EXPECT_EQ(parallel.Status, BehaviorStatus::Running);
    }

    TEST_F(CompositesTest, EndingACompositeEndsItsRunningChildrenWithoutCallingBack)
    {
        DefineLogic("main", "1,2");
        DefineLogic("background", "1");
        BehaviorTree tree;
        auto& parallel = AddNode<Parallel>(tree);
        AddLogic(tree, "main");
        AddLogic(tree, "background");
        parallel.Children = {1, 2};
        parallel.TickRate = 0.0f;
        tree.Entry.Entry = 0;
        tree.Init();
        // The first tick enters the parallel, the second enters and ticks both children, and in
        // the third main returns Success, which ends the parallel.
        tree.Tick();
        tree.Tick();
        tree.Tick();
        // Ending happens after the walk: background ticks once more before main's end ends it.
        EXPECT_THAT(Calls(), ElementsAre("main:enter", "main:tick", "background:enter", "background:tick",
                                         "main:tick", "background:tick", "main:exit", "background:exit"));
        EXPECT_TRUE(tree.ActiveNodes.empty());
        // The callback is cleared when the parent ends the child, so background's exit does not
        // report back to a parallel that is already ending.
        EXPECT_FALSE(static_cast<bool>(tree.Nodes[2]->OnFinished));
        EXPECT_EQ(tree.Nodes[2]->Status, BehaviorStatus::Running); // ended by its parent, it keeps its status
    }

    TEST_F(CompositesTest, ARefusingSelectorFailsItsParentSequencerInTheSameCall)
    {
        DefineCondition("No", "false");
        DefineLogic("a", "2");
        BehaviorTree tree;
        auto& sequencer = AddNode<Sequencer>(tree);
        auto& selector = AddNode<Selector>(tree);
        AddLogic(tree, "a").Decorators.push_back(Condition("No"));
        // A chain: sequencer 0 holds selector 1, which holds the refused logic node 2.
        sequencer.Children = {1};
        selector.Children = {2};
        sequencer.TickRate = selector.TickRate = 0.0f;
        tree.Entry.Entry = 0;
        tree.Init();
        tree.Tick(); // enters the sequencer, which starts the selector
        tree.Tick(); // enters the selector: it refuses, fails, and the sequencer fails with it
        // Both statuses are settled after two ticks; a failure passed up one frame later would
        // leave the sequencer Running here.
        EXPECT_EQ(selector.Status, BehaviorStatus::Failure);
        EXPECT_EQ(sequencer.Status, BehaviorStatus::Failure);
        EXPECT_TRUE(tree.ActiveNodes.empty());
    }
}
