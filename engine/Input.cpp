/*
 * Collects keyboard, mouse and gamepad state and answers queries by code, mouse button or action
 * name. Window callbacks write keys, buttons and the cursor as events arrive, while the gamepad is
 * polled in EndFrame, which also ends the life of the press and release edges. Around the fixed
 * steps, BeginFixedSteps turns presses already let go into a countdown and EndFixedStep runs it
 * down, so that a short tap still reads as down. All of this shares one process-wide state without
 * locking.
 */
#include "engine/Input.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "engine/LogSystem.h"
#include "engine/WindowSystem.h"

namespace
{
    struct InputState
    {
        // Each entry is a set of Bits flags. Indices 0-349 are keys and 350-357 are mouse buttons
        // 0-7.
        std::array<int, Input::KeyCount> keys{};
        std::array<int, Input::GamepadButtons> gamepad{};
        // Keys and mouse buttons pressed or let go since the fixed steps last began, and how many
        // more fixed steps a tap counts as down.
        std::array<bool, Input::KeyCount> changed{};
        std::array<int, Input::KeyCount> tapLeft{};
        float cursorX = 0.0f;
        float cursorY = 0.0f;
        std::map<std::string, InputAction> actions;
        std::function<std::vector<unsigned char>()> gamepadSource;
        std::function<void(const std::string&)> commandExecutor;
    };

    InputState& State()
    {
        static InputState state;
        return state;
    }

    // Without an interface context nothing is captured.
    bool InterfaceWantsKeyboard() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard; }
    bool InterfaceWantsMouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

    // Maps a query code to its entry, or to null when the code names nothing. Mouse codes are
    // shifted down by 150, so 500 reads keys[350]. Gamepad codes end at index 14, although
    // EndFrame also stores index 15.
    const int* Select(int code)
    {
        auto& s = State();
        if (code < 0)
            return nullptr;
        if (code <= 349)
            return &s.keys[code];
        if (code <= 364)
            return &s.gamepad[code - 350];
        if (code >= 500 && code <= 507)
            return &s.keys[code - 150];
        return nullptr;
    }

    bool TapDown(int keyIndex)
    {
        return State().tapLeft[static_cast<std::size_t>(keyIndex)] > 0;
    }

    bool Test(int code, int bit)
    {
        const int* entry = Select(code);
        if (entry == nullptr)
            return false;
        if ((*entry & bit) != 0)
            return true;
        // Turns the code into an index of the tap countdown. Gamepad codes give -1 because taps
        // are tracked for keys and mouse buttons only.
        const int keyIndex = code <= 349 ? code : (code >= 500 ? code - 150 : -1);
        return bit == Input::Down && keyIndex >= 0 && TapDown(keyIndex);
    }

    // Reads the same entries as codes 500-507, but takes the plain button number 0-7.
    bool TestMouse(int button, int bit)
    {
        if (button < 0 || button > 7)
            return false;
        return (State().keys[350 + button] & bit) != 0 || (bit == Input::Down && TapDown(350 + button));
    }

    bool TestAction(const std::string& name, int bit)
    {
        // Checked first because operator[] below would otherwise create an empty action under an
        // unknown name.
        if (!Input::HasAction(name))
            return false;
        for (int code : State().actions[name].codes)
            if (code >= 0 && Test(code, bit))
                return true;
        return false;
    }

    // The edge bits pile up until EndFrame: a press and release within one frame takes an entry
    // from 0 to 3 and then to 6, so both edges are seen though the key is no longer down.
    void Press(int& entry) { entry |= Input::Down | Input::Pressed; }
    void Release(int& entry)
    {
        entry &= ~Input::Down;
        entry |= Input::Released;
    }

    // Standard gamepad layout when the joystick has a mapping, else its raw buttons.
    std::vector<unsigned char> GlfwGamepadButtons()
    {
        GLFWgamepadstate gamepadState;
        if (glfwJoystickIsGamepad(GLFW_JOYSTICK_1) && glfwGetGamepadState(GLFW_JOYSTICK_1, &gamepadState))
            return std::vector<unsigned char>(std::begin(gamepadState.buttons), std::end(gamepadState.buttons));
        int count = 0;
        const unsigned char* buttons = glfwGetJoystickButtons(GLFW_JOYSTICK_1, &count);
        if (buttons == nullptr || count <= 0)
            return {};
        // Copied because the array belongs to GLFW.
        return std::vector<unsigned char>(buttons, buttons + count);
    }

    float WindowWidth() { return static_cast<float>(WindowSystem::Get().width); }
    float WindowHeight() { return static_cast<float>(WindowSystem::Get().height); }
}

namespace Input
{
    void KeyCallback(GLFWwindow*, int key, int, int action, int)
    {
        // GLFW reports a key it does not know as -1, which must not become an index.
        if (InterfaceWantsKeyboard() || key < 0 || key > 349)
            return;
        auto& s = State();
        // Key repeats are neither press nor release, so they leave the state as it is.
        if (action == GLFW_PRESS || action == GLFW_RELEASE)
            s.changed[static_cast<std::size_t>(key)] = true;
        if (action == GLFW_PRESS)
        {
            Press(s.keys[key]);
            // Collected first: a command may bind new actions while we walk the map.
            std::vector<std::string> commands;
            for (const auto& [name, inputAction] : s.actions)
                if (inputAction.consoleCommand)
                    for (int code : inputAction.codes)
                        if (code == key)
                            commands.push_back(name);
            // Commands run at once, inside the callback, in order of action name. An action that
            // lists the key twice runs twice.
            for (const auto& command : commands)
            {
                LogMessage("Ran Console Command: %s", command.c_str());
                if (s.commandExecutor)
                    s.commandExecutor(command);
            }
        }
        else if (action == GLFW_RELEASE)
        {
            Release(s.keys[key]);
        }
    }

    void MouseButtonCallback(GLFWwindow*, int button, int action, int)
    {
        if (InterfaceWantsMouse() || button < 0 || button > 7)
            return;
        int& entry = State().keys[350 + button];
        if (action == GLFW_PRESS || action == GLFW_RELEASE)
            State().changed[static_cast<std::size_t>(350 + button)] = true;
        if (action == GLFW_PRESS)
            Press(entry);
        else if (action == GLFW_RELEASE)
            Release(entry);
    }

    void CursorPosCallback(GLFWwindow*, double x, double y)
    {
        // While the interface has the mouse, the cursor queries keep answering with the last
        // position stored.
        if (InterfaceWantsMouse())
            return;
        State().cursorX = static_cast<float>(x);
        State().cursorY = static_cast<float>(y);
    }

    bool IsKeyDown(int code) { return Test(code, Down); }
    bool IsKeyPressed(int code) { return Test(code, Pressed); }
    bool IsKeyReleased(int code) { return Test(code, Released); }
    bool IsMouseButtonDown(int button) { return TestMouse(button, Down); }
    bool IsMouseButtonPressed(int button) { return TestMouse(button, Pressed); }
    bool IsMouseButtonReleased(int button) { return TestMouse(button, Released); }

    glm::vec2 GetCursorPos() { return {State().cursorX, State().cursorY}; }

    // Pixels from the window's centre with y pointing up: in an 800x600 window the top left corner
    // gives (-400, 300).
    glm::vec2 GetCursorPos_Centered()
    {
        const float w = WindowWidth(), h = WindowHeight();
        return {State().cursorX - w * 0.5f, h * 0.5f - State().cursorY};
    }

    // Fractions of the window size from the top left corner, with y pointing down.
    glm::vec2 GetCursorPos_Normalized()
    {
        return {State().cursorX / WindowWidth(), State().cursorY / WindowHeight()};
    }

    // From -1 to 1 across the window with y pointing up: the cursor at (600, 150) in an 800x600
    // window gives (0.5, 0.5).
    glm::vec2 GetCursorPos_NormalCenter()
    {
        const float w = WindowWidth(), h = WindowHeight();
        return {(State().cursorX - w * 0.5f) * 2.0f / w, (h * 0.5f - State().cursorY) * 2.0f / h};
    }

    // A miss is logged, so asking for an unknown action every frame writes a line every frame.
    bool HasAction(const std::string& name)
    {
        if (State().actions.count(name))
            return true;
        LogMessage("Action %s not found", name.c_str());
        return false;
    }

    bool IsActionDown(const std::string& name) { return TestAction(name, Down); }
    bool IsActionPressed(const std::string& name) { return TestAction(name, Pressed); }
    bool IsActionReleased(const std::string& name) { return TestAction(name, Released); }

    // Adds the code to an existing action or creates one. The flag of the latest call holds for
    // all codes of the action.
    void AddAction(int code, const std::string& name, bool consoleCommand)
    {
        InputAction& action = State().actions[name];
        action.consoleCommand = consoleCommand;
        action.codes.push_back(code);
    }

    void EndFrame()
    {
        auto& s = State();
        const std::vector<unsigned char> buttons = s.gamepadSource ? s.gamepadSource() : GlfwGamepadButtons();
        const std::size_t count = std::min<std::size_t>(buttons.size(), GamepadButtons);
        for (std::size_t i = 0; i < count; ++i)
        {
            int& entry = s.gamepad[i];
            // Last poll's edges go first, but Down stays, since comparing it with the new button
            // state is what yields the new edges. Those then last until the next EndFrame, whereas
            // key edges are cleared below.
            entry &= ~(Pressed | Released);
            if (buttons[i] == GLFW_PRESS)
            {
                if (!(entry & Down))
                {
                    entry |= Pressed;
                    std::printf("Key %zu Pressed\n", i);
                }
                entry |= Down;
            }
            else
            {
                if (entry & Down)
                {
                    entry |= Released;
                    std::printf("Key %zu Released\n", i);
                }
                entry &= ~Down;
            }
        }
        std::fflush(stdout);
        for (int& entry : s.keys)
            entry &= ~(Pressed | Released);
    }

    void BeginFixedSteps(int steps)
    {
        auto& s = State();
        // At least 1 and at most TapSteps: 0 steps give 1, 3 give 3 and 20 give 6. With no steps
        // this frame the 1 is not counted down, so it is left for the next frame.
        const int tap = std::clamp(steps, 1, TapSteps);
        for (std::size_t i = 0; i < s.keys.size(); ++i)
        {
            if (!s.changed[i])
                continue;
            s.changed[i] = false;
            // A key that changed but is down again needs no countdown, as its Down bit already
            // answers. One that is up was down at some point since the last call and gets the tap.
            s.tapLeft[i] = (s.keys[i] & Down) ? 0 : tap;
        }
    }

    // Must follow each fixed step, or a tap would go on reading as down.
    void EndFixedStep()
    {
        for (int& left : State().tapLeft)
            left = std::max(0, left - 1);
    }

    // Replaces the previous executor. With an empty one, command actions are still logged but run
    // nothing.
    void SetCommandExecutor(std::function<void(const std::string&)> executor)
    {
        State().commandExecutor = std::move(executor);
    }

    void SetGamepadSource(std::function<std::vector<unsigned char>()> source)
    {
        State().gamepadSource = std::move(source);
    }

    // Clears bindings and both hooks too, so a test must install its own again.
    void ResetForTests()
    {
        auto& s = State();
        s.keys.fill(0);
        s.gamepad.fill(0);
        s.changed.fill(false);
        s.tapLeft.fill(0);
        s.cursorX = s.cursorY = 0.0f;
        s.actions.clear();
        s.gamepadSource = nullptr;
        s.commandExecutor = nullptr;
    }
}
