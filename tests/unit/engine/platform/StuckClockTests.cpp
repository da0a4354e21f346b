#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/platform/StuckClock.h"

namespace
{
    constexpr std::int64_t StuckClockMs = 1000000;

    // The program's threads as the guard reads them at one step: each thread's wait so far, in ms.
    struct StuckClockStep
    {
        std::int64_t at;
        std::vector<Platform::ThreadWait> threads;
    };

    // Twenty steps of 50 ms (a second); `wait(step)` gives each thread's wait so far at that step.
    template <class Waits>
    std::vector<StuckClockStep> StuckClockSecond(Waits waits)
    {
        std::vector<StuckClockStep> steps;
        for (int step = 0; step <= 20; ++step)
            steps.push_back({step * 50, waits(step)});
        return steps;
    }

    std::int64_t StuckClockRun(const std::vector<StuckClockStep>& steps)
    {
        const auto inNanoseconds = [](std::vector<Platform::ThreadWait> threads) {
            for (Platform::ThreadWait& thread : threads)
                thread.waited *= StuckClockMs;
            return threads;
        };
        Platform::StuckClock clock;
        clock.Restart(steps.front().at * StuckClockMs, inNanoseconds(steps.front().threads));
        for (std::size_t i = 1; i < steps.size(); ++i)
            clock.Advance(steps[i].at * StuckClockMs, inNanoseconds(steps[i].threads));
        return clock.Stuck() / StuckClockMs;
    }
}

// Thread 1 is the main thread, which sleeps waiting for the others (2 and 3, render threads) unless said.
TEST(StuckClock, CountsTheTimeInWhichNoThreadOfTheProgramWaitedForAProcessor)
{
    struct Case
    {
        std::string what;
        std::vector<StuckClockStep> steps;
        std::int64_t stuck;
    };
    const std::vector<Case> cases = {
        {"asleep, nothing waits", StuckClockSecond([](int) { return std::vector<Platform::ThreadWait>{{1, 0}}; }),
         1000},
        {"the main thread spins, given a processor 5 ms in 50",
         StuckClockSecond([](int s) { return std::vector<Platform::ThreadWait>{{1, 45 * s}}; }), 100},
        {"a render thread waits 45 ms of each step",
         StuckClockSecond([](int s) { return std::vector<Platform::ThreadWait>{{1, 0}, {2, 45 * s}}; }), 100},
        // Side by side they wait at once: not twice as long.
        {"two render threads wait 45 ms of each step, side by side",
         StuckClockSecond([](int s) { return std::vector<Platform::ThreadWait>{{1, 0}, {2, 45 * s}, {3, 45 * s}}; }),
         100},
        // Their waits add up: neither alone waited more than half the time.
        {"two render threads wait in turns",
         StuckClockSecond([](int s) {
             return std::vector<Platform::ThreadWait>{{1, 0}, {2, 45 * ((s + 1) / 2)}, {3, 45 * (s / 2)}};
         }),
         100},
        // The scheduler brings a wait up to date when the thread runs: it lands a step late, in one piece.
        {"a render thread's wait lands every other step, 100 ms at a time",
         StuckClockSecond([](int s) { return std::vector<Platform::ThreadWait>{{1, 0}, {2, 100 * (s / 2)}}; }), 0},
        {"a render thread starts within the second and waits 45 ms of each step from then",
         StuckClockSecond([](int s) {
             std::vector<Platform::ThreadWait> threads{{1, 0}};
             if (s >= 10)
                 threads.push_back({2, 45 * (s - 9)});
             return threads;
         }),
         505},
        // A wait never stands for more than the time that passed: one that began before the program
        // moved on, and lands after, does not hide the second in which nothing waited.
        {"a wait of a second lands at the first step, then nothing waits",
         StuckClockSecond([](int s) { return std::vector<Platform::ThreadWait>{{1, 0}, {2, s == 0 ? 0 : 1000}}; }),
         950},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StuckClockRun(c.steps), c.stuck) << c.what;
}

TEST(StuckClock, ReadsEveryThreadOfTheProcessButTheOneLeftOut)
{
    if (Platform::ReadThreadWaits(0).count == 0)
        GTEST_SKIP() << "the system keeps no wait counts";
    // A thread of this test's own, alive until both reads are done.
    std::promise<long> started;
    std::promise<void> done;
    std::thread other([&started, finished = done.get_future()] {
        started.set_value(Platform::CurrentThreadId());
        finished.wait();
    });
    const long another = started.get_future().get();
    const long self = Platform::CurrentThreadId();
    const auto ids = [](const Platform::ThreadWaits& waits) {
        std::vector<long> found;
        for (const Platform::ThreadWait& wait : waits.All())
            found.push_back(wait.thread);
        return found;
    };
    const std::vector<long> all = ids(Platform::ReadThreadWaits(0));
    const std::vector<long> allButSelf = ids(Platform::ReadThreadWaits(self));
    done.set_value();
    other.join();
    // Each thread once, the calling one and the other among them; the one left out missing.
    EXPECT_EQ(std::count(all.begin(), all.end(), self), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), another), 1);
    EXPECT_EQ(std::count(allButSelf.begin(), allButSelf.end(), self), 0);
    EXPECT_EQ(std::count(allButSelf.begin(), allButSelf.end(), another), 1);
}
