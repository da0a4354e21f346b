#pragma once
#include <functional>
#include <string>

namespace luabridge
{
    // A thread that watches the Lua work of the thread that started it, for what CallTimeLimit
    // cannot stop. The limit's count hook runs only between Lua instructions, so two kinds of work
    // run on past it: one long call of a library function written in C (string.find with a
    // pattern that backtracks for years), and a finalizer (`__gc`), during which Lua turns hooks
    // off. Once the outermost piece of work has run for twice the time limit (the time its thread
    // spent waiting for a processor on a busy machine not counted), the watchdog logs it
    // by name, once; work marked as ending the process (the close of the state at shutdown, which
    // runs every finalizer) ends the process instead of hanging it for good, and other work ends
    // it when the user asks to close the frozen game (SetCloseWhileStuck). Either way the program
    // writes the save documents first. Nothing is watched while the time limit is off.
    class Watchdog
    {
    public:
        // Watches the calling thread's work from now on (a second call only moves the watch).
        static void Start();
        // Ends the thread; the work of no thread is watched until the next Start.
        static void Stop();

        // Held around a piece of Lua work on the watched thread; only the outermost one counts,
        // and on any other thread it does nothing. CallTimeLimit holds one for each outermost call.
        // `pastLimit` is called on the watchdog's thread, at each of its readings while the work
        // runs, once the work's processor time is past the limit (while the system keeps the
        // thread's counts, /proc/self/task/<id>/schedstat); it must be quick.
        class Watch
        {
        public:
            explicit Watch(const std::string& name, bool endProcessWhenStuck = false,
                           std::function<void()> pastLimit = nullptr);
            ~Watch();
            Watch(const Watch&) = delete;
            Watch& operator=(const Watch&) = delete;

        private:
            bool counted = false;
        };

        // What ends the process (Platform::EndProcessNow by default: by the quit signal that asked
        // for the end, if one did), called on the watchdog's thread with the exit status. Tests put
        // a function of their own.
        static void SetProcessEnd(std::function<void(int status)> end);

        // After it has reported work that runs on, the game is frozen, and the main thread never
        // sees the user ask to close it. From then on the watchdog asks `closeRequested` (on its
        // own thread, every period, so it must be safe there and quick); once it says yes, it
        // runs `beforeEnd` (the program writes the save documents) and ends the process with
        // status 1 (or by the quit signal that asked, see SetProcessEnd), as it ends a close of the
        // state that never ends, `beforeEnd` first there too.
        static void SetCloseWhileStuck(std::function<bool()> closeRequested, std::function<void()> beforeEnd);
    };
} // namespace luabridge
