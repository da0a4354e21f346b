/*
 * Writes behaviour trees as JSON into a content fixture, loads them through the asset manager and
 * checks the nodes, fields, blackboard and saved text that result. The json helpers build the
 * record shapes, GuardTree combines them into one full tree, and BehaviorTreeFileTest turns
 * documents into files and files into trees. The order matters: scripting starts in SetUp, files
 * are written before StartAssets, trees are fetched after it, and the content goes before Lua
 * closes. The tests cover loading, saving, defaults, per-tree instances and node links that do not
 * form a tree.
 */
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "ai/BehaviorTree.h"
#include "ai/BlackBoard.h"
#include "ai/Composites.h"
#include "assets/AssetManager.h"
#include "engine/LogSystem.h"
#include "engine/reflection/Database.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using json = nlohmann::json;
using ::testing::ElementsAre;

namespace BehaviorRegistrationTestsLocal
{
    // The doubled braces make an object, because the json library reads a list of pairs that each
    // begin with a string as key and value. Value(1.5) is therefore {"Data": 1.5}, the shape each
    // plain field takes in these documents.
    json Value(const json& data) { return json{{"Data", data}}; }
    // An array of records (a braced list of one json would be a copy of it, not an array).
    template <class... J> json List(const J&... items) { return json::array({json(items)...}); }
    // The record shape without the Embedded and Instance flags. It serves for whole documents, for
    // list items such as services and decorators, and for single typed values such as the 2.5 in
    // the blackboard table.
    json Typed(const std::string& type, const json& data) { return json{{"Type", type}, {"Data", data}}; }
    // A node or blackboard written out in place: with Embedded true, Data holds the object's own
    // fields. Named is the counterpart, whose Data is only an asset name.
    json Embedded(const std::string& type, const json& data)
    {
        return json{{"Type", type}, {"Embedded", true}, {"Instance", false}, {"Data", data}};
    }
    // Refers to an object stored in a file of its own. Data is the file's short name,
    // "LongWait.json" for example, and the loader fills the object from there.
    json Named(const std::string& type, const std::string& asset)
    {
        return json{{"Type", type}, {"Embedded", false}, {"Instance", false}, {"Data", asset}};
    }

    // A tree with every node type, decorators, services and a blackboard, written by hand (the
    // loader's short form: no "Name" keys, defaults left out).
    json GuardTree()
    {
        // A node's index is its place in this array, so the order of the pushes fixes what the
        // numbers in Children mean: 0 Selector, 1 LogicNode, 2 WaitNode, 3 Sequencer, 4 Parallel.
        // Inserting a node in between shifts the later ones and breaks both the links and the
        // test's expectations.
        json nodes = json::array();
        nodes.push_back(Embedded("Selector", {{"Children", Value(List(Value(1), Value(2), Value(3)))},
                                              {"Name", Value("Root")},
                                              {"Services", Value(List(Typed("Service", {{"FunctionName", Value("Watch")},
                                                                                   {"TickRate", Value(0.5)}})))}}));
        // The Parent here is 2^32 - 1, which is -1 read as a signed 32-bit number. Loading keeps
        // the large value; only Init turns it into -1, and the load test checks both. TickRate is
        // left out on purpose, so that the test can see the default of 0.1.
        nodes.push_back(Embedded(
            "LogicNode", {{"LogicName", Value("Walk")},
                          {"Parent", Value(4294967295ull)},
                          {"Priority", Value(2)},
                          {"Decorators", Value(List(Typed("Decorator", {{"FunctionName", Value("IsOnDuty")},
                                                                    {"Name", Value("On duty")},
                                                                    {"bIsInverted", Value(true)},
                                                                    {"bAbortOnChange", Value(true)}})))}}));
        nodes.push_back(Embedded("WaitNode", {{"WaitTime", Value(1.5)},
                                              {"TickRate", Value(0.25)},
                                              {"Position", Value({{"x", Value(-40.0)}, {"y", Value(8.0)}})}}));
        nodes.push_back(Embedded("Sequencer", {{"Children", Value(List(Value(4)))}}));
        nodes.push_back(Embedded("Parallel", {{"Name", Value("Both")}}));
        // Entries declares the names and types, and EntryTable holds the values under the same
        // names. The two are in different orders here, so a value has to be matched by name and
        // not by position.
        json bb = Embedded("BlackBoard",
                           {{"Entries", Value(List(Typed("BlackBoardEntry", {{"Name", Value("Post")}, {"Type", Value("Vector")}}),
                                               Typed("BlackBoardEntry", {{"Name", Value("Speed")}, {"Type", Value("Float")}})))},
                            {"EntryTable", Typed("ScriptData", {{"Speed", Typed("double", 2.5)},
                                                                {"Post", json{{"Type", "vec2"},
                                                                              {"LuaType", "vec2"},
                                                                              {"Data", {{"x", Typed("float", 3.0)},
                                                                                        {"y", Typed("float", -1.0)}}}}}})}});
        // The key "Assumtions" must keep this spelling: the save test expects the same key back.
        // Entry carries no Type, unlike the blackboard and the nodes, and holds just the start
        // index and its tick rate.
        return Typed("BehaviorTree", {{"Nodes", Value(nodes)},
                                      {"Entry", Value({{"Entry", Value(0)}, {"TickRate", Value(0.25)}})},
                                      {"BB", bb},
                                      {"Assumtions", Value(List(Typed("Decorator", {{"FunctionName", Value("Always")}})))}});
    }

    // Each test gets a content folder and a started Lua state of its own. The content is held by
    // pointer so that TearDown can destroy it at a chosen moment, before the scripting system
    // shuts down.
    class BehaviorTreeFileTest : public ::testing::Test
    {
    protected:
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without Lua.
        void SetUp() override { ASSERT_TRUE(ScriptingSystem::Get().Startup()); }
        void TearDown() override
        {
            content.reset(); // unloads every asset while Lua is still open
            ScriptingSystem::Get().Shutdown();
        }
        void Write(const std::string& file, const json& document)
        {
            content->Write("Content/BehaviorTrees/" + file, document.dump(4));
        }
        // The static_cast does not check the type, so callers must ask for a file that holds a
        // behaviour tree. A null result stays null through the cast, which is why the tests assert
        // on it first.
        BehaviorTree* Load(const std::string& file)
        {
            return static_cast<BehaviorTree*>(AssetManager::Get().GetAsset(file));
        }
        // Reads the text from disk and not from the loaded asset, so it shows what SaveAsset
        // really wrote.
        std::string Read(const std::string& file)
        {
            return TestSupport::ReadFile(content->Root() / "Content/BehaviorTrees" / file);
        }

        std::unique_ptr<AssetTests::ContentFixture> content = std::make_unique<AssetTests::ContentFixture>();
    };
}
using namespace BehaviorRegistrationTestsLocal;

TEST_F(BehaviorTreeFileTest, ATreeLoadsWithItsNodeTypesAndFieldsAndFreshRunState)
{
    Write("Guard.json", GuardTree());
    content->StartAssets();
    BehaviorTree* tree = Load("Guard.json");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->Nodes.size(), 5u);
    auto* root = dynamic_cast<Selector*>(tree->Nodes[0]);
    auto* walk = dynamic_cast<LogicNode*>(tree->Nodes[1]);
    auto* wait = dynamic_cast<WaitNode*>(tree->Nodes[2]);
    ASSERT_TRUE(root && walk && wait);
    EXPECT_NE(dynamic_cast<Sequencer*>(tree->Nodes[3]), nullptr);
    EXPECT_NE(dynamic_cast<Parallel*>(tree->Nodes[4]), nullptr);

    EXPECT_EQ(root->Name, "Root");
    EXPECT_THAT(root->Children, ElementsAre(1, 2, 3));
    ASSERT_EQ(root->Services.size(), 1u);
    EXPECT_EQ(root->Services[0].FunctionName, "Watch");
    // Compare with the next check: the file sets this rate to 0.5 but gives no Elapsed, so the 1.0
    // there is the service's own starting value. It already exceeds the rate, which makes a fresh
    // service due at once.
    EXPECT_FLOAT_EQ(root->Services[0].TickRate, 0.5f);
    EXPECT_FLOAT_EQ(root->Services[0].Elapsed, 1.0f);
    EXPECT_EQ(walk->LogicName, "Walk");
    EXPECT_EQ(walk->Priority, 2u);
    EXPECT_EQ(walk->Parent, 4294967295); // widened only when the tree is prepared
    ASSERT_EQ(walk->Decorators.size(), 1u);
    EXPECT_TRUE(walk->Decorators[0].bIsInverted && walk->Decorators[0].bAbortOnChange);
    EXPECT_EQ(walk->Decorators[0].Name, "On duty");
    // Not in the file, so this is a logic node's default. A wait node's differs: it is 0, as the
    // test with the bare tree shows.
    EXPECT_FLOAT_EQ(walk->TickRate, 0.1f);
    EXPECT_FLOAT_EQ(wait->WaitTime, 1.5f);
    EXPECT_FLOAT_EQ(wait->TickRate, 0.25f);
    EXPECT_EQ(wait->Position, glm::vec2(-40.0f, 8.0f));
    // No Init has run yet, so these are the values a node has straight from loading. Init leaves a
    // different Status behind, Success, so moving it above this loop would break the check.
    for (BehaviorNode* node : tree->Nodes)
    {
        EXPECT_EQ(node->Status, BehaviorStatus::Failure);
        EXPECT_EQ(node->TickAccumulator, 0.0f);
    }
    EXPECT_TRUE(tree->ActiveNodes.empty());
    EXPECT_FALSE(tree->Owner.IsValid());
    EXPECT_EQ(tree->Entry.Entry, 0);
    EXPECT_FLOAT_EQ(tree->Entry.TickRate, 0.25f);
    ASSERT_EQ(tree->Assumtions.size(), 1u);

    ASSERT_NE(tree->BB, nullptr);
    EXPECT_TRUE(tree->BB->HasEntry("Post"));
    // Index 1 is Speed, the second record in Entries; its value is then read by name from the
    // table.
    EXPECT_EQ(tree->BB->Entries[1].Type, BlackBoard::EntryType::Float);
    EXPECT_FLOAT_EQ(tree->BB->GetFloat("Speed"), 2.5f);
    EXPECT_EQ(tree->BB->GetVector("Post"), glm::vec2(3.0f, -1.0f));

    // Prepares the tree, which reads Parent as a signed 32-bit number: 4294967295 becomes -1, the
    // index of the entry.
    tree->Init();
    EXPECT_EQ(walk->Parent, -1);
}

TEST_F(BehaviorTreeFileTest, ASavedTreeReadsBackAndSavesByteForByte)
{
    Write("Guard.json", GuardTree());
    content->StartAssets();
    BehaviorTree* tree = Load("Guard.json");
    ASSERT_NE(tree, nullptr);
    // The save replaces the hand-written file, so `first` holds the saver's full form and not the
    // short form of GuardTree. Comparing the second save with GuardTree's text would test
    // something else.
    AssetManager::Get().SaveAsset("BehaviorTree", "Guard.json", tree);
    const std::string first = Read("Guard.json");
    const json saved = json::parse(first);
    std::vector<std::string> keys;
    // The json library keeps object keys sorted, so this list comes out in alphabetical order
    // whatever order the file has. The check is on which keys exist: a run-state field such as
    // ActiveNodes or Owner being saved would add a key and fail it.
    for (const auto& [key, value] : saved["Data"].items())
        keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("Assumtions", "BB", "Entry", "Nodes")); // and nothing of the run state
    EXPECT_EQ(saved["Data"]["Nodes"]["Data"][1]["Type"], "LogicNode");
    EXPECT_EQ(saved["Data"]["BB"]["Data"]["Entries"]["Data"][0]["Data"]["Type"]["Data"], "Vector");

    // Reads the saved text back in. The tree is then fetched again by name, not used through the
    // earlier pointer, and saved once more; equal text means that the round trip lost and changed
    // nothing.
    AssetManager::Get().ReloadAsset("Guard.json");
    tree = Load("Guard.json");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Nodes.size(), 5u);
    AssetManager::Get().SaveAsset("BehaviorTree", "Guard.json", tree);
    EXPECT_EQ(Read("Guard.json"), first);
}

TEST_F(BehaviorTreeFileTest, MissingBlackboardAndEntryKeepTheirDefaults)
{
    // Neither BB nor Entry is given. The blackboard pointer must then stay null, and the entry
    // index must stay -2, the value that names no node.
    Write("Bare.json", Typed("BehaviorTree", {{"Nodes", Value(List(Embedded("WaitNode", {{"Name", Value("Idle")}})))}}));
    content->StartAssets();
    BehaviorTree* tree = Load("Bare.json");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->BB, nullptr);
    EXPECT_EQ(tree->Entry.Entry, -2);
    ASSERT_EQ(tree->Nodes.size(), 1u);
    ASSERT_NE(tree->Nodes[0], nullptr);
    EXPECT_FLOAT_EQ(tree->Nodes[0]->TickRate, 0.0f); // a wait node's own default
}

TEST_F(BehaviorTreeFileTest, NamedNodesAndBlackboardsAreFreshInstancesPerTree)
{
    // These two files are whole documents with a type at the top, so each can be named from
    // several trees.
    content->Write("Content/BehaviorTrees/LongWait.json", Typed("WaitNode", {{"WaitTime", Value(2.0)}}).dump(4));
    content->Write("Content/BehaviorTrees/Memory.json",
                   Typed("BlackBoard", {{"Entries", Value(List(Typed("BlackBoardEntry", {{"Name", Value("Seen")}})))}}).dump(4));
    // One document goes into both files, so whatever the two trees share or do not share comes
    // from the loader and not from a difference in their text.
    const json tree = Typed("BehaviorTree", {{"Nodes", Value(List(Named("WaitNode", "LongWait.json")))},
                                             {"BB", Named("BlackBoard", "Memory.json")}});
    Write("A.json", tree);
    Write("B.json", tree);
    content->StartAssets();
    BehaviorTree* a = Load("A.json");
    BehaviorTree* b = Load("B.json");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->Nodes.size(), 1u);
    ASSERT_EQ(b->Nodes.size(), 1u);
    ASSERT_TRUE(a->Nodes[0] && b->Nodes[0] && a->BB && b->BB);
    // Nodes carry run state such as Status and TickAccumulator. With one object behind both trees,
    // running one tree would disturb the other.
    EXPECT_NE(a->Nodes[0], b->Nodes[0]);
    EXPECT_NE(a->BB, b->BB);
    EXPECT_FLOAT_EQ(static_cast<WaitNode*>(b->Nodes[0])->WaitTime, 2.0f);
    EXPECT_TRUE(b->BB->HasEntry("Seen"));

    // A tree itself is a shared asset: no "AlwaysInstance".
    EXPECT_EQ(Reflection::Database::GetTypeByName("BehaviorTree").meta.count("AlwaysInstance"), 0u);
    EXPECT_EQ(Reflection::Database::GetTypeByName("Selector").meta.count("AlwaysInstance"), 1u);
}

TEST(BehaviorTypes, EntryTypeNamesAreListedIntOrFirstWithTheirOwnValues)
{
    const auto& type = Reflection::Database::GetTypeByName("BlackBoardEntryType");
    std::vector<std::pair<std::string, int>> values;
    for (const auto& value : type.enumValues)
        values.emplace_back(value.name, value.value);
    // ElementsAre checks the order as well as the pairs. Int is listed first although its value is
    // 3, and 0 belongs to Vector, so a list sorted by value would fail.
    EXPECT_THAT(values, ElementsAre(std::pair<std::string, int>{"Int", 3}, std::pair<std::string, int>{"Float", 1},
                                    std::pair<std::string, int>{"Bool", 2}, std::pair<std::string, int>{"Vector", 0},
                                    std::pair<std::string, int>{"Entity", 4}));
    EXPECT_EQ(type.size, 4u);
}

TEST_F(BehaviorTreeFileTest, TheShippedGuardTreeSavesAsItIsStored)
{
    const std::string shipped =
        TestSupport::ReadFile(std::string(MARROWFEN_SOURCE_DIR) + "/Content/BehaviorTrees/GuardPatrol.json");
    // The stored text is copied into the fixture's content folder. The save then rewrites that
    // copy, and `shipped` still holds the text to compare it with.
    content->Write("Content/BehaviorTrees/GuardPatrol.json", shipped);
    content->StartAssets();
    BehaviorTree* tree = Load("GuardPatrol.json");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Nodes.size(), 6u);
    ASSERT_NE(tree->BB, nullptr);
    EXPECT_EQ(tree->BB->GetInt("PostIndex"), 1);
    AssetManager::Get().SaveAsset("BehaviorTree", "GuardPatrol.json", tree);
    EXPECT_EQ(Read("GuardPatrol.json"), shipped);
}

// The editor walks a tree from its entry every frame and the game runs it: a "tree" whose
// children loop, share a node or name no node, or whose Parent fields lead a node back to itself,
// is still loaded and run, with one warning that names its file and the node at fault, and
// nothing walks it without end.
TEST_F(BehaviorTreeFileTest, NodesThatDoNotFormATreeLoadWithOneWarningNamingTheFileAndTheNode)
{
    // One node of a case. Its place in the list is its index, and the test names it "N" plus that
    // index, which is how the expected faults can quote "N1" for node 1.
    struct Node
    {
        const char* type;
        std::vector<int> children;
        long long parent = -3; // -3: the file holds no Parent
    };
    // One file to write and the part of the warning it must cause. `entry` is the index the tree
    // starts from.
    struct Case
    {
        const char* file;
        std::vector<Node> nodes;
        int entry;
        const char* fault; // empty for a tree
    };
    // Children and Parent links are judged separately. In OwnAncestor.json the children run 0, 1,
    // 2 as a proper chain, yet the Parent of node 1 is 2 and that of node 2 is 1, which is a loop.
    // Parented.json has 4294967295 as its root's Parent; this reads as -1 and is no fault.
    // EntryAndChild.json starts at node 1, which node 0 lists too, so the entry counts as a
    // parent.
    const std::vector<Case> cases = {
        {"Self.json", {{"Sequencer", {0}}}, 0, "node 0 (\"N0\") lists itself as a child"},
        {"Loop.json",
         {{"Sequencer", {1}}, {"Selector", {0}}},
         0,
         "node 1 (\"N1\") lists node 0 (\"N0\"), one of its own ancestors"},
        {"Shared.json",
         {{"Sequencer", {1, 2}}, {"Selector", {2}}, {"WaitNode", {}}},
         0,
         "node 2 (\"N2\") has two parents: node 0 (\"N0\") and node 1 (\"N1\")"},
        {"Twice.json", {{"Sequencer", {1, 1}}, {"WaitNode", {}}}, 0, "node 1 (\"N1\") has two parents"},
        {"EntryAndChild.json",
         {{"Sequencer", {1}}, {"WaitNode", {}}},
         1,
         "node 1 (\"N1\") has two parents: the entry and node 0 (\"N0\")"},
        {"Beyond.json", {{"Sequencer", {1, 5}}, {"WaitNode", {}}}, 0, "node 0 (\"N0\") lists child 5, which names no node"},
        {"Tree.json", {{"Sequencer", {2, 1}}, {"WaitNode", {}}, {"Selector", {3}}, {"WaitNode", {}}}, 0, ""},
        {"Parented.json",
         {{"Sequencer", {2, 1}, 4294967295ll}, {"WaitNode", {}, 0}, {"Selector", {3}, 0}, {"WaitNode", {}, 2}},
         0,
         ""},
        // A node left out of the list with no renumbering: node 1 took the place of its own parent.
        {"OwnParent.json",
         {{"Selector", {1}, -1}, {"LogicNode", {}, 1}, {"WaitNode", {}, 1}},
         0,
         "node 1 (\"N1\") is its own parent"},
        {"OwnAncestor.json",
         {{"Selector", {1}, -1}, {"Sequencer", {2}, 2}, {"WaitNode", {}, 1}},
         0,
         "node 1 (\"N1\") is its own ancestor: its Parent leads back to it"},
    };
    // All the files are written in this first loop, since StartAssets follows it; the second loop
    // loads and runs them.
    for (const Case& c : cases)
    {
        json nodes = json::array();
        for (std::size_t i = 0; i < c.nodes.size(); ++i)
        {
            json data = {{"Name", Value("N" + std::to_string(i))}};
            // The -3 stands apart from -1 and -2, which have meanings of their own as indices, so
            // a case can still write those as real parents.
            if (c.nodes[i].parent != -3)
                data["Parent"] = Value(c.nodes[i].parent);
            if (std::string(c.nodes[i].type) != "WaitNode")
            {
                json children = json::array();
                for (int child : c.nodes[i].children)
                    children.push_back(Value(child));
                data["Children"] = Value(children);
            }
            nodes.push_back(Embedded(c.nodes[i].type, data));
        }
        Write(c.file, Typed("BehaviorTree", {{"Nodes", Value(nodes)}, {"Entry", Value({{"Entry", Value(c.entry)}})}}));
    }
    content->StartAssets();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        BehaviorTree* tree = Load(c.file);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->Nodes.size(), c.nodes.size());
        // Created after the load, so it hears only what preparing, numbering and running the tree
        // log.
        TestSupport::LogCapture log;
        // The log folds a repeat of the same text into one entry. Without a different line between
        // the two Init calls, a second warning would go unseen and the count of one would prove
        // nothing.
        tree->Init();
        Logging::Log("prepared once"); // a second warning would be an entry of its own
        tree->Init();
        std::uint64_t counter = 0;
        // Numbering follows the child links from the entry, and the three ticks below run the
        // tree. On a looping case either would hang the test if it followed the links without a
        // limit.
        tree->AssignPriorities(tree->NodeAt(tree->Entry.Entry), counter);
        for (int frame = 0; frame < 3; ++frame)
            tree->Tick();

        // Only the shape warnings are counted; other messages that the ticks may log do not matter
        // here.
        std::vector<std::string> warnings;
        for (const std::string& text : log.Texts())
            if (text.find("do not form a tree") != std::string::npos)
                warnings.push_back(text);
        // The tree must report a fault exactly when the case expects one. The text is streamed so
        // that an unexpected fault is shown on failure.
        EXPECT_EQ(tree->ShapeFault().empty(), std::string(c.fault).empty()) << tree->ShapeFault();
        if (std::string(c.fault).empty())
        {
            EXPECT_THAT(warnings, ::testing::IsEmpty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // The case has only the short name, while the warning must carry the name that the asset
        // database resolves it to.
        EXPECT_THAT(warnings[0], ::testing::HasSubstr(AssetDatabase::Get().ResolveShorthand(c.file)));
        EXPECT_THAT(warnings[0], ::testing::HasSubstr(c.fault));
    }
}
