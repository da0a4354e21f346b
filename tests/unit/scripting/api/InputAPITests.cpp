/*
 * Checks what Lua scripts see of the engine's input state. The tests feed key, mouse and cursor
 * events straight into the callbacks of Input, let frames end with EndFrame where edges matter,
 * and then run short Lua chunks that assert on the answers. The input state is shared by the whole
 * process, so the fixture resets it around each test. Within one test the state carries over from
 * one group of cases to the next, so their order matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include <GLFW/glfw3.h>

#include "engine/Input.h"
#include "unit/scripting/LuaTestRunner.h"

// The namespace Input from Lua: its constants and the queries of the input state.
namespace InputAPITestsLocal
{
    class InputAPITest : public LuaTest::ScriptingTest
    {
    protected:
        // The reset clears what earlier code in the process may have left, so a test starts with
        // no held key, action or gamepad source of another.
        void SetUp() override
        {
            ScriptingTest::SetUp();
            Input::ResetForTests();
        }
        void TearDown() override
        {
            // Input is reset again here so that the keys, actions and gamepad source set by this
            // test do not outlive it.
            Input::ResetForTests();
            ScriptingTest::TearDown();
        }
    };
} // namespace
using namespace InputAPITestsLocal;

TEST_F(InputAPITest, KeyTableHasEveryGlfwKeyButTabAndTheThreeMouseButtons)
{
    // The first chunk walks the whole table: every number in it must be unique, and names starting
    // with KEY_ must lie in 32 to 348. 119 keys plus 3 mouse buttons give the 122 expected. The
    // Tab code, 258, must be missing both as a value and as a name.
    Cases({
        {"local n, keys, seen = 0, 0, {}\n"
         "for name, code in pairs(Input) do\n"
         "  if type(code) == 'number' then\n"
         "    n = n + 1; assert(not seen[code], name); seen[code] = true\n"
         "    if name:sub(1, 4) == 'KEY_' then keys = keys + 1; assert(code >= 32 and code <= 348, name) end\n"
         "  end\n"
         "end\n"
         "assert(n == 122 and keys == 119, n)\n"
         "assert(not seen[258] and Input.KEY_TAB == nil)"},
        {"assert(Input.KEY_SPACE == 32 and Input.KEY_A == 65 and Input.KEY_Z == 90 and Input.KEY_0 == 48)"},
        {"assert(Input.KEY_ESCAPE == 256 and Input.KEY_ENTER == 257 and Input.KEY_BACKSPACE == 259)"},
        {"assert(Input.KEY_F25 == 314 and Input.KEY_KP_EQUAL == 336 and Input.KEY_MENU == 348)"},
        {"assert(Input.KEY_WORLD_2 == 162 and Input.KEY_GRAVE_ACCENT == 96)"},
        {"assert(Input.MOUSE_BUTTON_LEFT == 500 and Input.MOUSE_BUTTON_RIGHT == 501 and "
         "Input.MOUSE_BUTTON_MIDDLE == 502)"},
    });
}

TEST_F(InputAPITest, QueriesReadKeysGamepadMouseAndActions)
{
    // The callbacks are called as GLFW would call them, with a null window and zero for scancode
    // and modifiers. No EndFrame follows yet, so the press still counts as an edge in the cases
    // below.
    Input::KeyCallback(nullptr, GLFW_KEY_A, 0, GLFW_PRESS, 0);
    Input::MouseButtonCallback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    Input::AddAction(GLFW_KEY_A, "Jump", false);
    // Duck is bound to a key that stays up, which separates an action that exists but is idle from
    // the unknown action Fly, whose query also gives false but logs a message.
    Input::AddAction(GLFW_KEY_B, "Duck", false);
    Cases({
        {"assert(Input.IsKeyDown(Input.KEY_A) and Input.IsKeyPressed(Input.KEY_A))\n"
         "assert(not Input.IsKeyReleased(Input.KEY_A) and not Input.IsKeyDown(Input.KEY_B))"},
        // Mouse buttons: as codes 500-507 through the key queries, as 0-7 through the mouse queries.
        {"assert(Input.IsKeyDown(Input.MOUSE_BUTTON_LEFT) and Input.IsMouseButtonDown(0))\n"
         "assert(Input.IsMouseButtonPressed(0) and not Input.IsMouseButtonDown(Input.MOUSE_BUTTON_LEFT))"},
        {"assert(not Input.IsKeyDown(400) and not Input.IsKeyPressed(400) and not Input.IsKeyReleased(400))\n"
         "assert(not Input.IsKeyDown(-1) and not Input.IsMouseButtonDown(8))"},
        // A code beyond 32 bits is no code, not the key its low bits name.
        {"assert(not Input.IsKeyDown((1 << 32) + 65) and not Input.IsMouseButtonDown((1 << 32)))"},
        {"Input.IsKeyDown(65.5)", "number has no integer representation"},
        {"Input.IsKeyDown()", "number expected"},
        {"assert(Input.IsActionDown('Jump') and Input.IsActionPressed('Jump') and not Input.IsActionDown('Duck'))"},
        {"assert(Input.IsActionDown('Fly') == false)", "", "[Message]: Action Fly not found"},
    });

    // Edges end with the frame; a release is seen as such.
    Input::EndFrame();
    // The release comes after EndFrame, so the press edge is already gone and only the release
    // edge is left to see.
    Input::KeyCallback(nullptr, GLFW_KEY_A, 0, GLFW_RELEASE, 0);
    Cases({{"assert(not Input.IsKeyPressed(Input.KEY_A) and Input.IsKeyReleased(Input.KEY_A))\n"
            "assert(Input.IsActionReleased('Jump') and not Input.IsActionDown('Jump'))"}});

    // Gamepad button 5 of joystick 0 is code 355.
    Input::SetGamepadSource([] { return std::vector<unsigned char>{0, 0, 0, 0, 0, 1}; });
    // The source reports six buttons with only index 5 held. Codes start at 350, so 350 + 5 = 355
    // is down while 354, index 4, is up. A frame ends between setting the source and asking for
    // its buttons.
    Input::EndFrame();
    Cases({{"assert(Input.IsKeyDown(355) and not Input.IsKeyDown(354))"}});
}

// Centred and normal-centred positions have y growing upwards from the window's centre.
TEST_F(InputAPITest, CursorPositionsInFourForms)
{
    // The top left corner. The expected values fit a window of 1920 by 1080: centred x is 0 - 960
    // = -960 and centred y is 540 - 0 = 540.
    Input::CursorPosCallback(nullptr, 0.0, 0.0);
    Cases({
        {"local p = Input.GetCursorPos(); assert(p.x == 0 and p.y == 0)"},
        {"local p = Input.GetCursorPos_Centered(); assert(p.x == -960 and p.y == 540)"},
        {"local p = Input.GetCursorPos_Normalized(); assert(p.x == 0 and p.y == 0)"},
        {"local p = Input.GetCursorPos_NormalCenter(); assert(p.x == -1 and p.y == 1)"},
    });
    // The opposite corner: centred y is 540 - 1080 = -540, while the plain and normalized forms
    // keep y growing downwards and give 1080 and 1.
    Input::CursorPosCallback(nullptr, 1920.0, 1080.0);
    Cases({
        {"local p = Input.GetCursorPos(); assert(p.x == 1920 and p.y == 1080)"},
        {"local p = Input.GetCursorPos_Centered(); assert(p.x == 960 and p.y == -540)"},
        {"local p = Input.GetCursorPos_Normalized(); assert(p.x == 1 and p.y == 1)"},
        {"local p = Input.GetCursorPos_NormalCenter(); assert(p.x == 1 and p.y == -1)"},
    });
}
