/*
 * Drives a node graph with simulated mouse and keyboard input and checks what the edits do to the
 * behavior tree behind it. GraphTest builds a small tree, wraps its nodes in a NodeGraph and draws
 * frames through the headless ImGui host; gestures such as Drag and Press change ImGui's input
 * state between those frames. The tests then compare the two records of a link, the indexes in the
 * tree and the pointers in the pins, and count the callbacks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <imgui.h>

#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "editor/BTNode.h"
#include "editor/NodeGraph.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

using EDITOR::BTNode;
using EDITOR::EditorNode;
using EDITOR::NodeGraph;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace NodeGraphTestsLocal
{
    constexpr int KeyDelete = 261, KeyRight = 262, KeyLeft = 263; // GLFW's numbers

    // A tree in memory shown as a graph, drawn as the tree editor draws it, in a window that fills
    // the display. Boxes (screen = position, no pan):
    //   entry (40, 20)   output bar y 158..201
    //   Root  (40, 300)  Selector, children {Walk}; input bar y 300..343, output bar y 491..533
    //   Other (500, 300) Sequencer without children; same bars at x 500..756
    //   Walk  (40, 700)  LogicNode with two decorators and a service; input bar y 700..743
    //   Rest  (500, 700) WaitNode, unlinked; input bar y 700..743
    class GraphTest : public ::testing::Test
    {
    protected:
        GraphTest()
        {
            ImGuiIO& io = ImGui::GetIO();
            // ImGui looks these named keys up through KeyMap, which holds their index into
            // KeysDown; without the entries the presses would go unseen. Letters need none here,
            // as the tests press them by their raw number.
            io.KeyMap[ImGuiKey_Delete] = KeyDelete;
            io.KeyMap[ImGuiKey_LeftArrow] = KeyLeft;
            io.KeyMap[ImGuiKey_RightArrow] = KeyRight;

            tree.Entry.Position = {40.0f, 20.0f};
            tree.Entry.Entry = 0;
            root.Name = "Root";
            root.Position = {40.0f, 300.0f};
            // Children are indexes into tree.Nodes as filled below: 2 is Walk, after Root at 0 and
            // Other at 1. The entry's 0 above names Root in the same way.
            root.Children = {2};
            other.Name = "Other";
            other.Position = {500.0f, 300.0f};
            walk.Name = "Walk";
            walk.Position = {40.0f, 700.0f};
            walk.Decorators = {Decorator{"IsOnDuty", "On duty"}, Decorator{"SeesPlayer", "Sees"}};
            walk.Services = {Service{"Watch", "Watch"}};
            rest.Name = "Rest";
            rest.Position = {500.0f, 700.0f};
            tree.Nodes = {&root, &other, &walk, &rest};
            tree.Init();

            // The entry goes in first, so tree node i is shown by graph.nodes[i + 1]: Root is 0 in
            // the tree and 1 in the graph. Shown and the checks of graph.selected count the
            // graph's way.
            graph.AddNode(&tree.Entry);
            for (BehaviorNode* node : tree.Nodes)
                graph.AddNode(node);
            // A pass of its own, because a link joins the pins of two boxes and Root is added
            // before its child Walk.
            for (const auto& node : graph.nodes)
                node->RebuildLinks();
            // Set once the graph is built, so the counter holds only what happens afterwards.
            graph.onChange = [this] { ++changes; };
            graph.onDelete = [this](std::shared_ptr<EditorNode> node) { deleted.push_back(node); };
            // One frame lays the boxes out, so the tests can read pin anchors straight away.
            Frame();
        }
        void Draw()
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(1920.0f, 1080.0f));
            // NoMove matters for the drags: without it, pulling on empty space could move the
            // window instead of reaching the graph alone.
            ImGui::Begin("Tree", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
            graph.Draw();
            ImGui::End();
        }
        void Frame()
        {
            imgui.Frame([this] { Draw(); });
        }
        void Frames(int count)
        {
            for (int i = 0; i < count; ++i)
                Frame();
        }
        void MoveTo(glm::vec2 at)
        {
            // ImGui works out the mouse movement when a frame starts, so a new position has no
            // effect until one has run.
            ImGui::GetIO().MousePos = ImVec2(at.x, at.y);
            Frame();
        }
        void Click(glm::vec2 at)
        {
            imgui.Click(at.x, at.y, [this] { Draw(); });
        }
        void Press(int key)
        {
            imgui.Press(key, [this] { Draw(); });
        }
        // Press at `from`, move to `to` in steps with the button held, release there.
        void Drag(glm::vec2 from, glm::vec2 to, int button = 0)
        {
            ImGuiIO& io = ImGui::GetIO();
            MoveTo(from);
            // The button goes down in a later frame than the move, so the press lands on what lies
            // under the starting point.
            io.MouseDown[button] = true;
            Frame();
            // Halfway, then three frames at the target: from (600, 800) to (650, 780) the pointer
            // visits (625, 790) and then rests at (650, 780). The button is still down while it
            // rests, so the target is under the pointer before the release.
            for (float t : {0.5f, 1.0f, 1.0f, 1.0f})
                MoveTo(from + (to - from) * t);
            io.MouseDown[button] = false;
            Frames(2);
        }

        // The index counts boxes, not tree nodes: 1 is Root, 2 Other, 3 Walk, 4 Rest. The cast is
        // unchecked and holds only while the graph contains nothing but BTNodes.
        BTNode& Shown(int index) { return static_cast<BTNode&>(*graph.nodes[static_cast<std::size_t>(index)]); }
        // Half of the 256 pixel width and 20 below the top, which is inside the input bar: Rest at
        // (500, 700) gives (628, 720). It ignores the pan, so it fits only an unpanned graph.
        static glm::vec2 InputBar(glm::vec2 position) { return position + glm::vec2(128.0f, 20.0f); }
        // Finds the box by the tree node it shows. The anchor is the one from the last layout, so
        // run a frame after moving things and before asking. Use it only for nodes with an output
        // pin, since the pin is dereferenced unchecked; a node that has no box gives a default
        // position.
        glm::vec2 OutputBar(const BehaviorNode& node)
        {
            for (const auto& shown : graph.nodes)
                if (static_cast<BTNode&>(*shown).node == &node)
                    return static_cast<BTNode&>(*shown).output->anchor;
            return {};
        }

        TestSupport::HeadlessImGui imgui;
        BehaviorTree tree;
        Selector root;
        Sequencer other;
        LogicNode walk;
        WaitNode rest;
        // Declared after the nodes, so it is destroyed before them and its boxes never point to a
        // node that is gone.
        NodeGraph graph;
        int changes = 0;
        std::vector<std::shared_ptr<EditorNode>> deleted;
    };
} // namespace
using namespace NodeGraphTestsLocal;

TEST_F(GraphTest, TheGraphShowsTheTreesLinks)
{
    ASSERT_EQ(graph.nodes.size(), 5u);
    EXPECT_THAT(Shown(0).output->links, ElementsAre(Shown(1).input));
    // The link from Root to Walk is recorded in both pins, so it is checked from either end here
    // and in the next line.
    EXPECT_THAT(Shown(1).output->links, ElementsAre(Shown(3).input));
    EXPECT_THAT(Shown(3).input->links, ElementsAre(Shown(1).output));
    EXPECT_THAT(Shown(4).input->links, IsEmpty());
    // Pins: the entry has only its output, a composite both, a leaf its input.
    EXPECT_THAT(Shown(0).GetPins(), ElementsAre(Shown(0).output));
    EXPECT_THAT(Shown(1).GetPins(), ElementsAre(Shown(1).input, Shown(1).output));
    EXPECT_THAT(Shown(4).GetPins(), ElementsAre(Shown(4).input));
}

TEST_F(GraphTest, ALinkDraggedFromEitherEndMakesTheOutputsNodeTheParentOnce)
{
    const glm::vec2 rootOutput = OutputBar(root);
    const glm::vec2 restInput = InputBar(rest.Position);
    struct Case
    {
        const char* name;
        glm::vec2 from, to;
    };
    for (const Case& c :
         {Case{"from the parent", rootOutput, restInput}, Case{"from the child", restInput, rootOutput}})
    {
        SCOPED_TRACE(c.name);
        // Both records go back to the starting state: the tree's list, and the pins' pointers at
        // each end. If only one were reset, the second case would start with a link that half
        // exists.
        root.Children = {2};
        for (EditorNode::Pin* pin : {Shown(1).output, Shown(4).input})
            std::erase(pin->links, pin == Shown(1).output ? Shown(4).input : Shown(1).output);
        changes = 0;

        Drag(c.from, c.to);
        // Tree indexes again: Walk is 2 and Rest is 3. The result is the same for both directions,
        // since the side with the output becomes the parent wherever the drag began.
        EXPECT_THAT(root.Children, ElementsAre(2, 3));
        EXPECT_THAT(Shown(4).input->links, ElementsAre(Shown(1).output));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(graph.draggedPin, nullptr);
        // The pointer still rests where the button was released, so the pin at that end is hovered
        // and the one at the other end has gone back to idle.
        EXPECT_EQ(Shown(1).output->state, c.from == rootOutput ? EditorNode::Pin::Idle : EditorNode::Pin::Hovered);
        EXPECT_EQ(Shown(4).input->state, c.from == rootOutput ? EditorNode::Pin::Hovered : EditorNode::Pin::Idle);

        // The same link again (the source pin can start another drag) adds nothing.
        Drag(c.from, c.to);
        // A second entry for Rest would read 2, 3, 3 here, and the output pin would hold the same
        // input twice.
        EXPECT_THAT(root.Children, ElementsAre(2, 3));
        EXPECT_THAT(Shown(1).output->links, ElementsAre(Shown(3).input, Shown(4).input));
    }
    EXPECT_EQ(rest.Parent, 0) << "linking makes the child's Parent its new parent, node 0";
}

TEST_F(GraphTest, DropsThatCannotMakeALinkChangeNothing)
{
    const glm::vec2 otherInput = InputBar(other.Position);
    const glm::vec2 otherOutput = OutputBar(other);
    struct Case
    {
        const char* name;
        glm::vec2 from, to;
    };
    // The cases share one graph without a reset between them. That works because none of them may
    // change it; a case that did make a link would also fail those after it.
    const Case cases[] = {
        {"an output onto its own input", otherOutput, otherInput},
        {"an input onto its own output", otherInput, otherOutput},
        {"an output onto another output", otherOutput, OutputBar(root)},
        {"an input onto another input", InputBar(rest.Position), otherInput},
        {"an output onto empty space", otherOutput, {1500.0f, 1000.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Drag(c.from, c.to);
        EXPECT_THAT(other.Children, IsEmpty());
        EXPECT_THAT(root.Children, ElementsAre(2));
        EXPECT_THAT(Shown(2).output->links, IsEmpty());
        EXPECT_THAT(Shown(2).input->links, IsEmpty());
        EXPECT_EQ(graph.draggedPin, nullptr);
    }
}

// The game runs a tree: a drop that would make a loop or give a node a second parent is refused,
// says why (a warning, which the status line shows), and leaves the tree, the lines and the saved
// mark as they were. A node without a parent is still linked.
TEST_F(GraphTest, ALinkThatWouldMakeALoopOrASecondParentIsRefusedWithAWarning)
{
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> rootChildren; // Root's children before the drop (Walk's always among them)
        const BehaviorNode* from;               // the output dragged
        glm::vec2 to;                           // onto this input
        const char* refusal;                    // nullptr: the link is made
    };
    const Case cases[] = {
        {"a composite onto the node above it",
         {2, 1},
         &other,
         InputBar(root.Position),
         "[Warning]: Link refused: node 0 (\"Root\") is above node 1 (\"Other\") in the tree, so the link would "
         "make a loop (a node has one parent; Ctrl+click a link to cut it)"},
        {"a composite onto another's child",
         {2},
         &other,
         InputBar(walk.Position),
         "[Warning]: Link refused: node 2 (\"Walk\") has a parent already, node 0 (\"Root\") (a node has one "
         "parent; Ctrl+click a link to cut it)"},
        {"a composite onto the root",
         {2},
         &other,
         InputBar(root.Position),
         "[Warning]: Link refused: node 0 (\"Root\") has a parent already: it is the root, the entry's child (a node "
         "has one parent; Ctrl+click a link to cut it)"},
        {"the entry onto a node with a parent",
         {2},
         &tree.Entry,
         InputBar(walk.Position),
         "[Warning]: Link refused: node 2 (\"Walk\") has a parent already, node 0 (\"Root\") (a node has one "
         "parent; Ctrl+click a link to cut it)"},
        {"a composite onto a node without a parent", {2}, &other, InputBar(rest.Position), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The graph drawn from the tree as the case starts.
        root.Children = c.rootChildren;
        other.Children.clear();
        // -2 stands for no parent. Only Root has children in these cases, so its children alone
        // get parent 0. Root itself stays at -2 although the entry names it, so the refusal for
        // the root cannot come from this field.
        for (BehaviorNode* node : tree.Nodes)
            node->Parent = -2;
        for (std::int64_t child : root.Children)
            tree.Nodes[static_cast<std::size_t>(child)]->Parent = 0;
        // All pins are emptied before any box rebuilds its links. In a single loop, clearing a
        // later box could wipe the end of a link that an earlier box had just recorded there.
        for (const auto& node : graph.nodes)
            for (EditorNode::Pin* pin : node->GetPins())
                pin->links.clear();
        for (const auto& node : graph.nodes)
            node->RebuildLinks();
        Frame();
        // One list per pin, in graph order, so the comparison after the drop notices a line lost
        // or added at either end of any link.
        std::vector<std::vector<EditorNode::Pin*>> lines;
        for (const auto& node : graph.nodes)
            for (EditorNode::Pin* pin : node->GetPins())
                lines.push_back(pin->links);
        std::vector<std::int64_t> parents;
        for (BehaviorNode* node : tree.Nodes)
            parents.push_back(node->Parent);
        changes = 0;

        // Created after the setup and anew for each case, so it holds only what the drag logged;
        // the case that makes a link expects it to be empty.
        TestSupport::LogCapture log;
        Drag(OutputBar(*c.from), c.to);
        if (c.refusal != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.refusal)) << ::testing::PrintToString(log.Texts());
            EXPECT_EQ(root.Children, c.rootChildren);
            EXPECT_THAT(other.Children, IsEmpty());
            EXPECT_EQ(tree.Entry.Entry, 0);
            std::vector<std::int64_t> parentsAfter;
            for (BehaviorNode* node : tree.Nodes)
                parentsAfter.push_back(node->Parent);
            EXPECT_EQ(parentsAfter, parents);
            std::vector<std::vector<EditorNode::Pin*>> linesAfter;
            for (const auto& node : graph.nodes)
                for (EditorNode::Pin* pin : node->GetPins())
                    linesAfter.push_back(pin->links);
            EXPECT_EQ(linesAfter, lines);
            EXPECT_EQ(changes, 0) << "a refused link leaves the tree saved";
        }
        else
        {
            EXPECT_THAT(log.Texts(), IsEmpty());
            // Other, with tree index 1, takes Rest, which is 3.
            EXPECT_THAT(other.Children, ElementsAre(3));
            EXPECT_EQ(changes, 1);
        }
        // Checked for both outcomes: refused or made, the drop must leave a tree whose shape has
        // no fault.
        EXPECT_EQ(tree.ShapeFault(), "");
        EXPECT_EQ(graph.draggedPin, nullptr);
    }
}

TEST_F(GraphTest, CtrlClickNearALinkCutsIt)
{
    // The line from Root's output down to Walk's input runs at x 168 from y 512 to y 721.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    Click({190.0f, 616.0f}); // 22 pixels off: too far
    EXPECT_THAT(root.Children, ElementsAre(2));
    // Only 7 pixels from the line, and at y 616 well clear of Root's output bar, which ends at
    // 533, and of Walk's input bar, which starts at 700. The click can therefore mean only the
    // link.
    Click({175.0f, 616.0f});
    io.KeyCtrl = false;
    Frame();

    // Exactly one also shows that the first click, which was too far off, reported nothing.
    EXPECT_EQ(changes, 1) << "a cut link is an edit of the tree";
    EXPECT_THAT(root.Children, IsEmpty());
    EXPECT_EQ(walk.Parent, -2);
    EXPECT_THAT(Shown(1).output->links, IsEmpty());
    EXPECT_THAT(Shown(3).input->links, IsEmpty());
}

TEST_F(GraphTest, TheEntryNamesOneNodeAndCuttingItsLinkNamesNone)
{
    // Other has no parent, so the entry may take it. Entry holds a single index, so 1 (Other)
    // replaces 0 (Root) where a composite would have gained another child.
    Drag(OutputBar(tree.Entry), InputBar(other.Position));
    EXPECT_EQ(tree.Entry.Entry, 1);
    // The line to the node it named before goes: a cut there must not clear the new entry.
    EXPECT_THAT(Shown(0).output->links, ElementsAre(Shown(2).input));
    EXPECT_THAT(Shown(1).input->links, IsEmpty());

    // The line runs from (168, 179) to (628, 321).
    ImGui::GetIO().KeyCtrl = true;
    // The midpoint of that line: (168 + 628) / 2 is 398 and (179 + 321) / 2 is 250.
    Click({398.0f, 250.0f});
    ImGui::GetIO().KeyCtrl = false;
    EXPECT_EQ(tree.Entry.Entry, -2);
    EXPECT_THAT(Shown(0).output->links, IsEmpty());
}

TEST_F(GraphTest, TheWheelZoomsTheGridBetweenOneAndTwoButNotTheBoxes)
{
    ImGuiIO& io = ImGui::GetIO();
    // Empty space inside the window, so the wheel reaches the graph without a box under the
    // pointer.
    MoveTo({1500.0f, 1000.0f});
    const glm::vec2 box = Shown(1).BoxSize();
    const auto wheel = [&](float amount, int times)
    {
        for (int i = 0; i < times; ++i)
        {
            // Set again for each frame, because ImGui clears the wheel amount when a frame ends.
            io.MouseWheel = amount;
            Frame();
        }
    };
    // Zoom starts at its lower limit, so turning down must leave it at 1 and the grid at 128.
    wheel(-1.0f, 3);
    EXPECT_FLOAT_EQ(graph.zoom, 1.0f);
    EXPECT_FLOAT_EQ(graph.GridStep(), 128.0f);
    wheel(1.0f, 4);
    // One notch is 0.1, so four lead from 1 to 1.4. The 20 notches that follow would reach 3.4 and
    // are held at 2, which doubles the grid step to 256.
    EXPECT_NEAR(graph.zoom, 1.4f, 1e-5f);
    wheel(1.0f, 20);
    EXPECT_FLOAT_EQ(graph.zoom, 2.0f);
    EXPECT_FLOAT_EQ(graph.GridStep(), 256.0f);
    EXPECT_EQ(Shown(1).BoxSize(), box);
    EXPECT_EQ(Shown(1).input->anchor, root.Position + glm::vec2(BTNode::Width, BTNode::BarHeight) / 2.0f);
}

TEST(NodeGraphGrid, LinesStartAtThePanModuloTheStep)
{
    struct Case
    {
        float pan, step, low, high;
        std::vector<float> first; // the first lines
        std::size_t count;
    };
    // The first line is the smallest pan plus a multiple of the step that is not below low: 300 -
    // 2 * 128 is 44, and -50 + 256 is 206. The upper end is left out: with pan 0 the lines run
    // from 0 to 14 * 128 = 1792, and 1920 itself is not drawn, which makes 15.
    const Case cases[] = {
        {0.0f, 128.0f, 0.0f, 1920.0f, {0.0f, 128.0f}, 15},
        {300.0f, 128.0f, 0.0f, 1920.0f, {44.0f, 172.0f}, 15},
        {-50.0f, 256.0f, 0.0f, 1920.0f, {206.0f, 462.0f}, 7},
        {0.0f, 128.0f, 200.0f, 500.0f, {256.0f, 384.0f}, 2}, // a window away from the origin
        {0.0f, 0.5f, 0.0f, 1920.0f, {0.0f, 0.5f}, 1000},     // never more than 1000
    };
    for (const Case& c : cases)
    {
        const std::vector<float> lines = NodeGraph::GridLines(c.pan, c.step, c.low, c.high);
        // An assertion that ends the test, since the loop below indexes the lines and must not run
        // past a short result.
        ASSERT_EQ(lines.size(), c.count) << c.pan << " " << c.step;
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_FLOAT_EQ(lines[i], c.first[i]);
    }
}

TEST_F(GraphTest, PanningMovesEveryBoxOnScreen)
{
    const glm::vec2 before = Shown(1).input->anchor;
    Drag({1500.0f, 900.0f}, {1600.0f, 950.0f}, 2); // a middle drag
    EXPECT_EQ(graph.pan, glm::vec2(100.0f, 50.0f));

    // The click gives the window the keyboard focus and leaves the pointer at the point from which
    // the next move is measured.
    Click({1500.0f, 1000.0f}); // focus
    ImGuiIO& io = ImGui::GetIO();
    const int keyG = 'G'; // GLFW's number for the key: its upper-case ASCII code
    io.KeysDown[keyG] = true;
    // The move happens while G is down, with no mouse button: 20 to the left takes the pan from
    // 100 to 80.
    MoveTo({1480.0f, 1000.0f});
    io.KeysDown[keyG] = false;
    Frame();
    EXPECT_EQ(graph.pan, glm::vec2(80.0f, 50.0f));
    EXPECT_FLOAT_EQ(Shown(1).input->anchor.x, before.x + graph.pan.x);
    EXPECT_FLOAT_EQ(Shown(1).input->anchor.y, before.y + graph.pan.y);
    EXPECT_EQ(root.Position, glm::vec2(40.0f, 300.0f)) << "panning moves no node";
}

TEST_F(GraphTest, DraggingABoxMovesItsNodeByTheMouseTimesZoom)
{
    // Rest covers x 500 to 756 and its input bar ends at y 743, so this point is on the body and
    // moves the box instead of starting a link.
    Drag({600.0f, 800.0f}, {650.0f, 780.0f});
    EXPECT_EQ(rest.Position, glm::vec2(550.0f, 680.0f));
    // The pointer moved in two frames of this drag, yet the whole drag counts as one edit.
    EXPECT_EQ(changes, 1) << "the moved node may have reordered its siblings";
    EXPECT_EQ(graph.selected, 4);

    graph.zoom = 2.0f;
    Drag({650.0f, 800.0f}, {690.0f, 800.0f});
    // The box now starts at x 550, so the grab at 650 is still on it. The mouse travels 40, which
    // zoom 2 turns into 80: 550 + 80 = 630.
    EXPECT_EQ(rest.Position, glm::vec2(630.0f, 680.0f));
}

TEST_F(GraphTest, KeysNudgeTheSelectedNodeOnlyWhileTheGraphHasFocus)
{
    Click({600.0f, 800.0f});
    ASSERT_EQ(graph.selected, 4);
    EXPECT_TRUE(Shown(4).selected);

    Press('W');
    // A press moves the node 10 units, and W is up, towards smaller y. The click that selected the
    // node must not have counted as an edit, or changes would be 2.
    EXPECT_EQ(rest.Position, glm::vec2(500.0f, 690.0f));
    EXPECT_EQ(changes, 1);
    Press(KeyRight);
    Press('S');
    EXPECT_EQ(rest.Position, glm::vec2(510.0f, 700.0f));

    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    Press('A');
    io.KeyCtrl = false;
    EXPECT_EQ(rest.Position, glm::vec2(510.0f, 700.0f)) << "Ctrl held";

    // Another window has focus.
    const auto withOther = [this](bool focus)
    {
        Draw();
        ImGui::Begin("Elsewhere");
        if (focus)
            ImGui::SetWindowFocus();
        ImGui::End();
    };
    imgui.Frame([&] { withOther(true); });
    imgui.Press(KeyLeft, [&] { withOther(false); });
    EXPECT_EQ(rest.Position, glm::vec2(510.0f, 700.0f)) << "unfocused";

    Click({1500.0f, 1000.0f}); // empty space: nothing selected
    EXPECT_EQ(graph.selected, -1);
    EXPECT_FALSE(Shown(4).selected);
    // Earlier nudges have raised the counter, so it starts over to show that W alone reports
    // nothing.
    changes = 0;
    Press('W');
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rest.Position, glm::vec2(510.0f, 700.0f));
}

TEST_F(GraphTest, DeleteRemovesTheSelectedNodeAndItsLinksButNeverTheEntry)
{
    Press(KeyDelete); // nothing selected
    EXPECT_EQ(graph.nodes.size(), 5u);

    Click({100.0f, 40.0f}); // the entry's box
    ASSERT_EQ(graph.selected, 0);
    Press(KeyDelete);
    EXPECT_EQ(graph.nodes.size(), 5u);
    EXPECT_THAT(deleted, IsEmpty());

    Click({100.0f, 850.0f}); // Walk's box
    ASSERT_EQ(graph.selected, 3);
    // Kept because index 3 shows another node after the deletion, while the deleted box's own pins
    // are still to be checked.
    const std::shared_ptr<EditorNode> walkShown = graph.nodes[3];
    Press(KeyDelete);
    ASSERT_EQ(graph.nodes.size(), 4u);
    EXPECT_THAT(deleted, ElementsAre(walkShown));
    EXPECT_EQ(graph.selected, -1);
    EXPECT_THAT(Shown(1).output->links, IsEmpty()) << "no line leads to the deleted node";
    EXPECT_THAT(static_cast<BTNode&>(*walkShown).input->links, IsEmpty());
    // The later boxes move down by one: Rest was at 4 and is now at 3, so indexes taken before a
    // deletion no longer fit.
    EXPECT_EQ(Shown(3).node, &rest);
}

TEST_F(GraphTest, RowsShowDecoratorsThenServicesThenTheNodeAndFollowTheirLists)
{
    BTNode& shown = Shown(3);
    const auto rows = shown.Sections();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->decorator, &walk.Decorators[0]);
    EXPECT_EQ(rows[1]->decorator, &walk.Decorators[1]);
    EXPECT_EQ(rows[2]->service, &walk.Services[0]);
    EXPECT_EQ(rows[3]->node, &walk);
    EXPECT_EQ(rows[1]->Label(), "Sees");

    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "word ";
    // Appended to the decorators, so its row must come third, ahead of the service: three
    // decorators, one service and the node make the 5 rows expected below. The name is 200
    // characters long.
    walk.Decorators.push_back(Decorator{"Far", longName});
    Frame();
    ASSERT_EQ(shown.Sections().size(), 5u);
    // Asked for again, since the rows fetched above describe the lists as they were before the
    // push.
    EXPECT_EQ(shown.Sections()[2]->decorator, &walk.Decorators[2]);
    // A long name wraps at half the width and makes the box taller.
    EXPECT_GT(shown.BoxSize().y, BTNode::Height + BTNode::BarHeight + 10.0f);
    EXPECT_EQ(shown.BoxSize().x, BTNode::Width);
}
