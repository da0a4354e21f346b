#pragma once

namespace Platform
{
    // The time the display server stamped on each mouse button press and release, as the window
    // library reads them from the display. A program that draws slowly polls its events a frame
    // apart, so the time it receives a click says little about when it was made: a double click
    // made 100 ms apart can come to it in two polls half a second apart. The server's stamp is the
    // user's time.

    // Starts noting the stamps of the window library's display (GLFW's, on X). False when there is
    // no such display; then ButtonTime has nothing to give. Call it once the library has started,
    // on the thread that drives the window; again is harmless.
    bool NoteButtonTimes();

    // The stamp, in seconds of the server's clock, of the next noted change of that button (GLFW's
    // number) to down or up: call it from the window library's mouse button callback, which the
    // library calls for each press and release in the order the server sent them. Changes noted
    // before it that are not of that button are passed over (the library hands no callback for
    // them). When none was noted, the newest stamp known; a negative number before any. Safe on
    // any thread.
    double ButtonTime(int button, bool down);
}
