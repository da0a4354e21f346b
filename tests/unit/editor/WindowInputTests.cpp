#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/WindowInput.h"
#include "support/HeadlessImGui.h"

TEST(WindowInput, AKeyReachesOnlyTheFocusedWindowAndNeverATextField)
{
    constexpr int KeyA = 65;
    TestSupport::HeadlessImGui gui;
    bool pressed = false;
    bool otherShown = false;
    ImGuiID field = 0;
    char text[16] = "";
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
        ImGui::Begin("Target");
        ImGui::InputText("##field", text, sizeof text);
        field = ImGui::GetItemID();
        pressed = pressed || EDITOR::WindowKeyPressed(ImGuiKey_A);
        ImGui::End();
        if (otherShown)
        {
            ImGui::Begin("Other");
            ImGui::End();
        }
    };

    gui.Press(KeyA, body);
    EXPECT_TRUE(pressed);

    otherShown = true; // a new window takes the focus
    pressed = false;
    gui.Frame(body);
    gui.Press(KeyA, body);
    EXPECT_FALSE(pressed);

    // Clicking into the field focuses the window again, but the field takes the keys.
    const ImVec2 inField = ImGui::FindWindowByName("Target")->DC.CursorStartPos;
    gui.Click(inField.x + 20.0f, inField.y + 5.0f, body);
    ASSERT_EQ(ImGui::GetActiveID(), field);
    gui.Press(KeyA, body);
    EXPECT_FALSE(pressed);
}
