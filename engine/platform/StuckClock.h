#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Platform
{
    // A thread of this process as the scheduler counts it at one reading (see ThreadSchedule): the
    // time it has waited for a processor while ready to run, the processor time it has run, in
    // nanoseconds, how many times it was given a processor, and whether it is ready to run.
    struct ThreadWait
    {
        long thread = 0;
        std::int64_t waited = 0;
        std::int64_t ran = 0;
        std::int64_t slices = 0;
        bool runnable = false;
    };

    // Every thread of this process but `except`, as many as fit, as the scheduler counts them; none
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
    // The scheduler counts a wait only once the thread is given a processor, which on a starved
    // machine can be many seconds on: a thread ready to run at a reading that was ready at the one
    // before, or has not been given a processor since, has waited all of the step that it did not
    // run, counted yet or not. What is taken so is left out when the scheduler counts it.
    class StuckClock
    {
    public:
        // The program moved on at `now`; `threads` as they are then.
        void Restart(std::int64_t now, std::span<const ThreadWait> threads);
        void Advance(std::int64_t now, std::span<const ThreadWait> threads);
        std::int64_t Stuck() const { return stuck; }

    private:
        // The longest wait of any thread since the last reading, and the threads remembered.
        std::int64_t Read(std::int64_t now, std::span<const ThreadWait> threads);

        std::int64_t since = 0;
        std::int64_t waited = 0;
        std::int64_t stuck = 0;
        std::int64_t readAt = 0;
        bool read = false;
        ThreadWaits last;
        // Per thread of `last`: the wait taken before the scheduler has counted it.
        std::array<std::int64_t, ThreadWaits::Capacity> uncounted{};
    };
}
