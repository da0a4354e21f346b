#pragma once

struct GLFWwindow;
struct ImGuiContext;

// The program's Dear ImGui context on the game window, shared by the debug system and the editor
// host: GLFW and OpenGL 3 back ends ("#version 450"), dark colours.
namespace ImGuiBackends
{
    // Creates a context, makes it current and installs both back ends on the window; they forward
    // every event to the callbacks the window had before. Null without a window.
    ImGuiContext* Create(GLFWwindow* window);
    // The back ends' new frame, then ImGui's, in the current context.
    void NewFrame();
    // Ends the frame and draws it into the bound framebuffer.
    void Render();
    // Closes the back ends and destroys the context. Null does nothing.
    void Destroy(ImGuiContext* context);
}
