#pragma once
#include <chrono>
#include <cstddef>
#include <optional>

#include "scripting/bind/Watchdog.h"

struct lua_State;

namespace luabridge
{
    // Bounds the time of Lua code that C++ runs. Held around a call into Lua: the outermost one on
    // this thread starts the clock, and once the limit has passed, the running Lua code fails with
    // a Lua error ("<script>.<function> ran past the time limit of 5 s and was stopped") at its next
    // check, and at every instruction after it, so a script's own pcall cannot keep it running.
    // Nested calls share the outermost call's time. The time is the processor time the thread
    // spends on the call (time spent waiting for a processor on a busy machine does not count, nor
    // does a library call blocked on something outside, which only the Watchdog sees). A count hook
    // reads the clock every few thousand instructions; while no limit is held the state carries no hook. The hook
    // cannot reach a library function that runs long, nor a finalizer (Lua runs those with hooks off): the outermost
    // call is also shown to the Watchdog, which reports what runs on, and which, once it has counted
    // the call's processor time past the limit, has the next Lua instruction checked, so that a loop
    // around a slow library call (a few instructions a call) is stopped as that call returns.
    class CallTimeLimit
    {
    public:
        // owner and function name the call in the message (either may be null).
        explicit CallTimeLimit(lua_State* L, const char* owner = nullptr, const char* function = nullptr);
        ~CallTimeLimit();
        CallTimeLimit(const CallTimeLimit&) = delete;
        CallTimeLimit& operator=(const CallTimeLimit&) = delete;

        // True once the outermost call's time has run out (until that call ends).
        static bool Expired();
        // How many calls on this thread have been stopped so far: a caller compares it before and
        // after a call to learn whether the call was stopped.
        static unsigned StopCount();
        // Whether an error seen now should be logged: false only for a repeat of the stop of an
        // expired call that has already been logged, so one runaway call is logged once.
        static bool ClaimReport();

        // The limit for each outermost call: 5 s unless set; zero or less turns it off.
        static void SetLimit(std::chrono::milliseconds limit);
        static std::chrono::milliseconds Limit();

    private:
        lua_State* state = nullptr;
        bool counted = false;   // this object holds a place in the nesting
        bool installed = false; // this object put the hook on the state
        static constexpr std::size_t NotRunning = ~std::size_t(0);
        std::size_t runningMark = NotRunning; // its state's place among the running threads
        std::optional<Watchdog::Watch> shown; // to the watchdog: the outermost call only
    };
} // namespace luabridge
