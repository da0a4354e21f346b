#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "ai/Leaves.h"
#include "scripting/Script.h"
#include "support/TestSupport.h"
#include "unit/editor/TreeEditorFixture.h"

using EDITOR::BTEditorProperties;
using EditorTests::TreeEditorFixture;
using ::testing::ElementsAre;

namespace
{
    // The three behaviour scripts, each defining its own globals; restored afterwards.
    class TreeProperties : public TreeEditorFixture
    {
    protected:
        TreeProperties()
        {
            logic.globalTables = {{"Patrol", {}}, {"Chase", {}}, {"Idle", {}}};
            conditions.globalTables = {{"SeesPlayer", {}}, {"IsOnDuty", {}}};
            services.globalTables = {{"Watch", {}}, {"Listen", {}}};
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

        Script logic, conditions, services;
        Script* previous[3] = {};
    };
} // namespace

TEST(BTEditorPropertiesNames, FunctionNamesAreTheScriptsGlobalsInOrder)
{
    Script script;
    script.globalTables = {{"b", {}}, {"a", {}}, {"c", {}}};
    EXPECT_THAT(BTEditorProperties::FunctionNames(&script), ElementsAre("a", "b", "c"));
    EXPECT_TRUE(BTEditorProperties::FunctionNames(nullptr).empty());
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
