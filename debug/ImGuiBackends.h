#pragma once

struct GLFWwindow;
struct ImGuiContext;

// The program's Dear ImGui context on the game window, shared by the debug system and the editor
// host: GLFW and OpenGL 3 back ends ("#version 450"), dark colours. Keys, characters and mouse events
// reach ImGui through an input queue (debug/ImGuiInputQueue.h) fed by the window's callbacks, so a
// tap or a double click within one slow frame is not lost. What ImGui keeps between runs is in
// "imgui.ini" of the working folder (debug/ImGuiSettingsFile.h): read at the first frame, written
// when ImGui asks and as the context ends.
namespace ImGuiBackends
{
    // Creates a context, makes it current and installs both back ends and the input queue on the
    // window; the queue passes every event on to the callbacks the window had before. Null without a
    // window.
    ImGuiContext* Create(GLFWwindow* window);
    // The back ends' new frame, this frame's share of the queued input, then ImGui's new frame, in the
    // current context.
    void NewFrame();
    // Ends the frame and draws it into the bound framebuffer.
    void Render();
    // Input events the queue holds for later frames (none without a window).
    unsigned long InputWaiting();
    // Closes the back ends, puts the window's earlier callbacks back and destroys the context. Null
    // does nothing.
    void Destroy(ImGuiContext* context);
}
