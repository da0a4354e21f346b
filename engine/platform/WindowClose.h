#pragma once

struct GLFWwindow;

namespace Platform
{
    // Takes the window manager's request to close the window (WM_DELETE_WINDOW) from the window
    // system's event queue, for a thread other than the main one while the main thread is held up
    // and polls no events: true when there was one (and then nothing else will see it), and when the
    // display is gone (DisplayLoss.h), which ends the game as a close does. Safe on any thread: the
    // window system's connection locks itself (GLFW makes it so).
    bool TakeCloseRequest(GLFWwindow* window);
}
