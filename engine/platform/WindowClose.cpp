#include "engine/platform/WindowClose.h"

#include <GLFW/glfw3.h>

#include "engine/platform/DisplayLoss.h"
#include "engine/platform/GlfwX11.h"

namespace
{
    struct CloseRequest
    {
        Window window;
        Atom protocols;
        Atom deleteWindow;
    };

    Bool IsCloseRequest(Display*, XEvent* event, XPointer argument)
    {
        const auto* request = reinterpret_cast<const CloseRequest*>(argument);
        const XClientMessageEvent& message = event->xclient;
        return event->type == ClientMessage && message.window == request->window &&
               message.message_type == request->protocols && message.format == 32 &&
               static_cast<Atom>(message.data.l[0]) == request->deleteWindow;
    }
}

namespace Platform
{
    bool TakeCloseRequest(GLFWwindow* window)
    {
        // Nobody can play on without a display (the window system may have let its window go by
        // now). Its connection is not called again: Xlib holds it for the thread that met the loss,
        // and a call here would wait for good.
        if (DisplayLost())
            return true;
        if (window == nullptr)
            return false;
        if (glfwWindowShouldClose(window))
            return true; // one already read from the queue
        Display* display = glfwGetX11Display();
        if (display == nullptr)
            return false;
        CloseRequest request{glfwGetX11Window(window), XInternAtom(display, "WM_PROTOCOLS", False),
                             XInternAtom(display, "WM_DELETE_WINDOW", False)};
        XEvent event;
        return XCheckIfEvent(display, &event, &IsCloseRequest, reinterpret_cast<XPointer>(&request)) == True ||
               DisplayLost();
    }
}
