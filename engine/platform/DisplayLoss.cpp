#include "engine/platform/DisplayLoss.h"

#include <atomic>
#include <cstdio>

#include "engine/platform/GlfwX11.h"

namespace Platform
{
    namespace
    {
        std::atomic<Display*> watched{nullptr};
        std::atomic<bool> lost{false};
        char watchedName[256] = {};

        // Called first, on the thread whose call met the broken connection. Xlib's own handler only
        // prints its line; the log says what follows instead.
        int OnConnectionBroken(Display* display)
        {
            if (display == watched.load())
                lost.store(true);
            return 0;
        }

        // Called next, in place of Xlib's exit: returning keeps the process, and Xlib leaves the
        // connection alone from now on.
        void OnConnectionEnd(Display*, void*) { lost.store(true); }
    }

    void WatchDisplayLoss()
    {
        Display* display = glfwGetX11Display();
        if (display == nullptr)
            return;
        std::snprintf(watchedName, sizeof watchedName, "%s", DisplayString(display));
        watched.store(display);
        XSetIOErrorHandler(&OnConnectionBroken);
        XSetIOErrorExitHandler(display, &OnConnectionEnd, nullptr);
    }

    bool DisplayLost() { return lost.load(); }

    const char* WatchedDisplayName() { return watchedName; }
}
