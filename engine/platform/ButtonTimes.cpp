#include "engine/platform/ButtonTimes.h"

#include <cstdint>
#include <deque>
#include <mutex>

#include "engine/platform/GlfwX11.h"
// XESetWireToEvent: the hook Xlib calls as it turns each event read from the server into an XEvent.
#include <X11/Xlibint.h>

namespace
{
    struct Noted
    {
        int button; // GLFW's number
        bool down;
        double seconds;
    };

    // Events may be read (and so noted) on another thread than the one that polls them: a thread
    // that looks for a close request reads the queue while the main thread is held up.
    struct State
    {
        std::mutex lock;
        std::deque<Noted> noted;
        Display* display = nullptr;
        Bool (*press)(Display*, XEvent*, xEvent*) = nullptr;
        Bool (*release)(Display*, XEvent*, xEvent*) = nullptr;
        bool stamped = false;
        std::uint32_t lastStamp = 0; // the server's milliseconds, which wrap after 49.7 days
        double seconds = -1.0;       // lastStamp, unwrapped
    };

    State& Get()
    {
        static State state;
        return state;
    }

    // More than a poll's worth of clicks never waits: what is still here then was not a click the
    // library handed on, and is let go.
    constexpr std::size_t MostNoted = 256;

    // X's buttons as GLFW numbers them: 1, 3 and 2 are left, right and middle, 4 to 7 the wheel (no
    // button callback), and 8 and up GLFW's fourth button and up.
    int GlfwButton(unsigned int button)
    {
        switch (button)
        {
        case Button1:
            return 0;
        case Button2:
            return 2;
        case Button3:
            return 1;
        default:
            return button >= 8 ? static_cast<int>(button) - 5 : -1;
        }
    }

    Bool Convert(Display* display, XEvent* event, xEvent* wire)
    {
        State& s = Get();
        const bool down = (wire->u.u.type & 0x7f) == ButtonPress;
        const Bool kept = (down ? s.press : s.release)(display, event, wire);
        const int button = GlfwButton(event->xbutton.button);
        if (kept && button >= 0)
        {
            const std::lock_guard<std::mutex> hold(s.lock);
            const auto stamp = static_cast<std::uint32_t>(event->xbutton.time);
            s.seconds = s.stamped ? s.seconds + static_cast<std::int32_t>(stamp - s.lastStamp) / 1000.0 : stamp / 1000.0;
            s.lastStamp = stamp;
            s.stamped = true;
            if (s.noted.size() == MostNoted)
                s.noted.pop_front();
            s.noted.push_back({button, down, s.seconds});
        }
        return kept;
    }
}

namespace Platform
{
    bool NoteButtonTimes()
    {
        Display* display = glfwGetX11Display();
        State& s = Get();
        if (display == nullptr)
            return false;
        if (s.display == display)
            return true;
        s.display = display;
        s.press = XESetWireToEvent(display, ButtonPress, Convert);
        s.release = XESetWireToEvent(display, ButtonRelease, Convert);
        return true;
    }

    double ButtonTime(int button, bool down)
    {
        State& s = Get();
        const std::lock_guard<std::mutex> hold(s.lock);
        while (!s.noted.empty())
        {
            const Noted next = s.noted.front();
            s.noted.pop_front();
            if (next.button == button && next.down == down)
                return next.seconds;
        }
        return s.seconds;
    }
}
