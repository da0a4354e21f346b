#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Platform
{
    // A thread of this process and the time it has waited for a processor while ready to run, in
    // nanoseconds (the scheduler brings it up to date when the thread is next switched in).
    struct ThreadWait
    {
        long thread = 0;
        std::int64_t waited = 0;
    };

    // Every thread of this process but `except`, as many as fit, with what each has waited; none
    // where the system keeps no such count. Allocates nothing: the stuck-quit guard reads it while
    // another thread may hold the allocator.
    struct ThreadWaits
    {
        static constexpr std::size_t Capacity = 256;
        std::array<ThreadWait, Capacity> threads{};
        std::size_t count = 0;
        std::span<const ThreadWait> All() const { return {threads.data(), count}; }
    };
    ThreadWaits ReadThreadWaits(long except);

    // How long a program has gone without moving on in time it could have run: the wall clock less
    // the time in which one of its threads at least waited for a processor. A frame whose main thread
    // sleeps until the render threads are done is not stuck while they wait for a processor on a
    // starved machine, however long; a thread that spins or sleeps forever is, once the machine gives
    // it the time. Read at short steps: within one step the longest wait stands for them all (threads
    // waiting side by side are waiting at once), from step to step they add up, never beyond the wall
    // clock. All times in nanoseconds.
    class StuckClock
    {
    public:
        // The program moved on at `now`; `threads` as they are then.
        void Restart(std::int64_t now, std::span<const ThreadWait> threads);
        void Advance(std::int64_t now, std::span<const ThreadWait> threads);
        std::int64_t Stuck() const { return stuck; }

    private:
        void Remember(std::span<const ThreadWait> threads);

        std::int64_t since = 0;
        std::int64_t waited = 0;
        std::int64_t stuck = 0;
        ThreadWaits last;
    };
}
