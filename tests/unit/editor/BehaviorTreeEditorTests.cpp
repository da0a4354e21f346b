/*
 * Drives the behaviour tree editor through simulated ImGui frames and checks what that does to the
 * graph, the tree behind it, the saved JSON and the log. Fixture tests work on one small tree of a
 * root with two children, Walk and Rest; they change it by mouse input, by direct calls or by
 * writing fields, and then often draw a frame so that the editor reacts before the checks. The
 * graph and the tree are two views of the same nodes, and the graph holds the entry node in front,
 * so graph indices run one ahead of tree indices. The remaining tests open the shipped trees,
 * comparing a text description before and after a save, and checking the layout of the boxes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "ai/BehaviorTree.h"
#include "ai/BlackBoard.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "ai/MoveToNode.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/BTEditorProperties.h"
#include "editor/BTNode.h"
#include "engine/platform/ContentPath.h"
#include "support/ShippedContentSession.h"
#include "support/TestSupport.h"
#include "unit/editor/TreeEditorFixture.h"

using EDITOR::BTNode;
using EditorTests::TreeEditorFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using json = nlohmann::json;

namespace BehaviorTreeEditorTestsLocal
{
    class TreeEditor : public TreeEditorFixture
    {
    protected:
        // Needs a loaded tree: the pointer is dereferenced unchecked, so a window whose load
        // failed must be tested through its own tree pointer instead.
        BehaviorTree& Tree() { return *treeEditor->tree; }
        // Takes a graph index, not a tree index: 0 is the entry and i + 1 shows Tree().Nodes[i],
        // so Shown(2) is Walk, Nodes[1]. Neither the range nor the cast is checked, hence the size
        // assertions that come before many uses.
        BTNode& Shown(int index)
        {
            return static_cast<BTNode&>(*treeEditor->graph.nodes[static_cast<std::size_t>(index)]);
        }
        // Reads the file anew at each call, so it shows what is on disk and not what the editor
        // holds in memory. Text that is not valid JSON makes parse throw, which fails the test.
        json Saved() const { return json::parse(TestSupport::ReadFile(TreeFile())); }
        // Moving, pressing and releasing each get a frame of their own. ImGui finds a click by
        // comparing the button with the frame before, so a press and release set between two
        // frames would go unseen, and the first frame lets it find the window under the mouse.
        void RightClick(float x, float y)
        {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = ImVec2(x, y);
            Frame();
            io.MouseDown[1] = true;
            Frame();
            io.MouseDown[1] = false;
            Frame();
        }
    };
} // namespace
using namespace BehaviorTreeEditorTestsLocal;

TEST_F(TreeEditor, OpensTheTreeAsAGraphAndListsItsPathWhileOpen)
{
    ASSERT_NE(treeEditor->tree, nullptr);
    EXPECT_EQ(treeEditor->name, TreePath);
    ASSERT_EQ(treeEditor->graph.nodes.size(), 4u);
    EXPECT_EQ(Shown(0).node, &Tree().Entry);
    // The offset of one between the two lists: graph node 2 is tree node 1.
    EXPECT_EQ(Shown(2).node, Tree().Nodes[1]);
    EXPECT_THAT(Shown(0).output->links, ElementsAre(Shown(1).input));
    // ElementsAre also fixes the order of the links, Walk before Rest.
    EXPECT_THAT(Shown(1).output->links, ElementsAre(Shown(2).input, Shown(3).input));
    EXPECT_EQ(Tree().Nodes[0]->OwnerTree, &Tree()) << "the tree is prepared";

    EXPECT_THAT(editor.preferences.OpenAssets, ElementsAre(TreePath));
    const auto preferencesFile = Root() / "EditorAssets" / "Preferences.json";
    // The preferences are looked up on disk as well as in memory, because opening and closing a
    // tree must both reach the file at once, with no separate save by the user.
    EXPECT_NE(TestSupport::ReadFile(preferencesFile).find("guard.json"), std::string::npos);
    treeEditor->OnClose();
    EXPECT_THAT(editor.preferences.OpenAssets, IsEmpty());
    EXPECT_EQ(TestSupport::ReadFile(preferencesFile).find("guard.json"), std::string::npos);
}

// Siblings are numbered from left to right after their parent. Root has 0, Walk 1 and Rest 2; once
// Rest stands at x = -200 the next frame gives Rest 1 and Walk 2. Writing the position alone
// changes no number, the frame does.
TEST_F(TreeEditor, PrioritiesFollowThePositionsOnTheNextFrame)
{
    auto& root = *Tree().Nodes[0];
    auto& walk = *Tree().Nodes[1];
    auto& rest = *Tree().Nodes[2];
    EXPECT_EQ(root.Priority, 0u);
    EXPECT_EQ(walk.Priority, 1u);
    EXPECT_EQ(rest.Priority, 2u);

    rest.Position.x = -200.0f; // now left of Walk
    Frame();
    EXPECT_EQ(rest.Priority, 1u);
    EXPECT_EQ(walk.Priority, 2u);

    // The tree has three nodes, so index 7 is out of range and there is no root to number from.
    // Rest is moved back to the right as well, so that its kept priority of 1 tells a skipped
    // renumbering from one that merely gave the same result.
    Tree().Entry.Entry = 7; // names no node: the numbers stay
    rest.Position.x = 400.0f;
    Frame();
    EXPECT_EQ(rest.Priority, 1u);
}

TEST_F(TreeEditor, TheOptionsMenuAddsANodeUnderTheMouse)
{
    // A right click in another window (the properties) is that window's own.
    RightClick(1500.0f, 500.0f);
    EXPECT_FALSE(treeEditor->graph.optionsOpen);
    // ImGui's public interface does not list its open popups, so the test reads the internal
    // stack: its size is the depth of nested menus.
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    RightClick(900.0f, 900.0f);
    EXPECT_TRUE(treeEditor->graph.optionsOpen);
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    // ImGui stamps a popup with the frame in which it was opened. A menu that is reopened on every
    // frame would look open all the same, but its stamp would move on, which the comparison after
    // three more frames would catch.
    const int openedAt = GImGui->OpenPopupStack[0].OpenFrameCount;
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(treeEditor->graph.optionsOpen) << "it stays open";
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    EXPECT_EQ(GImGui->OpenPopupStack[0].OpenFrameCount, openedAt) << "opened once";

    // The first item opens a submenu, which is a popup of its own, so the stack grows from one to
    // two before a kind can be chosen.
    ClickPopupItem(0); // "Add Node"
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 2);
    ClickPopupItem(3); // "WaitNode"
    ASSERT_EQ(Tree().Nodes.size(), 4u);
    // The three nodes of the fixture's tree hold indices 0 to 2, so the new one is appended at 3
    // and shown at graph index 4.
    auto* added = dynamic_cast<WaitNode*>(Tree().Nodes[3]);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name, "NewNode");
    EXPECT_EQ(added->OwnerTree, &Tree());
    EXPECT_FALSE(treeEditor->saved);
    ASSERT_EQ(treeEditor->graph.nodes.size(), 5u);
    EXPECT_EQ(Shown(4).node, added);
    // Where the right click opened the menu, less the pan.
    EXPECT_EQ(added->Position + treeEditor->graph.pan, glm::vec2(900.0f, 900.0f));
    // The flag is checked only after another frame, in which the editor can notice that its menu
    // has closed.
    Frame();
    EXPECT_FALSE(treeEditor->graph.optionsOpen);

    // Near the graph's right edge (the properties pane lies beyond it): the whole box stays in the
    // graph, whichever edge the menu opened at.
    for (const ImVec2 at : {ImVec2(1180.0f, 300.0f), ImVec2(1180.0f, 880.0f), ImVec2(40.0f, 60.0f)})
    {
        // The three points try the right edge, the lower right corner and the upper left corner.
        // Each round adds one WaitNode, which brings the tree from four nodes to seven.
        RightClick(at.x, at.y);
        ClickPopupItem(0);
        ClickPopupItem(3);
        const BehaviorNode* node = Tree().Nodes.back();
        // Positions are stored in graph space; adding the pan gives the place on screen, which is
        // what the graph's bounds are measured in.
        const glm::vec2 box = node->Position + treeEditor->graph.pan;
        EXPECT_GE(box.x, treeEditor->graphMin.x) << at.x << "," << at.y;
        EXPECT_GE(box.y, treeEditor->graphMin.y) << at.x << "," << at.y;
        EXPECT_LE(box.x + EDITOR::BTNode::Width, treeEditor->graphMax.x) << at.x << "," << at.y;
        EXPECT_LE(box.y + EDITOR::BTNode::Height, treeEditor->graphMax.y) << at.x << "," << at.y;
        Frame();
    }
    EXPECT_EQ(Tree().Nodes.size(), 7u);
    EXPECT_LE(treeEditor->graphMax.x, 1200.0f);
}

TEST_F(TreeEditor, EveryOfferedKindIsBuiltAndAnUnknownKindIsRefused)
{
    ImGui::GetIO().MousePos = ImVec2(300.0f, 200.0f);
    // A pan other than zero makes the conversion visible: a new node lands at the mouse less the
    // pan, (300 - 50, 200 - 25) = (250, 175).
    treeEditor->graph.pan = {50.0f, 25.0f};
    const char* kinds[] = {"Selector", "Sequencer", "LogicNode", "WaitNode", "MoveToNode", "Parallel"};
    for (const char* kind : kinds)
        EXPECT_TRUE(treeEditor->CreateNode(kind)) << kind;
    // Three nodes were there and six are added in the order of the array, so kinds[i] is found at
    // Nodes[3 + i].
    ASSERT_EQ(Tree().Nodes.size(), 9u);
    EXPECT_NE(dynamic_cast<Selector*>(Tree().Nodes[3]), nullptr);
    EXPECT_NE(dynamic_cast<Sequencer*>(Tree().Nodes[4]), nullptr);
    EXPECT_NE(dynamic_cast<LogicNode*>(Tree().Nodes[5]), nullptr);
    EXPECT_EQ(BTNode::KindOf(Tree().Nodes[7]).title, std::string("MoveTo"));
    EXPECT_NE(dynamic_cast<Parallel*>(Tree().Nodes[8]), nullptr);
    EXPECT_EQ(Tree().Nodes[8]->Position, glm::vec2(250.0f, 175.0f));

    // Both refusals must leave the count at nine. Decorator names something that nodes carry in a
    // list, not a node, while Bogus names no type at all and must be logged as such.
    TestSupport::LogCapture log;
    EXPECT_FALSE(treeEditor->CreateNode("Decorator"));
    EXPECT_FALSE(treeEditor->CreateNode("Bogus"));
    EXPECT_TRUE(log.Contains("[Error]: Reflected Type (\"Bogus\") Not Found"));
    EXPECT_EQ(Tree().Nodes.size(), 9u);
}

TEST_F(TreeEditor, DeletingANodeTakesItOutOfTheTree)
{
    auto& graph = treeEditor->graph;
    // The result is a tree index, the graph index less one. It is -1 when there is nothing to
    // name: no selection, the entry node or an index beyond the graph. A graph node whose
    // behaviour node is no longer in the tree gives -2 instead.
    EXPECT_EQ(treeEditor->GetSelectedNodeIndex(), -1);
    graph.selected = 0;
    EXPECT_EQ(treeEditor->GetSelectedNodeIndex(), -1) << "the entry node";
    graph.selected = 2;
    EXPECT_EQ(treeEditor->GetSelectedNodeIndex(), 1);
    graph.selected = 40;
    EXPECT_EQ(treeEditor->GetSelectedNodeIndex(), -1) << "out of range";

    BehaviorNode* rest = Tree().Nodes[2];
    // Takes a graph index, so 2 is Walk, Nodes[1]. Removing it moves Rest from index 2 to 1, and
    // the indices in Root's Children have to follow: [1, 2] loses the 1, and the 2 becomes 1.
    graph.DeleteNode(2); // Walk
    ASSERT_EQ(Tree().Nodes.size(), 2u);
    EXPECT_EQ(Tree().Nodes[1], rest);
    EXPECT_THAT(static_cast<CompositeNode*>(Tree().Nodes[0])->Children, ElementsAre(1));
    EXPECT_THAT(Shown(1).output->links, ElementsAre(Shown(2).input));

    // A graph node whose behaviour node already left the tree.
    graph.AddNode(rest);
    // Rest now has two graph nodes, 2 and 3, and the tree drops it behind the graph's back.
    // Deleting graph node 3 must then remove nothing more from the tree, so Root remains.
    Tree().RemoveNode(1);
    graph.selected = 3;
    EXPECT_EQ(treeEditor->GetSelectedNodeIndex(), -2);
    graph.DeleteNode(3);
    EXPECT_EQ(Tree().Nodes.size(), 1u);
}

// The root deleted and the entry linked to another node: the new root is saved with the entry as
// its parent (-1, as the shipped trees have it), never as its own parent; linking a child to a
// composite makes that composite its parent; the deleted root's children have none (-2) until then.
TEST_F(TreeEditor, ParentsFollowTheLinksAndTheRootIsTheEntrys)
{
    EDITOR::NodeGraph& graph = treeEditor->graph;
    graph.DeleteNode(1); // Root, node 0: Walk and Rest become nodes 0 and 1
    ASSERT_EQ(Tree().Nodes.size(), 2u);
    EXPECT_EQ(Tree().Nodes[0]->Parent, -2);
    EXPECT_EQ(Tree().Nodes[1]->Parent, -2);

    // The entry keeps its link as an index in Entry.Entry and not in a list of children; Walk is 0
    // since the old root went.
    EDITOR::BTNode::LinkChild(Shown(0), Shown(1).input); // the entry names Walk
    EXPECT_EQ(Tree().Entry.Entry, 0);
    EXPECT_EQ(Tree().Nodes[0]->Parent, -1);

    ImGui::GetIO().MousePos = ImVec2(700.0f, 800.0f);
    ASSERT_TRUE(treeEditor->CreateNode("Selector"));
    // The selector was appended as Nodes[2] and is shown at 3, while Rest is Nodes[1] and is shown
    // at 2. Rest's parent thus becomes 2, a tree index and not a graph one.
    EDITOR::BTNode::LinkChild(Shown(3), Shown(2).input); // the new selector holds Rest
    EXPECT_EQ(Tree().Nodes[1]->Parent, 2);

    treeEditor->Save();
    ASSERT_TRUE(treeEditor->saved);
    // Copied on purpose: Saved() returns a temporary, and a reference into it would dangle after
    // this statement. Every value in the file sits under a "Data" key beside its type, which is
    // why the key recurs at each level.
    const json nodes = Saved()["Data"]["Nodes"]["Data"];
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]["Data"]["Parent"]["Data"], -1);
    EXPECT_EQ(nodes[1]["Data"]["Parent"]["Data"], 2);
}

TEST_F(TreeEditor, SavingWritesTheTreeAndAFailedSaveLeavesTheWindowsUnsaved)
{
    ImGui::GetIO().MousePos = ImVec2(700.0f, 800.0f);
    ASSERT_TRUE(treeEditor->CreateNode("WaitNode"));
    EXPECT_FALSE(treeEditor->saved);
    treeEditor->Save();
    EXPECT_TRUE(treeEditor->saved);
    const json saved = Saved();
    EXPECT_EQ(saved["Type"], "BehaviorTree");
    // A reference is fine here because the document it points into is a local that outlives it.
    const json& nodes = saved["Data"]["Nodes"]["Data"];
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[3]["Type"], "WaitNode");
    EXPECT_EQ(nodes[3]["Data"]["Name"]["Data"], "NewNode");

    // A folder where the file was: nothing can be written.
    std::filesystem::remove(TreeFile());
    // Makes the file's own path a directory, and one with something in it, so it can be neither
    // opened as a file nor replaced by renaming another file over it.
    std::filesystem::create_directories(TreeFile() / "blocked");
    // The properties window has its own saved flag, which is checked after a frame has passed the
    // change on from the tree editor.
    treeEditor->MarkDirty();
    Frame();
    EXPECT_FALSE(properties->saved) << "it shows the tree editor's document";
    TestSupport::LogCapture log;
    treeEditor->Save();
    EXPECT_FALSE(treeEditor->saved);
    // Saving through the properties window meets the same obstacle as the tree editor, and must
    // not report success either.
    properties->Save();
    EXPECT_FALSE(properties->saved);
    // The words in brackets are the system's own text for reading a directory; the rest is the
    // editor's message, joined from adjacent string literals.
    EXPECT_TRUE(log.Contains("[Warning]: Guard.json was not saved: its file does not read (Is a directory), and saving "
                             "would write over what it holds. Mend the file, then save to write this "
                             "window's changes (Reload drops them)"));
}

TEST_F(TreeEditor, ATreeThatCannotBeLoadedLeavesAnEmptyWindow)
{
    // A failed load throws nothing: the window exists with a null tree, and creating, drawing,
    // marking and saving must all cope with that.
    auto missing = std::make_shared<EDITOR::BehaviorTreeEditor>(".\\content\\behaviortrees\\missing.json");
    EXPECT_EQ(missing->tree, nullptr);
    EXPECT_FALSE(missing->CreateNode("WaitNode"));
    EDITOR::BTEditorProperties missingProperties(missing);
    imgui.Frame(
        [&]
        {
            DrawWindow(*missing, 0.0f, 600.0f);
            DrawWindow(missingProperties, 600.0f, 600.0f);
        });
    EXPECT_TRUE(missing->graph.nodes.empty());
    missing->MarkDirty();
    missing->Save();
    // With no tree there is nothing to write, so the save must not clear the unsaved mark.
    EXPECT_FALSE(missing->saved);
}

TEST_F(TreeEditor, WindowNamesAreThePathAndAnUntitledPropertiesNamePerTree)
{
    // The file is written under its real, mixed-case name but registered and opened by the
    // lower-case path with backslashes, the form in which assets are named here.
    Write("Content/BehaviorTrees/Other.json", TreeJson());
    AssetDatabase::Get().AddFile(".\\content\\behaviortrees\\other.json", "BehaviorTree");
    auto other = std::make_shared<EDITOR::BehaviorTreeEditor>(".\\content\\behaviortrees\\other.json");
    EDITOR::BTEditorProperties otherProperties(other);
    // ImGui identifies a window by its whole name but shows only the part before "##". The tree's
    // path after it keeps the properties windows of two trees apart; with a shared name they would
    // be one window.
    EXPECT_EQ(properties->name, std::string("##EditorProperties") + TreePath);
    EXPECT_EQ(otherProperties.name, "##EditorProperties.\\content\\behaviortrees\\other.json");
    EXPECT_TRUE(properties->hostFlag && treeEditor->hostFlag);

    // ImGui knows a window only once it has been drawn, so the lookups by name below need this
    // frame first.
    imgui.Frame(
        [&]
        {
            DrawBoth();
            DrawWindow(*other, 0.0f, 600.0f);
            DrawWindow(otherProperties, 600.0f, 600.0f);
        });
    const ImGuiWindow* first = ImGui::FindWindowByName(properties->name.c_str());
    const ImGuiWindow* second = ImGui::FindWindowByName(otherProperties.name.c_str());
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_NE(first, second);
    // The end of the visible text is the start of the name, so nothing of it is shown.
    EXPECT_EQ(ImGui::FindRenderedTextEnd(properties->name.c_str()), properties->name.c_str()) << "no visible title";
    // Only the trees are listed, in the order they were opened; their properties windows add no
    // entries.
    EXPECT_THAT(editor.preferences.OpenAssets, ElementsAre(TreePath, ".\\content\\behaviortrees\\other.json"));
}

namespace BehaviorTreeEditorTestsLocal
{
    // What a tree means to the game: every node's kind, fields and links, the entry and the
    // blackboard's entries.
    std::string Describe(const BehaviorTree& tree)
    {
        // Numbers go out with the stream's default six significant digits, so smaller differences
        // do not show in a comparison. Flags are printed side by side: inverted without abort on
        // change reads "10".
        std::ostringstream out;
        const auto node = [&](const BehaviorNode& n)
        {
            out << BTNode::KindOf(&n).title << " '" << n.Name << "' parent " << n.Parent << " priority " << n.Priority
                << " at " << n.Position.x << "," << n.Position.y << " rate " << n.TickRate;
            for (const Decorator& d : n.Decorators)
                out << " [if " << d.FunctionName << " '" << d.Name << "' " << d.bIsInverted << d.bAbortOnChange << "]";
            for (const Service& s : n.Services)
                out << " [run " << s.FunctionName << " '" << s.Name << "' " << s.TickRate << "]";
            // The casts are tried one after another, so a node gains the fields of each type it
            // matches and a plain node prints only the common part.
            if (const auto* composite = dynamic_cast<const CompositeNode*>(&n))
                for (std::int64_t child : composite->Children)
                    out << " ->" << child;
            if (const auto* logic = dynamic_cast<const LogicNode*>(&n))
                out << " logic " << logic->LogicName;
            if (const auto* wait = dynamic_cast<const WaitNode*>(&n))
                out << " wait " << wait->WaitTime;
            if (const auto* move = dynamic_cast<const MoveToNode*>(&n))
                out << " to " << move->TargetName << " " << move->Speed << " " << move->AcceptableDistance << " "
                    << move->UsePathfinding << move->UseAir;
            out << "\n";
        };
        node(tree.Entry);
        out << "entry " << tree.Entry.Entry << "\n";
        // Kept in stored order, because children and the entry refer to nodes by index; the same
        // nodes in another order are a different text.
        for (const BehaviorNode* n : tree.Nodes)
            node(*n);
        out << "assumptions " << tree.Assumtions.size() << "\n";
        // A tree may have no blackboard, in which case no "bb" lines are written.
        if (tree.BB != nullptr)
            for (const auto& entry : tree.BB->Entries)
                out << "bb " << entry.Name << " " << static_cast<int>(entry.Type) << "\n";
        return out.str();
    }

    // A fresh copy of the tree as its file holds it now.
    std::string DescribeFile(const std::string& path)
    {
        auto* tree = static_cast<BehaviorTree*>(AssetManager::Get().LoadInstance(path));
        if (tree == nullptr)
            return "not loaded";
        // Init runs before the description, so both texts of a comparison are taken from a tree in
        // the same prepared state.
        tree->Init();
        return Describe(*tree);
    }
} // namespace
using namespace BehaviorTreeEditorTestsLocal;

// The shipped trees opened in the editor, drawn and saved again mean what they meant. GuardPatrol
// is stored as the asset manager writes it, so it comes back byte for byte; WalkerRoute is written
// in the short hand-made form, so its meaning is compared.
TEST(ShippedTreesInTheEditor, OpeningDrawingAndSavingKeepsWhatTheFileMeans)
{
    TestSupport::ShippedContentSession session({"BehaviorTrees"});
    TestSupport::HeadlessImGui imgui;
    for (const char* file : {"GuardPatrol.json", "WalkerRoute.json"})
    {
        SCOPED_TRACE(file);
        // The asset path is all lower case, so GuardPatrol.json becomes
        // .\content\behaviortrees\guardpatrol.json, while the path on disk below keeps the file's
        // own spelling.
        const std::string path = ".\\content\\behaviortrees\\" + Platform::ToLowerAscii(file);
        const std::filesystem::path stored = session.Path() / "Content" / "BehaviorTrees" / file;
        const std::string original = TestSupport::ReadFile(stored);
        ASSERT_NE(AssetManager::Get().GetAsset(path), nullptr);
        // The text and the bytes must both be taken before the editor opens the tree, since the
        // save further down overwrites the file.
        const std::string meaning = DescribeFile(path);

        auto editor = std::make_shared<EDITOR::BehaviorTreeEditor>(path);
        ASSERT_NE(editor->tree, nullptr);
        // One more than the tree has, for the entry node.
        EXPECT_EQ(editor->graph.nodes.size(), editor->tree->Nodes.size() + 1);
        for (int i = 0; i < 3; ++i)
            imgui.Frame([&] { TreeEditorFixture::DrawWindow(*editor, 0.0f, 1920.0f); });
        // Nothing was edited, so the document is marked as changed by hand; otherwise the saved
        // flag could be true without a write having happened.
        editor->MarkDirty();
        editor->Save();
        ASSERT_TRUE(editor->saved);

        EXPECT_EQ(DescribeFile(path), meaning);
        // The name is wrapped in a string because comparing two char pointers would compare
        // addresses, not letters.
        if (std::string(file) == "GuardPatrol.json")
        {
            EXPECT_EQ(TestSupport::ReadFile(stored), original);
        }
    }
}

TEST_F(TreeEditor, AnErrorWhileDrawingIsLoggedAndTheFrameStaysBalanced)
{
    // Thrown while a node's id is pushed inside the graph's child region.
    treeEditor->graph.onChange = [] { throw std::runtime_error("boom"); };
    // Gathered with "and" over all frames, so one unbalanced frame is remembered even if later
    // ones are in order.
    bool balanced = true;
    const auto body = [&]
    {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1200.0f, 1080.0f));
        ImGui::Begin(treeEditor->name.c_str());
        const ImGuiWindow* window = GImGui->CurrentWindow;
        // The current window and the depth of its id stack are noted before drawing. If the
        // exception skipped an EndChild or a PopID, one of them would differ afterwards, and ImGui
        // would go on in the wrong window or under the wrong ids.
        const int ids = window->IDStack.Size;
        treeEditor->DoDraw();
        balanced = balanced && GImGui->CurrentWindow == window && window->IDStack.Size == ids;
        // The graph's child region is left with no id of a node still pushed.
        for (const ImGuiWindow* child : window->DC.ChildWindows)
            balanced = balanced && child->IDStack.Size == 1;
        ImGui::End();
    };
    TestSupport::LogCapture log;
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 from(528.0f, 621.0f), to(228.0f, 512.0f); // Rest's input onto Root's output
    // A drag in steps: hover, press, hold over the target for three frames, release. Making the
    // link calls onChange, which throws. The coordinates hold only for the window position and
    // size set in the body.
    io.MousePos = from;
    imgui.Frame(body);
    io.MouseDown[0] = true;
    imgui.Frame(body);
    for (int i = 0; i < 3; ++i)
    {
        io.MousePos = to;
        imgui.Frame(body);
    }
    io.MouseDown[0] = false;
    imgui.Frame(body);
    // One more frame after the release, to see that drawing goes on normally once the error has
    // been caught and logged.
    imgui.Frame(body);

    EXPECT_TRUE(log.Contains(std::string("[Error]: ") + TreePath + ": boom"));
    EXPECT_TRUE(balanced);
    // Every Begin has met its End, so no window is left open after the frame.
    EXPECT_EQ(GImGui->CurrentWindowStack.Size, 0);
}

// The shipped trees open readable: at the shipped positions no two node boxes overlap, and the
// first frame pans the graph so that every box lies inside the graph's view. Beside the graph, the
// tree's properties (its blackboard included) draw without an error.
TEST(ShippedTreesInTheEditor, OpenFittedToTheViewWithoutOverlappingBoxes)
{
    TestSupport::ShippedContentSession session({"BehaviorTrees", "Scripts"});
    TestSupport::HeadlessImGui imgui;
    for (const char* file : {"GuardPatrol.json", "WalkerRoute.json"})
    {
        SCOPED_TRACE(file);
        auto editor =
            std::make_shared<EDITOR::BehaviorTreeEditor>(".\\content\\behaviortrees\\" + Platform::ToLowerAscii(file));
        ASSERT_NE(editor->tree, nullptr);
        auto properties = std::make_shared<EDITOR::BTEditorProperties>(editor);
        // About the rooms of a tree's panes in a 1920 x 1080 editor.
        const auto draw = [&]
        {
            // The graph takes x from 0 to 1450 and the properties 1456 to 1920, so the panes do
            // not overlap.
            ImGui::SetNextWindowPos(ImVec2(0.0f, 50.0f));
            ImGui::SetNextWindowSize(ImVec2(1450.0f, 990.0f));
            ImGui::Begin(editor->name.c_str(), nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
            editor->DoDraw();
            ImGui::End();
            TreeEditorFixture::DrawWindow(*properties, 1456.0f, 464.0f);
        };
        TestSupport::LogCapture log;
        for (int i = 0; i < 2; ++i)
            imgui.Frame(draw);
        EXPECT_TRUE(editor->fitted);
        // With a start position of 0, rfind matches only at the beginning of the line. It returns
        // 0 for a line that starts with "[Error]" and npos for others, even if they hold the word
        // further on.
        for (const std::string& line : log.Texts())
            EXPECT_NE(line.rfind("[Error]", 0), 0u) << line;

        struct Box
        {
            ImVec2 min, max;
        };
        std::vector<Box> boxes;
        // This frame draws no editor window; it only reads the positions and the pan that the two
        // frames before have settled.
        imgui.Frame(
            [&]
            {
                for (const auto& node : editor->graph.nodes)
                {
                    auto& shown = static_cast<BTNode&>(*node);
                    const glm::vec2 at = shown.GetPosition() + editor->graph.pan;
                    const glm::vec2 size = shown.BoxSize();
                    // The margin widens the box on the left and right only. With x = 100, a width
                    // of 180 and a margin of 8, it spans 92 to 288, and its height is unchanged.
                    boxes.push_back({ImVec2(at.x - shown.margin, at.y),
                                     ImVec2(at.x + size.x + shown.margin, at.y + size.y)});
                }
            });
        // ImGui keeps a window's record after a frame that did not draw it, so its last position
        // and size can still be read.
        const ImGuiWindow* window = ImGui::FindWindowByName(editor->name.c_str());
        ASSERT_NE(window, nullptr);
        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            EXPECT_GE(boxes[i].min.x, window->Pos.x) << "node " << i;
            EXPECT_GE(boxes[i].min.y, window->Pos.y) << "node " << i;
            EXPECT_LE(boxes[i].max.x, window->Pos.x + window->Size.x) << "node " << i;
            EXPECT_LE(boxes[i].max.y, window->Pos.y + window->Size.y) << "node " << i;
            // Starting at i + 1 checks each pair once and never a box against itself.
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
            {
                // Two boxes are apart if a vertical or a horizontal line separates them. Touching
                // edges count as apart: boxes spanning 0 to 100 and 100 to 200 in x pass.
                const bool apart = boxes[i].max.x <= boxes[j].min.x || boxes[j].max.x <= boxes[i].min.x ||
                                   boxes[i].max.y <= boxes[j].min.y || boxes[j].max.y <= boxes[i].min.y;
                EXPECT_TRUE(apart) << "nodes " << i << " and " << j;
            }
        }
    }
}
