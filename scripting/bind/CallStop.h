#pragma once
#include <cstddef>

struct lua_State;

// Stopping Lua work for another reason than its time (a script's os.exit), the way CallTimeLimit
// stops a call past its time, and reaching the Lua threads a call runs on. Kept apart from
// CallTimeLimit.h, which nearly every file includes.
namespace luabridge
{
    // Called from a C function that Lua called; it does not return. The running Lua function fails
    // now with `reason` as its error, and so does every Lua instruction after it, on this thread
    // and the main one, until the outermost CallTimeLimit returns to C++: neither a script's pcall
    // nor a coroutine keeps it running. Such a stop is neither counted (StopCount) nor logged
    // (ClaimReport answers false). Outside any call from C++ it only raises the error.
    void StopAll(lua_State* L, const char* reason);

    // For a C function that ran Lua code on another thread (a coroutine): when that code was
    // stopped, by its time or by StopAll, the stop goes on here at once. Returns only when
    // nothing was stopped.
    void StopIfExpired(lua_State* L);

    // Held by a C function around Lua code it runs on another Lua thread (a coroutine it resumes):
    // the thread is among those the watchdog has checked at their next instruction once the call
    // has used its time. EnterLuaThread returns the mark that LeaveLuaThread takes; LeaveLuaThread
    // must run on every way out (a Lua error included: call the Lua code in protected mode), or the
    // watchdog could reach a thread that has been collected.
    std::size_t EnterLuaThread(lua_State* thread);
    void LeaveLuaThread(std::size_t mark);
}
