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

// A chord is meant for something else (Ctrl+A selects, Ctrl+S saves): it never acts as its plain key.
TEST(WindowInput, AKeyHeldWithCtrlAltOrSuperIsNotThePlainKey)
{
    constexpr int KeyA = 65;
    struct Case
    {
        const char* name;
        bool ImGuiIO::*modifier;
        bool acts;
    };
    const Case cases[] = {
        {"Ctrl", &ImGuiIO::KeyCtrl, false},
        {"Alt", &ImGuiIO::KeyAlt, false},
        {"Super", &ImGuiIO::KeySuper, false},
        {"Shift", &ImGuiIO::KeyShift, true},
    };
    for (const Case& c : cases)
    {
        TestSupport::HeadlessImGui gui;
        bool pressed = false;
        const auto body = [&] {
            ImGui::Begin("Target");
            pressed = pressed || EDITOR::WindowKeyPressed(ImGuiKey_A);
            ImGui::End();
        };
        gui.Frame(body);
        ImGui::GetIO().*c.modifier = true;
        gui.Press(KeyA, body);
        ImGui::GetIO().*c.modifier = false;
        EXPECT_EQ(pressed, c.acts) << c.name;
        // Let go of the modifier, the key alone acts.
        pressed = false;
        gui.Press(KeyA, body);
        EXPECT_TRUE(pressed) << c.name;
    }
}
