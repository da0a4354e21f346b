#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

struct GLFWwindow;

struct InputAction
{
    bool consoleCommand = false;
    std::vector<int> codes;
};

// Keyboard, mouse and gamepad state. Query codes: 0-349 keys, 350-364 gamepad buttons 0-14,
// 500-507 mouse buttons 0-7; every other code answers false.
namespace Input
{
    enum Bits : int
    {
        Down = 1,
        Pressed = 2,
        Released = 4,
    };

    inline constexpr int KeyCount = 358;      // 350 keys, then 8 mouse buttons
    inline constexpr int GamepadButtons = 16;
    // For how many fixed steps (a tenth of a second) a key or mouse button that was pressed and let
    // go between two polls of the window's events counts as down, at most the frame's own steps: the
    // events come together, so a frame cannot tell a short tap from one as long as itself.
    inline constexpr int TapSteps = 6;

    void KeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    void MouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    void CursorPosCallback(GLFWwindow* window, double x, double y);

    bool IsKeyDown(int code);
    bool IsKeyPressed(int code);
    bool IsKeyReleased(int code);
    bool IsMouseButtonDown(int button);
    bool IsMouseButtonPressed(int button);
    bool IsMouseButtonReleased(int button);

    glm::vec2 GetCursorPos();
    glm::vec2 GetCursorPos_Centered();
    glm::vec2 GetCursorPos_Normalized();
    glm::vec2 GetCursorPos_NormalCenter();

    bool HasAction(const std::string& name);
    bool IsActionDown(const std::string& name);
    bool IsActionPressed(const std::string& name);
    bool IsActionReleased(const std::string& name);
    void AddAction(int code, const std::string& name, bool consoleCommand);

    // The per-frame step run at the end of the scripting system's Update:
    // polls joystick 0, then clears the key and mouse edges.
    void EndFrame();

    // Around the fixed steps that simulate a frame's time (the engine's loop calls these). A key
    // held at the poll is down through every step; one that was down only between two polls (a tap,
    // or the end of a hold) counts as down for the first TapSteps of them, or the frame's steps when
    // fewer (one when the frame has none: it then counts in the next frame's), so a tap walks about
    // as far as a tap however slow the frame. IsKeyDown and IsMouseButtonDown answer so.
    void BeginFixedSteps(int steps);
    void EndFixedStep();

    // Where console-command actions are run (the console installs itself here).
    void SetCommandExecutor(std::function<void(const std::string&)> executor);

    // Test seams: the source of joystick 0's buttons, and a full reset.
    void SetGamepadSource(std::function<std::vector<unsigned char>()> source);
    void ResetForTests();
}
