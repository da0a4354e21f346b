#include "scripting/bind/CallTimeLimit.h"
#include "scripting/bind/CallStop.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include <lua.hpp>

#include "engine/platform/Platform.h"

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
            bool limited = false; // the limit was on when it started
            // The time that counts is the processor time the thread spends on the call: on a busy
            // machine a call kept waiting for a processor is not running. The wall clock, cheap to
            // read, goes first: the call cannot have used its time before `deadline`. The thread's
            // processor time is read from the call's first check on (the few thousand
            // instructions before it are not counted) and each time `deadline` passes.
            Clock::time_point deadline;
            bool cpuTaken = false;
            std::int64_t cpuAtStart = 0;
            std::string name; // a copy: the call may unload what named it
            bool expired = false;
            bool reported = false;
            std::string reason; // why it was stopped before its time: the error's text
        };
        thread_local Watch watch;
        thread_local unsigned stops = 0;

        // The Lua threads that run the outermost call's work now: the state of each CallTimeLimit
        // and the coroutines resumed inside them. The count hook cannot fire while a library
        // function runs, and a loop around a slow one runs only a few instructions a call, so the
        // watchdog's thread, once it has counted the call's time past the limit, sets the hook of
        // every one of them to fire at the next instruction (lua_sethook may be called
        // asynchronously): the call is stopped as soon as it returns into Lua.
        struct RunningThreads
        {
            std::mutex mutex;
            std::array<lua_State*, 64> states{}; // deeper nesting is left to the count hook
            std::size_t count = 0;
            // Set by the watchdog: the call's processor time is past the limit. Its count never runs
            // ahead of the call's, and it also covers the time before the hook's first reading.
            std::atomic<bool> overdue{false};
        };
        thread_local RunningThreads callThreads;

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

        // The error names the line of the Lua function `level` calls up (0: the running one).
        void Stop(lua_State* L, int level = 0)
        {
            char message[512];
            if (!watch.reason.empty())
                std::snprintf(message, sizeof(message), "%s", watch.reason.c_str());
            else
                std::snprintf(message, sizeof(message), "%s ran past the time limit of %g s and was stopped",
                              watch.name.c_str(), std::chrono::duration<double>(CurrentLimit()).count());
            lua_Debug at;
            if (lua_getstack(L, level, &at) && lua_getinfo(L, "Sl", &at) && at.currentline > 0)
                lua_pushfstring(L, "%s:%d: %s", at.short_src, at.currentline, message);
            else
                lua_pushstring(L, message);
            lua_error(L);
        }

        // Whether the outermost call has used its time; if not, moves `deadline` to the earliest
        // moment it could have.
        bool TimeIsUp()
        {
            if (callThreads.overdue.load(std::memory_order_relaxed))
                return true;
            if (!watch.cpuTaken)
            {
                watch.cpuTaken = true;
                watch.cpuAtStart = Platform::ThreadCpuTime();
            }
            const Clock::time_point now = Clock::now();
            if (now < watch.deadline)
                return false;
            const std::chrono::nanoseconds used(Platform::ThreadCpuTime() - watch.cpuAtStart);
            const std::chrono::nanoseconds left = std::chrono::nanoseconds(CurrentLimit()) - used;
            if (left.count() <= 0)
                return true;
            watch.deadline = now + std::chrono::duration_cast<Clock::duration>(left);
            return false;
        }

        void Hook(lua_State* L, lua_Debug*)
        {
            if (watch.depth == 0 || !watch.expired)
            {
                // A coroutine keeps the hook it was made with; it costs nothing between calls.
                if (watch.depth == 0 || !watch.limited || !TimeIsUp())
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

        // On the watchdog's thread, while the call it was given for still runs.
        void CheckNextInstruction(RunningThreads& threads)
        {
            threads.overdue.store(true, std::memory_order_relaxed);
            const std::lock_guard lock(threads.mutex);
            for (std::size_t i = 0; i < threads.count; ++i)
                lua_sethook(threads.states[i], &Hook, LUA_MASKCOUNT, 1);
        }
    } // namespace

    std::size_t EnterLuaThread(lua_State* thread)
    {
        const std::lock_guard lock(callThreads.mutex);
        const std::size_t mark = callThreads.count;
        if (thread != nullptr && callThreads.count < callThreads.states.size())
            callThreads.states[callThreads.count++] = thread;
        return mark;
    }

    void LeaveLuaThread(std::size_t mark)
    {
        const std::lock_guard lock(callThreads.mutex);
        if (mark < callThreads.count)
            callThreads.count = mark;
    }

    CallTimeLimit::CallTimeLimit(lua_State* L, const char* owner, const char* function) : state(L)
    {
        if (L == nullptr)
            return;
        // Calls are counted with the limit off too, so that StopAll knows where the work ends.
        if (watch.depth++ == 0)
        {
            const std::chrono::milliseconds limit = CurrentLimit();
            watch.limited = limit.count() > 0;
            watch.deadline = Clock::now() + limit;
            watch.cpuTaken = false;
            SetName(owner, function);
            watch.expired = false;
            watch.reported = false;
            watch.reason.clear();
            callThreads.overdue.store(false, std::memory_order_relaxed);
            if (watch.limited)
                shown.emplace(watch.name, false, [threads = &callThreads] { CheckNextInstruction(*threads); });
        }
        counted = true;
        if (watch.limited)
            runningMark = EnterLuaThread(L);
        if (watch.limited && lua_gethook(L) != &Hook)
        {
            lua_sethook(L, &Hook, LUA_MASKCOUNT, CheckEvery);
            installed = true;
        }
    }

    CallTimeLimit::~CallTimeLimit()
    {
        if (!counted)
            return;
        const bool outermost = --watch.depth == 0;
        // Out of the watchdog's reach first: no hook is set from its thread once this one is off.
        if (runningMark != NotRunning)
            LeaveLuaThread(runningMark);
        // The outermost call also takes off a hook that StopAll put on with the limit off.
        if (installed || (outermost && lua_gethook(state) == &Hook))
            lua_sethook(state, nullptr, 0, 0);
        if (outermost)
        {
            watch.expired = false;
            watch.reason.clear();
        }
    }

    void StopAll(lua_State* L, const char* reason)
    {
        if (watch.depth > 0 && !watch.expired)
        {
            watch.expired = true;
            watch.reported = true;
            watch.reason = reason;
        }
        if (watch.depth == 0)
        {
            // No call from C++ to bound: this call fails, and that is all.
            luaL_where(L, 1);
            lua_pushstring(L, reason);
            lua_concat(L, 2);
            lua_error(L);
            return;
        }
        // The main thread too: a coroutine's stop would otherwise leave the code that resumed it
        // running until its next check.
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
        lua_State* main = lua_tothread(L, -1);
        lua_pop(L, 1);
        if (main != nullptr && main != L)
            lua_sethook(main, &Hook, LUA_MASKCOUNT, 1);
        lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
        Stop(L, 1);
    }

    void StopIfExpired(lua_State* L)
    {
        if (CallTimeLimit::Expired())
        {
            lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
            Stop(L, 1);
        }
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
