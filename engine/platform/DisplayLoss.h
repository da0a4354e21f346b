#pragma once

namespace Platform
{
    // The X server that shows the window can go away under the program: a logout, a display server
    // that crashed or was restarted, a remote desktop closed. Xlib's own answer ends the process at
    // once ("X connection to :0 broken", exit 1), before any save or recovery copy is written. From
    // WatchDisplayLoss on, the loss of the window's display is only noted, and Xlib returns to the
    // call that met it; each later call on that display returns without reaching it (on another
    // thread than the one that met the loss, it waits for good: so nothing calls it once
    // DisplayLost says so). The window system then ends the program through its shutdown, as a quit
    // signal does, and nothing calls the window library or OpenGL on the display again.
    // Call it once the window's display is open (GLFW's).
    void WatchDisplayLoss();

    // Whether the watched display is gone. Safe on any thread.
    bool DisplayLost();

    // The watched display's name (":0"); empty before WatchDisplayLoss.
    const char* WatchedDisplayName();
}
