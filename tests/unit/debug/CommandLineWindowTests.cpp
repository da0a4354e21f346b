#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/CommandLine.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

using TestSupport::HeadlessImGui;

namespace
{
    // The input line lies below the log pane (half the 1080-pixel display), inside its window's padding.
    constexpr float InputX = 100.0f;
    constexpr float InputY = 541.0f + 8.0f + 6.0f;
}

TEST(CommandLineWindow, EnterRunsTheTypedLineAndTheArrowsWalkTheHistory)
{
    HeadlessImGui gui;
    CommandLine console;
    const auto draw = [&] { console.Draw(); };
    gui.Frame(draw);

    // Up with an empty history changes nothing.
    gui.Click(InputX, InputY, draw);
    gui.Press(GLFW_KEY_UP, draw);
    EXPECT_EQ(console.input, "");

    TestSupport::LogCapture log;
    gui.Frame(draw);
    for (const char c : std::string("log Typed Words"))
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
    gui.Frame(draw);
    EXPECT_EQ(console.input, "log Typed Words");
    gui.Press(GLFW_KEY_ENTER, draw);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Message]: Typed Words "});
    EXPECT_EQ(console.history, std::vector<std::string>{"log Typed Words "});
    EXPECT_EQ(console.input, "");
    gui.Frame(draw);
    EXPECT_TRUE(ImGui::GetIO().WantCaptureKeyboard) << "the field takes the keyboard back after a line";

    console.history = {"first ", "second ", "third "};
    struct Step
    {
        int key;
        int position;
    };
    // The first Up shows the second-oldest line; Up stops at the newest, Down at the oldest.
    const Step steps[] = {{GLFW_KEY_UP, 1},   {GLFW_KEY_UP, 2},   {GLFW_KEY_UP, 2},
                          {GLFW_KEY_DOWN, 1}, {GLFW_KEY_DOWN, 0}, {GLFW_KEY_DOWN, 0}};
    for (const Step& step : steps)
    {
        gui.Press(step.key, draw);
        gui.Frame(draw); // the field takes the keyboard back
        EXPECT_EQ(console.historyPosition, step.position);
        EXPECT_EQ(console.input, console.history[static_cast<std::size_t>(step.position)]);
    }
    // The recalled line is in the field: Enter runs it.
    gui.Press(GLFW_KEY_ENTER, draw);
    EXPECT_EQ(console.input, "");
}
