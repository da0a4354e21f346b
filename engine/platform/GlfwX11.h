#pragma once
// Only for files kept out of unity builds: Xlib's header defines macros (None, Bool, Status) that
// other files use as names.
#include <X11/Xlib.h>

struct GLFWwindow;

// GLFW's native access (glfw3native.h), declared here: its header also pulls in the XRandR headers,
// for functions this program does not use.
extern "C"
{
    Display* glfwGetX11Display(void);
    Window glfwGetX11Window(GLFWwindow* window);
}
