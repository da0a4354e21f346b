#include "debug/ImGuiInputQueue.h"

#include <algorithm>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace
{
    bool IsModifier(int key) { return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER; }

    // A key going down that leaves the frame with Ctrl held and Alt not (the frame reads its
    // modifiers from a press's own, else from the keys' state).
    bool HoldsCtrlWithoutAlt(int key, bool down, int mods)
    {
        if (!down)
            return false;
        if (key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_RIGHT_CONTROL)
            return true;
        return !IsModifier(key) && mods >= 0 && (mods & GLFW_MOD_CONTROL) != 0 && (mods & GLFW_MOD_ALT) == 0;
    }

    // Whether the next new frame of the current context hands the keyboard focus to a field by
    // keyboard navigation: a focus request (SetKeyboardFocusHere, Tab) or an activation waits.
    bool FocusRequested()
    {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        return (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0) || g.NavNextActivateId != 0;
    }
}

void ImGuiInputQueue::AddKey(int key, bool down, int mods)
{
    if (key >= 0 && key < static_cast<int>(keys.size()))
        events.push_back({Kind::Key, key, down, 0.0f, 0.0f, mods});
}

void ImGuiInputQueue::AddCharacter(unsigned int codepoint)
{
    events.push_back({Kind::Character, static_cast<int>(codepoint)});
}

void ImGuiInputQueue::AddMouseButton(int button, bool down, double time)
{
    if (button >= 0 && button < static_cast<int>(buttons.size()))
        events.push_back({Kind::Button, button, down, 0.0f, 0.0f, -1, time});
}

void ImGuiInputQueue::AddMousePosition(float x, float y)
{
    events.push_back({Kind::Move, 0, false, x, y});
}

void ImGuiInputQueue::AddMouseLeave()
{
    events.push_back({Kind::Leave});
}

void ImGuiInputQueue::AddMouseWheel(float x, float y)
{
    events.push_back({Kind::Wheel, 0, false, x, y});
}

bool ImGuiInputQueue::Fits(const Event& event, const Frame& frame, bool holdCharacters) const
{
    switch (event.kind)
    {
    case Kind::Key:
        // A text field takes no character in a frame in which Ctrl is held without Alt: a Ctrl, or a
        // chord pressed with it (Ctrl+S right after the last letter), waits for the next frame.
        return !frame.keyChanged[event.code] &&
               !(frame.tookCharacters && HoldsCtrlWithoutAlt(event.code, event.down, event.mods));
    case Kind::Character:
        return !holdCharacters && !frame.buttonsChanged && frame.keyPresses - (frame.lastWasKeyPress ? 1 : 0) == 0;
    case Kind::Button:
        return !frame.buttonChanged[event.code] && !frame.moved;
    case Kind::Move:
    case Kind::Leave:
        return !frame.buttonsChanged && !frame.wheeled;
    case Kind::Wheel:
        return !frame.buttonsChanged && !frame.moved;
    }
    return false;
}

void ImGuiInputQueue::Take(const Event& event, Frame& frame, ImGuiIO& io)
{
    frame.lastWasKeyPress = false;
    switch (event.kind)
    {
    case Kind::Key:
        if (keys[event.code] == event.down)
            break;
        keys[event.code] = event.down;
        frame.keyChanged[event.code] = true;
        if (event.down && !IsModifier(event.code))
        {
            ++frame.keyPresses;
            frame.lastWasKeyPress = true;
            frame.pressMods = event.mods;
        }
        break;
    case Kind::Character:
        io.AddInputCharacter(static_cast<unsigned int>(event.code));
        frame.tookCharacters = true;
        break;
    case Kind::Button:
        if (buttons[event.code] == event.down)
            break;
        buttons[event.code] = event.down;
        frame.buttonChanged[event.code] = frame.buttonsChanged = true;
        if (event.down)
        {
            const std::optional<double> last = lastPress[event.code];
            frame.repeatedPress[event.code] =
                last && event.time >= *last && event.time - *last < io.MouseDoubleClickTime;
            lastPress[event.code] = event.time;
        }
        break;
    case Kind::Move:
        frame.moved = frame.moved || !cursorKnown || cursorX != event.x || cursorY != event.y;
        cursorX = event.x;
        cursorY = event.y;
        cursorKnown = true;
        break;
    case Kind::Leave:
        frame.moved = frame.moved || cursorKnown;
        cursorKnown = false;
        break;
    case Kind::Wheel:
        io.MouseWheelH += event.x;
        io.MouseWheel += event.y;
        frame.wheeled = true;
        break;
    }
}

void ImGuiInputQueue::Feed(ImGuiIO& io)
{
    const bool holdCharacters = FocusRequested();
    Frame frame;
    std::size_t taken = 0;
    while (taken < events.size() && Fits(events[taken], frame, holdCharacters))
        Take(events[taken++], frame, io);
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(taken));

    std::copy(keys.begin(), keys.end(), io.KeysDown);
    if (frame.pressMods >= 0)
    {
        io.KeyCtrl = (frame.pressMods & GLFW_MOD_CONTROL) != 0;
        io.KeyShift = (frame.pressMods & GLFW_MOD_SHIFT) != 0;
        io.KeyAlt = (frame.pressMods & GLFW_MOD_ALT) != 0;
        io.KeySuper = (frame.pressMods & GLFW_MOD_SUPER) != 0;
    }
    else
    {
        io.KeyCtrl = keys[GLFW_KEY_LEFT_CONTROL] || keys[GLFW_KEY_RIGHT_CONTROL];
        io.KeyShift = keys[GLFW_KEY_LEFT_SHIFT] || keys[GLFW_KEY_RIGHT_SHIFT];
        io.KeyAlt = keys[GLFW_KEY_LEFT_ALT] || keys[GLFW_KEY_RIGHT_ALT];
        io.KeySuper = keys[GLFW_KEY_LEFT_SUPER] || keys[GLFW_KEY_RIGHT_SUPER];
    }
    std::copy(buttons.begin(), buttons.end(), io.MouseDown);
    if (cursorKnown)
        io.MousePos = ImVec2(cursorX, cursorY);
    // ImGui counts a press as the next of a run of clicks when its own clock (advanced by this frame's
    // DeltaTime as the frame begins) says the last click came within the double-click time: the time
    // it holds for the last click is set so that ImGui's answer is the window system's.
    const double frameTime = ImGui::GetTime() + io.DeltaTime;
    for (std::size_t button = 0; button < buttons.size(); ++button)
        if (frame.buttonChanged[button] && buttons[button])
            io.MouseClickedTime[button] =
                frame.repeatedPress[button] ? frameTime : frameTime - io.MouseDoubleClickTime - 1.0;
    // A double click ends its run of clicks, as the desktop's own does: the next click begins a new
    // run. Otherwise a folder double-clicked open and then the file that comes up under the pointer
    // count as a third and a fourth click, and the file never opens.
    for (ImU16& count : io.MouseClickedLastCount)
        if (count >= 2)
            count = 0;
}
