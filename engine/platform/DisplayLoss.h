#pragma once
#include <functional>

namespace Platform
{
    // The X server that shows the window can go away under the program at any moment: a logout, a
    // display server that crashed or was restarted, a remote desktop closed. Xlib's own answer ends
    // the process at once ("X connection to :0 broken", exit 1), before any save or recovery copy is
    // written. Here a loss is only noted, and the program ends through its shutdown, as a quit
    // signal ends it; nothing calls the window library or OpenGL on the display again (the window
    // system sees to it: WindowSystem::DisplayGone).

    // Makes a call of the window library on the display, and leaves it where it meets the display's
    // loss, as Xlib's manual has a program leave a broken connection (its handler does not return
    // into the library). The library reads the display's answers without looking whether there were
    // any (a video mode read from the dead connection ends the process), and so does the OpenGL
    // driver as it sets itself up in the window's creation; the driver reads some answers through
    // xcb, which tells Xlib nothing, so a fault during the call while the connection is closed is
    // the loss met there too. Any other fault is the crash it is. True when the call returned; false
    // when it was left, and DisplayLost() then says so. Not for a call whose locks later calls take
    // (the driver's once a context exists: binding it, the swap, the window's end), nor the event
    // poll, which calls the program back: those go on from a loss, and nothing after it calls the
    // library again. Nothing in `call` may own what needs destroying while it asks the display. Call it
    // on the thread that drives the window.
    bool LeaveAtLoss(const std::function<void()>& call);

    // Starts the window library (glfwInit), which opens its connection to the display and asks it
    // much. Xlib cannot be told to leave a connection be until it exists, so the start is left at a
    // loss (LeaveAtLoss): true when `start` returned true; false when it did not, and DisplayLost()
    // says whether the display went. Call it once, before anything else connects to a display.
    bool StartWindowLibrary(int (*start)());

    // From here on a loss of the window library's display (GLFW's) is noted, and Xlib returns to the
    // call that met it; each later call on that display returns without reaching it (on another
    // thread than the one that met the loss, it waits for good: so nothing calls it once
    // DisplayLost says so). Call it once the library has started.
    void WatchDisplayLoss();

    // Whether the display is gone: a call met the loss, or the server has closed its end of the
    // connection. Safe on any thread.
    bool DisplayLost();
    // The program has seen the loss (the window system says so): nothing may call the display from
    // here on. A test's display that ends (DisplayStep) is told at the process's end how many
    // requests were made on it after this all the same.
    void NoteDisplayLossSeen();

    // The display's name (":0"); empty before the window library has started.
    const char* WatchedDisplayName();

    // A test's display server that ends at a moment it chooses: with MARROWFEN_LOSE_DISPLAY_AT set to
    // a step's name, the program cuts its own connection to the display when it reaches that step, as
    // a server that ends cuts it, and says so on standard error; the next call that reaches the display
    // meets the loss. Nothing else is done: it can only end the program as a lost display ends it.
    // Each step of the start and of the ending that may meet the display is named here as it begins
    // (WindowSystem::AskDisplay names those of the window library's calls).
    void DisplayStep(const char* step);
}
