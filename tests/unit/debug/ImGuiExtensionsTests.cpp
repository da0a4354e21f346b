/*
 * These tests cover the project's additions to ImGui: the search field with its list of
 * suggestions, and the arrows. The matching rule is tested as a plain function, while the field is
 * driven by simulated clicks and key presses in a headless context, with popup and focus state
 * read back from ImGui. The arrows are checked by the vertices they append to a draw list, which
 * is why that list has anti-aliasing turned off first. Draw lambdas record state while their
 * window is open, and the test body looks at it after the frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "debug/ImGuiExtensions.h"
#include "support/HeadlessImGui.h"

using TestSupport::HeadlessImGui;

namespace
{
    // The order matters: matches are expected in this order, and "bind" must be the first one for
    // "bi", because a later test clicks the top row of the list.
    const std::vector<std::string> Commands = {"kill", "bind", "bindcmd", "bindsound", "bindmusic", "log", "lua"};

    // The vertices that the last call added to a draw list without anti-aliasing (exact corners).
    std::vector<ImVec2> LastVertices(const ImDrawList& list, int count)
    {
        std::vector<ImVec2> points;
        // Starts count vertices before the end, so the list must already hold at least that many.
        for (int i = list.VtxBuffer.Size - count; i < list.VtxBuffer.Size; ++i)
            points.push_back(list.VtxBuffer[i].pos);
        return points;
    }

    void ExpectPoints(const std::vector<ImVec2>& actual, const std::vector<ImVec2>& expected)
    {
        // The sizes are compared first because the loop indexes both lists. A failed ASSERT leaves
        // only this helper, not the test that called it.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << i;
        }
    }
}

TEST(SearchBar, SuggestionsContainTheTypedTextInAnyLetterCase)
{
    struct Case
    {
        const char* typed;
        std::vector<std::string> shown;
    };
    // A match may begin anywhere in the name: "cmd" is found at the end of "bindcmd". Empty text
    // matches every command, and "x" matches none.
    const std::vector<Case> cases = {
        {"", Commands},
        {"bi", {"bind", "bindcmd", "bindsound", "bindmusic"}},
        {"cmd", {"bindcmd"}},
        {"BIND", {"bind", "bindcmd", "bindsound", "bindmusic"}},
        {"CmD", {"bindcmd"}},
        {"x", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> shown;
        for (const std::string& s : Commands)
            if (ImGuiExtensions::SuggestionMatches(s, c.typed))
                shown.push_back(s);
        EXPECT_EQ(shown, c.shown) << c.typed;
    }
    EXPECT_TRUE(ImGuiExtensions::SuggestionMatches("LoadScene", "loads"));
    EXPECT_TRUE(ImGuiExtensions::SuggestionMatches(".\\content\\scripts\\spinner.json", "Spinner"));
}

TEST(SearchBar, PickingASuggestionReplacesTheTextAndReports)
{
    HeadlessImGui gui;
    std::string text = "bi";
    std::vector<bool> results;
    bool popupOpen = false;
    const auto window = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Search", nullptr, ImGuiWindowFlags_NoTitleBar);
        results.push_back(ImGuiExtensions::SearchBar("##field", Commands, &text, 200.0f));
        // Asked between Begin and End, because ImGui hashes a popup's name with the id of the
        // current window. The spelling has to be the one SearchBar uses, or the popup would always
        // seem closed.
        popupOpen = ImGui::IsPopupOpen("##Seachbar");
        // A null text pointer is accepted and reports no pick.
        EXPECT_FALSE(ImGuiExtensions::SearchBar("##none", Commands, nullptr, 200.0f));
        ImGui::End();
    };
    gui.Frame(window);
    EXPECT_FALSE(popupOpen) << "the popup opens only while the field is edited";

    // A click in the field activates it; the popup lies under the field with "bind" first.
    gui.Click(20.0f, 15.0f, window);
    gui.Frame(window);
    EXPECT_TRUE(popupOpen);
    EXPECT_EQ(text, "bi");
    // Results from opening the list are dropped, so a true found below can come only from the
    // click on a suggestion.
    results.clear();
    // The height comes to 41, inside the first row of the list. A click draws several frames and
    // the pick may be reported in any of them, so the whole list of results is searched.
    gui.Click(20.0f, 27.0f + 8.0f + 6.0f, window);
    EXPECT_EQ(text, "bind");
    EXPECT_NE(std::find(results.begin(), results.end(), true), results.end());
}

// The list belongs to its field: it closes when the field loses the keyboard (Tab on, a click in
// the same window or in another one) or on Escape, and opens again when the field takes it back.
TEST(SearchBar, TheListClosesWhenItsFieldLosesTheKeyboardOrOnEscape)
{
    HeadlessImGui gui;
    std::string name = "Crate", text;
    bool popupOpen = false;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 600));
        ImGui::Begin("Properties", nullptr, ImGuiWindowFlags_NoTitleBar);
        ImGuiExtensions::SearchBar("##base", Commands, &text, 200.0f);
        popupOpen = ImGui::IsPopupOpen("##Seachbar");
        ImGui::InputText("##name", &name); // below the list's place, as an entity's name lies
        ImGui::End();
        // A second window, 400 pixels clear of the first, gives the test somewhere else to click.
        ImGui::SetNextWindowPos(ImVec2(800, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("View", nullptr, ImGuiWindowFlags_NoTitleBar);
        ImGui::End();
    };
    // Tab from the name, the window's last field, comes round to the search field: the list opens.
    const auto tabFromName = [&](const char* when) {
        gui.Click(390.0f, 580.0f, draw); // the window takes the keyboard
        ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
        ASSERT_NE(properties, nullptr);
        const ImGuiID nameId = properties->GetID("##name");
        // Where the first Tab lands depends on what had the keyboard before, so up to two presses
        // are allowed to reach the name field. 258 is GLFW's code for Tab, and 256 further down is
        // Escape.
        for (int i = 0; i < 2 && GImGui->ActiveId != nameId; ++i)
            gui.Press(258, draw);
        ASSERT_EQ(GImGui->ActiveId, nameId) << when;
        gui.Press(258, draw);
        // popupOpen is written while drawing, so one more frame is drawn to record the state after
        // the key press.
        gui.Frame(draw);
        ASSERT_TRUE(popupOpen) << when;
        EXPECT_EQ(GImGui->ActiveId, properties->GetID("##base")) << when;
    };

    tabFromName("Escape");
    gui.Press(256, draw);
    gui.Frame(draw);
    EXPECT_FALSE(popupOpen) << "Escape closes the list";

    tabFromName("a click in the window");
    gui.Click(390.0f, 590.0f, draw);
    gui.Frame(draw);
    EXPECT_FALSE(popupOpen) << "a click elsewhere in the window closes the list";

    tabFromName("a click in another window");
    // The point lies in "View", which covers 800 to 1200 across and 0 to 400 down.
    gui.Click(1000.0f, 200.0f, draw);
    gui.Frame(draw);
    EXPECT_FALSE(popupOpen) << "a click in another window closes the list";

    tabFromName("Tab on");
    gui.Press(258, draw);
    gui.Frame(draw);
    EXPECT_FALSE(popupOpen) << "Tab on to the next field closes the list";
    // Closing the list in any of the four ways must neither pick a suggestion nor change either
    // text.
    EXPECT_EQ(name, "Crate");
    EXPECT_EQ(text, "");
}

TEST(DrawArrow, TheHeadSitsBeyondTheEndAndIsTwiceAsWideAsLong)
{
    HeadlessImGui gui;
    gui.Frame([] {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        list->Flags = ImDrawListFlags_None; // exact vertices
        ImGuiExtensions::DrawArrow({0, 0}, {100, 0}, list, IM_COL32_WHITE, 10.0f);
        // The line ends at x = 100 and the head size is 10: the tip lies at 110 and the two base
        // corners at 10 above and below the end. The head is 10 long and 20 wide. Reading the last
        // three vertices works because the head is added after the line.
        ExpectPoints(LastVertices(*list, 3), {{110, 0}, {100, -10}, {100, 10}});

        // The list still holds the first arrow, so only the growth is measured. A line takes four
        // vertices, and with equal ends there is no direction in which a head could point.
        const int before = list->VtxBuffer.Size;
        ImGuiExtensions::DrawArrow({5, 5}, {5, 5}, list, IM_COL32_WHITE, 10.0f);
        EXPECT_EQ(list->VtxBuffer.Size - before, 4) << "a zero-length arrow is only its line";

        ImGuiExtensions::DrawSquareArrow({0, 0}, {0, 100}, list, IM_COL32_WHITE, 2.0f, 5.0f);
        // The head is a square centred on the end point (0, 100), reaching 5 to each side, so it
        // is 10 by 10 and half of it lies beyond the end.
        ExpectPoints(LastVertices(*list, 4), {{5, 95}, {5, 105}, {-5, 105}, {-5, 95}});
    });
}
