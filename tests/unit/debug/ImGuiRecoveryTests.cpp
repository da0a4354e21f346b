/*
 * Checks that a drawing which stops halfway can be closed back to a saved point without harming
 * the window and tab bar around it. Each case gets a fresh headless ImGui and three frames: one
 * undisturbed, then two in which its calls are left without their ends and RestoreTo unwinds them.
 * The outer tab, tab bar and window are then ended in the normal way, and ImGui's internal stacks
 * must be back at their resting depths.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "debug/ImGuiRecovery.h"
#include "support/HeadlessImGui.h"

namespace
{
    struct Case
    {
        std::string name;
        // Drawing that begins things and stops without ending them, as a throw would leave it.
        std::function<void()> leaveOpen;
    };
}

TEST(ImGuiRecovery, RestoringEndsWhatTheDrawingLeftOpenAndKeepsTheOuterTabBar)
{
    const std::vector<Case> cases = {
        {"child window",
         []
         {
             ImGui::BeginChild("child");
             ImGui::PushID(7);
         }},
        {"popup in a child",
         []
         {
             ImGui::BeginChild("child");
             // OpenPopup and BeginPopup hash the name with the current ID stack, so both are
             // called inside the child; without the open, BeginPopup would return false and leave
             // nothing to close.
             ImGui::OpenPopup("popup");
             ImGui::BeginPopup("popup");
             ImGui::PushStyleColor(ImGuiCol_Text, 0xFF0000FFu);
         }},
        {"tab bar and tab",
         []
         {
             ImGui::BeginTabBar("inner");
             ImGui::BeginTabItem("inner tab");
         }},
        {"tab bar in a child",
         []
         {
             ImGui::BeginChild("child");
             ImGui::BeginTabBar("inner");
             ImGui::BeginTabItem("inner tab");
         }},
        {"scrolling table",
         []
         {
             // With ScrollY the table lives in a child window of its own, so both a table and a
             // window are left open.
             ImGui::BeginTable("table", 2, ImGuiTableFlags_ScrollY, ImVec2(0.0f, 100.0f));
             ImGui::TableNextColumn();
             ImGui::PushID("cell");
         }},
        {"tree, group and pushes",
         []
         {
             // A closed node pushes no ID, so it is forced open to leave something to pop.
             ImGui::SetNextItemOpen(true);
             ImGui::TreeNode("node");
             ImGui::BeginGroup();
             ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
             ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
             ImGui::BeginDisabled();
             ImGui::PushFont(ImGui::GetFont());
             ImGui::PushID(3);
         }},
        {"another top-level window", [] { ImGui::Begin("Stray"); }},
    };
    for (const Case& c : cases)
    {
        TestSupport::HeadlessImGui gui;
        int restored = 0;
        const auto frame = [&](bool fail)
        {
            ImGui::Begin("Dock");
            ImGuiWindow* dock = ImGui::GetCurrentWindow();
            ImGui::BeginTabBar("##Windows");
            if (ImGui::BeginTabItem("Window"))
            {
                // GetID hashes the label with the top of the ID stack, so the same id afterwards
                // means the same ID scope is on top again.
                const ImGuiID before = ImGui::GetID("probe");
                const ImGuiRecovery::Point point = ImGuiRecovery::Save();
                if (fail)
                {
                    c.leaveOpen();
                    ImGuiRecovery::RestoreTo(point);
                    ++restored;
                }
                EXPECT_EQ(ImGui::GetCurrentWindow(), dock) << c.name;
                EXPECT_EQ(ImGui::GetID("probe"), before) << c.name;
                EXPECT_EQ(GImGui->CurrentTabBarStack.Size, 1) << c.name;
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
            ImGui::End();

            const ImGuiContext& g = *GImGui;
            // The implicit window that ImGui begins with the frame is still open here, hence one
            // window, not zero, with just its own id on its ID stack.
            EXPECT_EQ(g.CurrentWindowStack.Size, 1) << c.name;
            EXPECT_EQ(g.CurrentWindow->IDStack.Size, 1) << c.name;
            EXPECT_EQ(g.CurrentTabBarStack.Size, 0) << c.name;
            EXPECT_EQ(g.CurrentTable, nullptr) << c.name;
            EXPECT_EQ(g.BeginPopupStack.Size, 0) << c.name;
            EXPECT_EQ(g.GroupStack.Size, 0) << c.name;
            EXPECT_EQ(g.ColorStack.Size, 0) << c.name;
            EXPECT_EQ(g.StyleVarStack.Size, 0) << c.name;
            EXPECT_EQ(g.FontStack.Size, 0) << c.name;
            EXPECT_EQ(g.ItemFlagsStack.Size, 1) << c.name;
            EXPECT_EQ(g.DisabledStackSize, 0) << c.name;
        };
        gui.Frame([&] { frame(false); });
        gui.Frame([&] { frame(true); });
        gui.Frame([&] { frame(true); });
        // The restoring sits under BeginTabItem, so this count proves that both failing frames
        // really reached it.
        EXPECT_EQ(restored, 2) << c.name;
    }
}
