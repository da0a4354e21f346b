/*
 * Feeds key, mouse and cursor events straight into the static Input callbacks, with a null window,
 * and checks what the queries answer. Button events show at once; a gamepad change shows after
 * Input::EndFrame has read the source, which hands out the fixture's pad. EndFrame also ends the
 * press and release edges, so the tests call it wherever one frame gives way to the next. Input's
 * state outlives a test, which is why the fixture resets it on both sides.
 */
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "engine/Input.h"
#include "engine/WindowSystem.h"
#include "support/TestSupport.h"

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Input::ResetForTests();
        // The lambda returns a copy of pad at each poll, so a test changes the gamepad by
        // assigning to pad and calling EndFrame.
        Input::SetGamepadSource([this] { return pad; });
    }
    void TearDown() override { Input::ResetForTests(); }

    void Key(int key, int action) { Input::KeyCallback(nullptr, key, 0, action, 0); }
    void Mouse(int button, int action) { Input::MouseButtonCallback(nullptr, button, action, 0); }

    // One byte per button; empty stands for no joystick, which is how each test starts.
    std::vector<unsigned char> pad;
};

TEST_F(InputTest, KeyEdgesLastUntilTheFrameStepAndDownUntilRelease)
{
    Key(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_TRUE(Input::IsKeyDown(GLFW_KEY_SPACE));
    EXPECT_TRUE(Input::IsKeyPressed(GLFW_KEY_SPACE));
    Key(GLFW_KEY_SPACE, GLFW_REPEAT); // repeats change nothing
    Input::EndFrame();
    EXPECT_TRUE(Input::IsKeyDown(GLFW_KEY_SPACE));
    EXPECT_FALSE(Input::IsKeyPressed(GLFW_KEY_SPACE));
    Key(GLFW_KEY_SPACE, GLFW_RELEASE);
    EXPECT_FALSE(Input::IsKeyDown(GLFW_KEY_SPACE));
    EXPECT_TRUE(Input::IsKeyReleased(GLFW_KEY_SPACE));

    // Press and release between two clearings leave both edges and no down bit.
    Key(GLFW_KEY_A, GLFW_PRESS);
    Key(GLFW_KEY_A, GLFW_RELEASE);
    EXPECT_TRUE(Input::IsKeyPressed(GLFW_KEY_A));
    EXPECT_TRUE(Input::IsKeyReleased(GLFW_KEY_A));
    EXPECT_FALSE(Input::IsKeyDown(GLFW_KEY_A));

    Key(GLFW_KEY_UNKNOWN, GLFW_PRESS); // ignored, never indexes the table
    Key(400, GLFW_PRESS);
}

TEST_F(InputTest, QueryCodesSelectTheirDevice)
{
    pad.assign(20, GLFW_RELEASE); // more buttons than the table holds: only 16 are read
    pad[0] = GLFW_PRESS;
    pad[14] = GLFW_PRESS;
    pad[19] = GLFW_PRESS;
    Input::EndFrame();
    Mouse(0, GLFW_PRESS);
    Mouse(8, GLFW_PRESS); // ignored

    struct Case
    {
        int code;
        bool down;
    };
    // Codes from 350 are gamepad buttons and codes from 500 are mouse buttons: pad[14] answers as
    // 364, mouse button 0 as 500. 508 would be mouse button 8, whose press was ignored.
    const Case cases[] = {{-1, false}, {350, true},  {351, false}, {364, true},  {365, false},
                          {499, false}, {500, true}, {501, false}, {507, false}, {508, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Input::IsKeyDown(c.code), c.down) << "code " << c.code;
    EXPECT_TRUE(Input::IsMouseButtonDown(0));
    EXPECT_TRUE(Input::IsMouseButtonPressed(0));
    EXPECT_FALSE(Input::IsMouseButtonDown(8));
    EXPECT_FALSE(Input::IsMouseButtonDown(-1));
}

TEST_F(InputTest, GamepadEdgesFollowThePolls)
{
    // An edge is the difference between two polls: button 0 was up after the reset and is down in
    // this one.
    pad = {GLFW_PRESS};
    Input::EndFrame();
    EXPECT_TRUE(Input::IsKeyPressed(350));
    EXPECT_FALSE(Input::IsKeyReleased(350));
    Input::EndFrame(); // still held: the edge is gone
    EXPECT_TRUE(Input::IsKeyDown(350));
    EXPECT_FALSE(Input::IsKeyPressed(350));
    pad = {GLFW_RELEASE};
    Input::EndFrame();
    EXPECT_TRUE(Input::IsKeyReleased(350));
    EXPECT_FALSE(Input::IsKeyDown(350));
    pad.clear(); // no joystick: buttons keep their whole state, edges included
    Input::EndFrame();
    EXPECT_TRUE(Input::IsKeyReleased(350));
}

TEST_F(InputTest, CursorConversionsUseTheWindowSize)
{
    // The fixture does not reset the window size, so a test that depends on it sets it first.
    auto& window = WindowSystem::Get();
    window.width = 1920;
    window.height = 1080;
    Input::CursorPosCallback(nullptr, 960.0, 540.0);
    EXPECT_EQ(Input::GetCursorPos(), glm::vec2(960.0f, 540.0f));
    EXPECT_EQ(Input::GetCursorPos_Centered(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(Input::GetCursorPos_NormalCenter(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(Input::GetCursorPos_Normalized(), glm::vec2(0.5f, 0.5f));
    Input::CursorPosCallback(nullptr, 0.0, 0.0);
    // The centred forms put the origin mid-window with y pointing up: 0 - 960 = -960 and 540 - 0 =
    // 540. Dividing by the half size gives (-1, 1).
    EXPECT_EQ(Input::GetCursorPos_Centered(), glm::vec2(-960.0f, 540.0f));
    EXPECT_EQ(Input::GetCursorPos_NormalCenter(), glm::vec2(-1.0f, 1.0f));
}

TEST_F(InputTest, ActionsAnswerThroughTheirCodes)
{
    TestSupport::LogCapture log;
    EXPECT_FALSE(Input::IsActionDown("Jump"));
    EXPECT_TRUE(log.Contains("[Message]: Action Jump not found"));

    Input::AddAction(GLFW_KEY_W, "Jump", false);
    Input::AddAction(GLFW_KEY_W, "Jump", false); // the same code twice answers as once
    Input::AddAction(-1, "Jump", false);         // negative codes are skipped
    Input::AddAction(501, "Jump", false);
    EXPECT_FALSE(Input::IsActionDown("Jump"));
    // Code 501 is mouse button 1, so this press alone answers for the action while W stays up.
    Mouse(1, GLFW_PRESS);
    EXPECT_TRUE(Input::IsActionDown("Jump"));
    EXPECT_TRUE(Input::IsActionPressed("Jump"));
    Input::EndFrame();
    EXPECT_FALSE(Input::IsActionPressed("Jump"));
    Mouse(1, GLFW_RELEASE);
    EXPECT_TRUE(Input::IsActionReleased("Jump"));
}

TEST_F(InputTest, ConsoleActionsRunOnEveryPress)
{
    std::vector<std::string> ran;
    Input::SetCommandExecutor([&](const std::string& line) {
        ran.push_back(line);
        Input::AddAction(GLFW_KEY_F1, "bound while running", true); // changing the map mid-walk is safe
    });
    Input::AddAction(GLFW_KEY_F1, "kill", true);
    Input::AddAction(GLFW_KEY_F1, "kill", true);
    Input::AddAction(GLFW_KEY_F1, "not a command", false);
    TestSupport::LogCapture log;

    Key(GLFW_KEY_F1, GLFW_PRESS);
    // Both equal bindings run. The ones added by the executor do not join the walk that added
    // them, and the binding registered with false never reaches the executor.
    EXPECT_EQ(ran, (std::vector<std::string>{"kill", "kill"}));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"[Message]: Ran Console Command: kill"})); // repeat counted
}
