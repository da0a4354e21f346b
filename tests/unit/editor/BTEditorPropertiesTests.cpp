#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include <lua.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "assets/AssetManager.h"
#include "editor/BTNode.h"
#include "editor/ContentBrowser.h"
#include "engine/reflection/Database.h"
#include "scripting/Script.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/LuaRef.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"
#include "unit/editor/TreeEditorFixture.h"

using EDITOR::BTEditorProperties;
using EditorTests::TreeEditorFixture;
using ::testing::ElementsAre;

namespace BTEditorPropertiesTestsLocal
{
    // A Lua state of its own, where behaviour scripts' global tables are defined.
    struct LuaTables
    {
        LuaTables() { luaL_openlibs(L); }
        ~LuaTables() { lua_close(L); }

        // Runs the code, then lists the named globals as the script's tables.
        void Define(Script& script, const std::string& code, std::initializer_list<const char*> names)
        {
            EXPECT_EQ(luaL_dostring(L, code.c_str()), LUA_OK) << lua_tostring(L, -1);
            for (const char* name : names)
                script.globalTables.emplace(name, luabridge::LuaRef::Global(L, name));
        }

        lua_State* L = luaL_newstate();
    };

    // A table with the named callbacks.
    std::string Node(const std::string& name, const std::string& callbacks)
    {
        std::string code = name + " = {}\n";
        for (std::size_t at = 0; at < callbacks.size();)
        {
            const std::size_t end = std::min(callbacks.find(' ', at), callbacks.size());
            code += "function " + name + ":" + callbacks.substr(at, end - at) + "() end\n";
            at = end + 1;
        }
        return code;
    }

    // The three behaviour scripts, each defining its own globals; restored afterwards.
    class TreeProperties : public TreeEditorFixture
    {
    protected:
        TreeProperties()
        {
            // Beside the node tables, a data table and the class table: neither is offered.
            lua.Define(logic,
                       Node("Patrol", "enter tick exit") + Node("Chase", "enter tick exit") +
                           Node("Idle", "enter tick exit") + "Posts = { points = {1, 2} }\nLogicNodes = {}\n",
                       {"Patrol", "Chase", "Idle", "Posts", "LogicNodes"});
            lua.Define(conditions, Node("SeesPlayer", "evaluate") + Node("IsOnDuty", "evaluate"),
                       {"SeesPlayer", "IsOnDuty"});
            lua.Define(services, Node("Watch", "tick") + Node("Listen", "tick"), {"Watch", "Listen"});
            BehaviorSystem& system = BehaviorSystem::Get();
            previous[0] = system.LogicNodesScript;
            previous[1] = system.ConditionsScript;
            previous[2] = system.ServicesScript;
            system.LogicNodesScript = &logic;
            system.ConditionsScript = &conditions;
            system.ServicesScript = &services;
        }
        ~TreeProperties() override
        {
            BehaviorSystem& system = BehaviorSystem::Get();
            system.LogicNodesScript = previous[0];
            system.ConditionsScript = previous[1];
            system.ServicesScript = previous[2];
        }

        // Opens the combo whose frame is at `at` and chooses its index-th entry.
        void Choose(ImVec2 at, int index, const std::function<void()>& body)
        {
            imgui.Click(at.x, at.y, body);
            imgui.Frame(body); // a popup takes its size and place in its second frame
            ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << "the combo opened";
            const ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
            ASSERT_NE(popup, nullptr);
            const ImGuiStyle& style = ImGui::GetStyle();
            const float y = popup->Pos.y + style.WindowPadding.y +
                            (ImGui::GetFontSize() + style.ItemSpacing.y) * static_cast<float>(index) +
                            ImGui::GetFontSize() / 2.0f;
            imgui.Click(popup->Pos.x + 30.0f, y, body);
        }

        std::string TextAfter(const std::string& text, const std::string& marker)
        {
            const std::size_t at = text.find(marker);
            return at == std::string::npos ? std::string() : text.substr(at + marker.size());
        }

        LuaTables lua; // outlives the scripts' references into it
        Script logic, conditions, services;
        Script* previous[3] = {};
    };
} // namespace
using namespace BTEditorPropertiesTestsLocal;

// A node names a table that has its callbacks: the script's data tables and its class table, or a
// table that lacks one of them, fail every tick and are not offered.
TEST(BTEditorPropertiesNames, FunctionNamesAreTheTablesWithTheCallbacksInOrder)
{
    LuaTables lua;
    Script script;
    lua.Define(script,
               Node("b", "enter tick exit") + Node("a", "enter tick exit") + Node("c", "enter tick exit") +
                   Node("TickOnly", "tick") + "GuardPosts = { points = {-300, 220}, current = {} }\n"
                   "LogicNodes = {}\nbroken = { enter = 1, tick = 2, exit = 3 }\n",
               {"b", "a", "c", "TickOnly", "GuardPosts", "LogicNodes", "broken"});
    EXPECT_THAT(BTEditorProperties::FunctionNames(&script, BTEditorProperties::LogicCallbacks),
                ElementsAre("a", "b", "c"));
    EXPECT_THAT(BTEditorProperties::FunctionNames(&script, BTEditorProperties::ServiceCallbacks),
                ElementsAre("TickOnly", "a", "b", "c"));
    EXPECT_TRUE(BTEditorProperties::FunctionNames(nullptr, BTEditorProperties::LogicCallbacks).empty());

    // A table added to the script and run again (as reloading it does) is offered.
    Script reloaded;
    lua.Define(reloaded, Node("d", "enter tick exit"), {"a", "b", "c", "d"});
    EXPECT_THAT(BTEditorProperties::FunctionNames(&reloaded, BTEditorProperties::LogicCallbacks),
                ElementsAre("a", "b", "c", "d"));
}

TEST_F(TreeProperties, EachDrawerPicksFromItsOwnScript)
{
    LogicNode node;
    Decorator decorator;
    Service service;
    struct Case
    {
        const char* name;
        std::function<void(bool*)> draw;
        const std::string* chosen;
        bool comboLast; // the logic drawer shows the node's fields first
        const char* expected;
    };
    const Case cases[] = {
        {"logic", [&](bool* s) { BTEditorProperties::DrawLogicNode(&node, s); }, &node.LogicName, true, "Idle"},
        {"decorator", [&](bool* s) { BTEditorProperties::DrawDecorator(&decorator, s); }, &decorator.FunctionName,
         false, "SeesPlayer"},
        {"service", [&](bool* s) { BTEditorProperties::DrawService(&service, s); }, &service.FunctionName, false,
         "Watch"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool flag = true;
        ImVec2 combo;
        const auto body = [&]
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(600.0f, 1000.0f));
            ImGui::Begin("Drawer", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
            const ImVec2 start = ImGui::GetCursorScreenPos();
            c.draw(&flag);
            combo = c.comboLast ? ImGui::GetItemRectMin() : start;
            combo.x += 20.0f;
            combo.y += ImGui::GetFrameHeight() / 2.0f;
            ImGui::End();
        };
        imgui.Frame(body);
        imgui.Frame(body);
        EXPECT_TRUE(flag) << "drawing alone changes nothing";
        Choose(combo, 1, body);
        EXPECT_EQ(*c.chosen, c.expected);
        EXPECT_FALSE(flag);
    }
}

TEST_F(TreeProperties, TheEntryNodeSelectedShowsOnlyTheTreesFields)
{
    const auto contents = [this] { properties->DoDraw(); };
    const std::string none = TextAfter(imgui.CaptureText(contents), "Selected Node");
    treeEditor->graph.selected = 0; // the entry node
    const std::string entry = TextAfter(imgui.CaptureText(contents), "Selected Node");
    treeEditor->graph.selected = 3; // Rest, a WaitNode
    const std::string rest = TextAfter(imgui.CaptureText(contents), "Selected Node");

    EXPECT_EQ(entry, none);
    EXPECT_EQ(entry.find("Categories:"), std::string::npos);
    EXPECT_NE(rest.find("WaitTime"), std::string::npos) << rest;
    EXPECT_NE(rest.find("Parent: BehaviorNode"), std::string::npos) << "drawn as its most derived type";

}

TEST_F(TreeProperties, AnEditHereMarksBothWindowsAndSavingHereSavesTheTree)
{
    treeEditor->graph.selected = 2; // Walk, a LogicNode
    ImVec2 combo;
    // The logic drawer ends the properties window with its combo.
    const auto draw = [&]
    {
        DrawWindow(*treeEditor, 0.0f, 1200.0f);
        ImGui::SetNextWindowPos(ImVec2(1200.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(720.0f, 1080.0f));
        ImGui::Begin(properties->name.c_str(), nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
        properties->DoDraw();
        combo = ImGui::GetItemRectMin();
        combo.x += 20.0f;
        combo.y += ImGui::GetFrameHeight() / 2.0f;
        ImGui::End();
    };
    imgui.Frame(draw);
    imgui.Frame(draw);
    ASSERT_TRUE(properties->saved && treeEditor->saved);

    Choose(combo, 0, draw); // "Chase"
    auto* walk = dynamic_cast<LogicNode*>(treeEditor->tree->Nodes[1]);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->LogicName, "Chase");
    EXPECT_FALSE(properties->saved);
    EXPECT_FALSE(treeEditor->saved);

    properties->Save();
    EXPECT_TRUE(properties->saved);
    EXPECT_TRUE(treeEditor->saved);
    EXPECT_NE(TestSupport::ReadFile(TreeFile()).find("\"Chase\""), std::string::npos);

    // Saved from the tree editor's own window, both stay saved.
    treeEditor->MarkDirty();
    imgui.Frame(draw);
    EXPECT_FALSE(properties->saved);
    treeEditor->Save();
    imgui.Frame(draw);
    imgui.Frame(draw);
    EXPECT_TRUE(properties->saved);
    EXPECT_TRUE(treeEditor->saved);
}

// The side panels change the tree's shape only as the graph does: no list of nodes or children
// offers "Add" (an empty node the graph never shows, a child index typed past the end or naming the
// root), the indices are shown, not typed, and the Tree panel's "X" deletes a node with the
// renumbering, its box and its links, as Delete in the graph does.
TEST_F(TreeProperties, TheSidePanelsChangeTheTreesShapeOnlyAsTheGraphDoes)
{
    Frame();
    Frame();
    treeEditor->graph.selected = 1; // Root, the Selector
    const std::string text = imgui.CaptureText([this] { properties->DoDraw(); }, 20);
    // A list's "Add" would stand on its name's line, as the decorators' does.
    int lists = 0;
    for (std::size_t at = 0; at < text.size();)
    {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("Nodes", 0) == 0 || line.rfind("Children", 0) == 0)
        {
            ++lists;
            EXPECT_EQ(line.find("[ Add ]"), std::string::npos) << line << "\n" << text;
        }
        at = end + 1;
    }
    EXPECT_EQ(lists, 3) << "the Tree panel's Nodes, its Root's Children, the selected Root's Children:\n" << text;
    EXPECT_NE(text.find("Children [ X ] node 1 (\"Walk\")"), std::string::npos) << text;
    EXPECT_NE(text.find("Entry node 0 (\"Root\")"), std::string::npos) << "the entry's index is shown:\n" << text;

    // The Tree panel's X before node 1 (Walk). Its id: the window, the tree, the field's group and
    // place, the node.
    const auto& fields = Reflection::Database::GetType<BehaviorTree>().properties;
    const auto nodesField = std::find_if(fields.begin(), fields.end(), [](const auto& p) { return p.name == "Nodes"; });
    ASSERT_NE(nodesField, fields.end());
    const auto draw = [this] { DrawBoth(); };
    imgui.Frame(draw);
    const ImGuiWindow* window = ImGui::FindWindowByName(properties->name.c_str());
    ASSERT_NE(window, nullptr);
    BehaviorTree* tree = treeEditor->tree;
    const int place = static_cast<int>(nodesField - fields.begin());
    const BehaviorNode* node = tree->Nodes[1]; // the row is keyed by its node
    ImGuiID id = ImHashData(&tree, sizeof(tree), window->ID);
    id = ImHashStr(nodesField->group.c_str(), 0, id);
    id = ImHashData(&place, sizeof(place), id);
    id = ImHashData(&node, sizeof(node), id);
    id = ImHashStr("X", 0, id);
    // Searched for along the panel's left part, where the lists' buttons stand.
    bool clicked = false;
    for (float y = window->Pos.y + 1.0f; y < window->Pos.y + window->Size.y && !clicked; y += 3.0f)
        for (float x = window->Pos.x + 2.0f; x < window->Pos.x + 150.0f && !clicked; x += 6.0f)
        {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            imgui.Frame(draw);
            if (GImGui->HoveredId == id)
            {
                imgui.Click(x, y, draw);
                clicked = true;
            }
        }
    ASSERT_TRUE(clicked) << "no X before node 1";
    imgui.Frame(draw);

    ASSERT_EQ(tree->Nodes.size(), 2u);
    EXPECT_EQ(tree->Nodes[1]->Name, "Rest");
    const auto* root = dynamic_cast<const CompositeNode*>(tree->Nodes[0]);
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(root->Children, ElementsAre(1)) << "Rest renumbered";
    EXPECT_EQ(tree->Nodes[1]->Parent, 0);
    EXPECT_EQ(tree->ShapeFault(), "");
    std::vector<std::string> shown;
    for (const auto& box : treeEditor->graph.nodes)
        shown.push_back(static_cast<const EDITOR::BTNode&>(*box).node->Name);
    EXPECT_THAT(shown, ElementsAre("", "Root", "Rest")) << "the entry, then what the file will hold";
    EXPECT_FALSE(treeEditor->saved);

    // A child's X unlinks it as a Ctrl+click on its line does.
    treeEditor->UnlinkChildAt(tree->Nodes[0], 0);
    EXPECT_TRUE(root->Children.empty());
    EXPECT_EQ(tree->Nodes[1]->Parent, -2);
    EXPECT_TRUE(static_cast<const EDITOR::BTNode&>(*treeEditor->graph.nodes[1]).output->links.empty());
}

// A node's "Parent" is shown, not a number to type: the graph's links set it.
TEST_F(TreeProperties, ANodesParentIsShownNotTyped)
{
    LogicNode node;
    bool saved = true;
    for (const auto& [parent, shown] : {std::pair{std::int64_t{-1}, "Parent the entry (the root)"},
                                        {std::int64_t{-2}, "Parent none"},
                                        {std::int64_t{3}, "Parent node 3"}})
    {
        node.Parent = parent;
        const std::string text = imgui.CaptureText([&] { BTEditorProperties::DrawLogicNode(&node, &saved); });
        EXPECT_NE(text.find(shown), std::string::npos) << text;
    }
    EXPECT_TRUE(saved);
}

// While the editor runs, a node table added to the logic script is offered once the browser reloads
// the file (its Asset Options > Reload): the behaviour system's script is read again in place.
TEST(BTEditorPropertiesNames, ATableAddedToTheScriptIsOfferedOnceTheBrowserReloadsIt)
{
    const std::string header = "---@class LogicNodes : Script\nLogicNodes = {}\n";
    AssetTests::ContentFixture content;
    content.Write("Content/Scripts/LogicNodes.lua", header + Node("Patrol", "enter tick exit"));
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    content.StartAssets();
    BehaviorSystem& system = BehaviorSystem::Get();
    system.Startup();
    const Script* script = system.LogicNodesScript;
    ASSERT_NE(script, nullptr);
    EXPECT_THAT(BTEditorProperties::FunctionNames(script, BTEditorProperties::LogicCallbacks), ElementsAre("Patrol"));

    content.Write("Content/Scripts/LogicNodes.lua",
                  header + Node("Patrol", "enter tick exit") + Node("Dance", "enter tick exit") + "Steps = { 1, 2 }\n");
    EDITOR::ContentBrowser browser("Reload");
    browser.selection = {".\\Content\\Scripts\\LogicNodes.lua"};
    browser.ReloadSelection();
    EXPECT_EQ(system.LogicNodesScript, script);
    EXPECT_THAT(BTEditorProperties::FunctionNames(system.LogicNodesScript, BTEditorProperties::LogicCallbacks),
                ElementsAre("Dance", "Patrol"));

    system.Shutdown();
    AssetManager::Get().Shutdown();
    ScriptingSystem::Get().Shutdown();
}
