#include "scripting/bind/Watchdog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/LogSystem.h"
#include "engine/platform/Platform.h"
#include "engine/platform/QuitSignals.h"
#include "scripting/bind/CallTimeLimit.h"

namespace luabridge
{
    namespace
    {
        using Clock = std::chrono::steady_clock;
        using std::chrono::milliseconds;

        // Everything both threads touch, under the one mutex.
        struct Shared
        {
            std::mutex mutex;
            std::condition_variable wake;
            std::thread thread;
            std::thread::id watched;
            long watchedId = 0; // the system's id of the watched thread
            bool running = false;
            bool stopping = false;

            // The outermost work of the watched thread.
            bool busy = false;
            bool endProcess = false;
            bool reported = false;
            Clock::time_point since;
            std::string name;
            // Time the watched thread spent waiting for a processor does not count: on a busy
            // machine work that runs as long as it should is not stuck. The scheduler's counts are
            // read at each wake, and a piece of work counts from the reading before it began. While
            // the thread is ready to run, its time is the processor time it ran (the count of the
            // time it waits now is brought up to date only once it runs again); while it sleeps or
            // blocks, the wall clock less the time it waited.
            std::uint64_t work = 0; // a number for each piece of outermost work
            std::uint64_t countedWork = 0;
            std::optional<Platform::ThreadSchedule> last;
            Clock::time_point lastReadAt; // when `last` was read (just before)
            Platform::ThreadSchedule atStart;
            // How long before the work began `atStart` was read: the most processor time it counts
            // that is not the work's.
            std::int64_t startSlack = 0;
            std::function<void()> pastLimit; // the work's, see Watch

            std::function<void(int)> end = &Platform::EndProcessNow;
            std::function<bool()> closeRequested;
            std::function<void()> beforeEnd;
            bool closing = false; // a close request was taken: the process is ending
        };

        // Never destroyed: a thread still running at exit must not find it gone.
        Shared& State()
        {
            static Shared* shared = new Shared;
            return *shared;
        }

        // Nesting of Watch objects on this thread.
        thread_local int depth = 0;

        // How often the clock is read: often enough that a stuck call is seen soon after twice the
        // limit, rarely enough to cost nothing.
        milliseconds Period(milliseconds limit)
        {
            if (limit.count() <= 0)
                return milliseconds(250);
            return std::clamp(limit / 10, milliseconds(1), milliseconds(250));
        }

        void Loop()
        {
            Shared& s = State();
            std::unique_lock lock(s.mutex);
            while (!s.stopping)
            {
                const milliseconds limit = CallTimeLimit::Limit();
                s.wake.wait_for(lock, Period(limit));
                if (s.stopping)
                    continue;
                const long watchedId = s.watchedId;
                lock.unlock();
                const Clock::time_point readAt = Clock::now();
                const std::optional<Platform::ThreadSchedule> schedule =
                    watchedId > 0 ? Platform::ReadThreadSchedule(watchedId) : std::nullopt;
                lock.lock();
                if (s.busy && s.countedWork != s.work)
                {
                    s.countedWork = s.work;
                    s.atStart = s.last ? *s.last : schedule.value_or(Platform::ThreadSchedule{});
                    s.startSlack =
                        s.last ? std::max<std::int64_t>(0, std::chrono::nanoseconds(s.since - s.lastReadAt).count())
                               : 0;
                }
                s.last = schedule;
                s.lastReadAt = readAt;
                if (s.stopping || !s.busy || limit.count() <= 0)
                    continue;
                // Past the limit by the processor's count: the next Lua instruction is checked, so
                // that work between long library calls is stopped as one returns. Asked again at
                // every reading, since the hook may have been put back meanwhile. The count of a
                // running thread is brought up to date at the scheduler's tick, so a reading may lag
                // by one: that much more is asked for, or the work could be stopped early.
                constexpr std::int64_t tickNs = 10'000'000;
                if (s.pastLimit && s.last &&
                    s.last->ran - s.atStart.ran - s.startSlack - tickNs >= std::chrono::nanoseconds(limit).count())
                    s.pastLimit();
                if (s.reported)
                {
                    // Asked under the lock: the work cannot end meanwhile, nor the window go.
                    if (s.endProcess || s.closing || !s.closeRequested || !s.closeRequested())
                        continue;
                    s.closing = true;
                    const std::string name = s.name;
                    const std::function<void()> beforeEnd = s.beforeEnd;
                    const std::function<void(int)> end = s.end;
                    lock.unlock();
                    LogError("The game was closed while %s could not be stopped; the save documents are written and "
                             "the process ends now",
                             name.c_str());
                    if (beforeEnd)
                        beforeEnd();
                    end(EXIT_FAILURE);
                    lock.lock();
                    continue;
                }
                Clock::duration elapsed = Clock::now() - s.since;
                if (s.last && s.last->runnable)
                    elapsed = std::chrono::nanoseconds(s.last->ran - s.atStart.ran);
                else if (s.last)
                    elapsed -= std::chrono::nanoseconds(std::max<std::int64_t>(0, s.last->waited - s.atStart.waited));
                if (elapsed < 2 * limit)
                    continue;
                s.reported = true;
                const std::string name = s.name;
                const bool endProcess = s.endProcess;
                const std::function<void(int)> end = s.end;
                const std::function<void()> beforeEnd = s.beforeEnd;
                // Where it is, as the reading that found it past twice the limit saw it: on a
                // processor or waiting for one (its running time counted), or blocked (the wall clock).
                std::optional<bool> usesProcessor;
                if (s.last)
                    usesProcessor = s.last->runnable;
                lock.unlock();

                const double seconds = std::chrono::duration<double>(elapsed).count();
                const double limitSeconds = std::chrono::duration<double>(limit).count();
                if (endProcess)
                {
                    LogError("%s has run for %.1f s, twice the time limit of %g s, and cannot be stopped; %sthe "
                             "process ends now",
                             name.c_str(), seconds, limitSeconds,
                             beforeEnd ? "the save documents are written and " : "");
                    if (beforeEnd)
                        beforeEnd();
                    end(EXIT_FAILURE);
                }
                else if (!usesProcessor)
                {
                    LogError("%s has run for %.1f s, twice the time limit of %g s, and cannot be stopped: it is "
                             "inside a library function or a finalizer, where the time limit does not reach",
                             name.c_str(), seconds, limitSeconds);
                }
                else if (*usesProcessor)
                {
                    LogError("%s has run for %.1f s, twice the time limit of %g s, and cannot be stopped yet: it is "
                             "still running inside one call of a library function or a finalizer, where the time "
                             "limit does not reach; it is stopped at its first Lua instruction after that",
                             name.c_str(), seconds, limitSeconds);
                }
                else
                {
                    LogError("%s has run for %.1f s, twice the time limit of %g s, and cannot be stopped: it is "
                             "blocked in a library call that waits for something outside the game (a terminal, a "
                             "file, a lock) and uses no processor time, which is what the time limit counts",
                             name.c_str(), seconds, limitSeconds);
                }
                lock.lock();
            }
        }
    } // namespace

    void Watchdog::Start()
    {
        Shared& s = State();
        std::lock_guard lock(s.mutex);
        s.watched = std::this_thread::get_id();
        s.watchedId = Platform::CurrentThreadId();
        s.last.reset();
        if (s.running)
            return;
        s.stopping = false;
        s.busy = false;
        s.closing = false;
        s.running = true;
        s.thread = std::thread(&Loop);
    }

    void Watchdog::Stop()
    {
        Shared& s = State();
        {
            std::lock_guard lock(s.mutex);
            if (!s.running)
                return;
            s.stopping = true;
            s.watched = std::thread::id();
        }
        s.wake.notify_all();
        s.thread.join();
        std::lock_guard lock(s.mutex);
        s.running = false;
        s.busy = false;
    }

    void Watchdog::SetProcessEnd(std::function<void(int status)> end)
    {
        Shared& s = State();
        std::lock_guard lock(s.mutex);
        s.end = end ? std::move(end) : &Platform::EndProcessNow;
    }

    void Watchdog::SetCloseWhileStuck(std::function<bool()> closeRequested, std::function<void()> beforeEnd)
    {
        Shared& s = State();
        std::lock_guard lock(s.mutex);
        s.closeRequested = std::move(closeRequested);
        s.beforeEnd = std::move(beforeEnd);
    }

    Watchdog::Watch::Watch(const std::string& name, bool endProcessWhenStuck, std::function<void()> pastLimit)
    {
        if (depth > 0)
        {
            ++depth;
            counted = true;
            return;
        }
        Shared& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.running || s.watched != std::this_thread::get_id())
            return;
        ++depth;
        counted = true;
        s.busy = true;
        ++s.work;
        s.since = Clock::now();
        s.name = name;
        s.endProcess = endProcessWhenStuck;
        s.pastLimit = std::move(pastLimit);
        s.reported = false;
    }

    Watchdog::Watch::~Watch()
    {
        if (!counted || --depth > 0)
            return;
        Shared& s = State();
        std::lock_guard lock(s.mutex);
        s.busy = false;
        s.pastLimit = nullptr;
    }
} // namespace luabridge
