#pragma once

struct lua_State;

// Stopping Lua work for another reason than its time (a script's os.exit), the way CallTimeLimit
// stops a call past its time. Kept apart from CallTimeLimit.h, which nearly every file includes.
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
}
