#include "scripting/bind/CallTimeLimit.h"

#include <atomic>
#include <cstdio>
#include <string>

#include <lua.hpp>

namespace luabridge
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        // Instructions between two reads of the clock: a read costs about as much as a few dozen
        // instructions, so this keeps the check far below one percent of the running time.
        constexpr int CheckEvery = 4096;

        // The outermost call into Lua on this thread and its time.
        struct Watch
        {
            int depth = 0;
            Clock::time_point deadline;
            std::string name; // a copy: the call may unload what named it
            bool expired = false;
            bool reported = false;
        };
        thread_local Watch watch;
        thread_local unsigned stops = 0;

        // Read by the watchdog's thread too.
        std::atomic<std::chrono::milliseconds::rep> limitMs{5000};

        std::chrono::milliseconds CurrentLimit()
        {
            return std::chrono::milliseconds(limitMs.load(std::memory_order_relaxed));
        }

        // "Greeter.onUpdate", "console", or "Lua code" when the call has no name. Built into the
        // thread's own string, whose room is reused from call to call.
        void SetName(const char* owner, const char* function)
        {
            std::string& name = watch.name;
            name.assign(owner != nullptr && *owner != '\0' ? owner : "Lua code");
            if (owner != nullptr && *owner != '\0' && function != nullptr && *function != '\0')
                name.append(".").append(function);
        }

        void Stop(lua_State* L)
        {
            char message[512];
            std::snprintf(message, sizeof(message), "%s ran past the time limit of %g s and was stopped",
                          watch.name.c_str(), std::chrono::duration<double>(CurrentLimit()).count());
            lua_Debug at;
            if (lua_getstack(L, 0, &at) && lua_getinfo(L, "Sl", &at) && at.currentline > 0)
                lua_pushfstring(L, "%s:%d: %s", at.short_src, at.currentline, message);
            else
                lua_pushstring(L, message);
            lua_error(L);
        }

        void Hook(lua_State* L, lua_Debug*)
        {
            if (watch.depth == 0 || !watch.expired)
            {
                // A coroutine keeps the hook it was made with; it costs nothing between calls.
                if (watch.depth == 0 || Clock::now() < watch.deadline)
                {
                    if (lua_gethookcount(L) != CheckEvery)
                        lua_sethook(L, &Hook, LUA_MASKCOUNT, CheckEvery);
                    return;
                }
                watch.expired = true;
                ++stops;
            }
            // From now on every instruction fails, until the outermost call returns to C++.
            lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
            Stop(L);
        }
    } // namespace

    CallTimeLimit::CallTimeLimit(lua_State* L, const char* owner, const char* function) : state(L)
    {
        const std::chrono::milliseconds limit = CurrentLimit();
        if (L == nullptr || (watch.depth == 0 && limit.count() <= 0))
            return;
        if (watch.depth++ == 0)
        {
            watch.deadline = Clock::now() + limit;
            SetName(owner, function);
            watch.expired = false;
            watch.reported = false;
            shown.emplace(watch.name);
        }
        counted = true;
        if (lua_gethook(L) != &Hook)
        {
            lua_sethook(L, &Hook, LUA_MASKCOUNT, CheckEvery);
            installed = true;
        }
    }

    CallTimeLimit::~CallTimeLimit()
    {
        if (installed)
            lua_sethook(state, nullptr, 0, 0);
        if (counted && --watch.depth == 0)
            watch.expired = false;
    }

    bool CallTimeLimit::Expired()
    {
        return watch.depth > 0 && watch.expired;
    }

    unsigned CallTimeLimit::StopCount()
    {
        return stops;
    }

    bool CallTimeLimit::ClaimReport()
    {
        if (!Expired())
            return true;
        if (watch.reported)
            return false;
        watch.reported = true;
        return true;
    }

    void CallTimeLimit::SetLimit(std::chrono::milliseconds value)
    {
        limitMs.store(value.count(), std::memory_order_relaxed);
    }

    std::chrono::milliseconds CallTimeLimit::Limit()
    {
        return CurrentLimit();
    }
} // namespace luabridge
