#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/platform/StuckClock.h"

namespace StuckClockTestsLocal
{
    constexpr std::int64_t StuckClockMs = 1000000;

    // The program's threads as the guard reads them at one step, in ms: {thread, wait so far} for one that
    // is asleep or blocked (or whose other counts do not matter), {thread, wait so far, processor time run,
    // times given a processor, ready to run} in full.
    struct StuckClockStep
    {
        std::int64_t at;
        std::vector<Platform::ThreadWait> threads;
    };

    // `count` steps of `every` ms after the first; `threads(step)` gives the threads at that step.
    template <class Threads>
    std::vector<StuckClockStep> StuckClockSteps(int count, std::int64_t every, Threads threads)
    {
        std::vector<StuckClockStep> steps;
        for (int step = 0; step <= count; ++step)
            steps.push_back({step * every, threads(step)});
        return steps;
    }

    // Twenty steps of 50 ms (a second).
    template <class Threads>
    std::vector<StuckClockStep> StuckClockSecond(Threads threads)
    {
        return StuckClockSteps(20, 50, threads);
    }

    // The longest the program was stuck at any step: the guard ends it at the first step past the stuck time.
    std::int64_t StuckClockRun(const std::vector<StuckClockStep>& steps)
    {
        const auto inNanoseconds = [](std::vector<Platform::ThreadWait> threads) {
            for (Platform::ThreadWait& thread : threads)
            {
                thread.waited *= StuckClockMs;
                thread.ran *= StuckClockMs;
            }
            return threads;
        };
        Platform::StuckClock clock;
        clock.Restart(steps.front().at * StuckClockMs, inNanoseconds(steps.front().threads));
        std::int64_t most = 0;
        for (std::size_t i = 1; i < steps.size(); ++i)
        {
            clock.Advance(steps[i].at * StuckClockMs, inNanoseconds(steps[i].threads));
            most = std::max(most, clock.Stuck());
        }
        return most / StuckClockMs;
    }
}
using namespace StuckClockTestsLocal;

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
        // The scheduler brings a wait up to date when the thread runs: it lands a step late, in one piece, and
        // the step before it the program looks stuck.
        {"a render thread's wait lands every other step, 100 ms at a time",
         StuckClockSecond([](int s) { return std::vector<Platform::ThreadWait>{{1, 0}, {2, 100 * (s / 2)}}; }), 50},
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

// The scheduler counts a wait only when the thread is next given a processor: on a starved machine a thread
// ready to run may wait ten seconds and more with none of it counted yet. A thread ready to run that is not
// running is waiting, counted or not; one that runs on a processor of its own is not.
TEST(StuckClock, AThreadReadyToRunThatIsNotRunningWaitsWhetherOrNotItsWaitIsCountedYet)
{
    using Threads = std::vector<Platform::ThreadWait>;
    struct Case
    {
        std::string what;
        std::vector<StuckClockStep> steps;
        std::int64_t stuck;
    };
    const std::vector<Case> cases = {
        {"a render thread ready to run has not been given a processor yet",
         StuckClockSecond([](int) { return Threads{{1, 0}, {2, 0, 0, 0, true}}; }), 0},
        // A starved guard reads once a second; the thread's wait lands in one piece at each of its slices.
        {"a render thread ready to run all along is given 4 ms every nine seconds",
         StuckClockSteps(30, 1000,
                         [](int s) { return Threads{{1, 0}, {2, 8996 * (s / 9), 4 * (s / 9), s / 9, true}}; }),
         12},
        {"a render thread wakes halfway and waits from then, not given a processor yet",
         StuckClockSecond([](int s) { return Threads{{1, 0}, {2, 0, 0, 1, s >= 10}}; }), 450},
        // Taken as a wait while it was not counted, then counted: once, not twice.
        {"a render thread waits uncounted from 0.25 s, is given a processor at 0.5 s and then sleeps",
         StuckClockSecond([](int s) {
             if (s < 10)
                 return Threads{{1, 0}, {2, 0, 0, 1, s >= 5}};
             return Threads{{1, 0}, {2, 300, 5, 2, false}};
         }),
         700},
        {"the main thread spins on a processor of its own",
         StuckClockSecond([](int s) { return Threads{{1, 0, 50 * s, 1, true}}; }), 1000},
        {"the main thread spins, given 5 ms of each 50",
         StuckClockSecond([](int s) { return Threads{{1, 45 * s, 5 * s, s, true}}; }), 100},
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

// What the clock is given of each thread: a thread on a processor or waiting for one is ready to run, one
// blocked is not; one that has run has been given a processor and counts its time.
TEST(StuckClock, ReadsWhetherEachThreadIsReadyToRunAndWhatItRan)
{
    if (Platform::ReadThreadWaits(0).count == 0)
        GTEST_SKIP() << "the system keeps no wait counts";
    std::atomic<bool> stop{false};
    std::promise<long> spinning, blocking;
    std::promise<void> done;
    std::thread spinner([&stop, &spinning] {
        while (Platform::ThreadCpuTime() < 5000000) // 5 ms of its own
        {
        }
        spinning.set_value(Platform::CurrentThreadId());
        while (!stop)
        {
        }
    });
    std::thread blocked([&blocking, finished = done.get_future()] {
        blocking.set_value(Platform::CurrentThreadId());
        finished.wait();
    });
    const long spinnerId = spinning.get_future().get();
    const long blockedId = blocking.get_future().get();
    const auto find = [](long thread) {
        // Held by name: the span All() gives points into it.
        const Platform::ThreadWaits waits = Platform::ReadThreadWaits(0);
        for (const Platform::ThreadWait& wait : waits.All())
            if (wait.thread == thread)
                return wait;
        return Platform::ThreadWait{};
    };
    // The blocked thread sets its promise before it blocks: looked at until it has.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (find(blockedId).runnable && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    const Platform::ThreadWait spins = find(spinnerId), blocks = find(blockedId);
    const Platform::ThreadWait reads = find(Platform::CurrentThreadId());
    stop = true;
    done.set_value();
    spinner.join();
    blocked.join();
    EXPECT_EQ(spins.thread, spinnerId);
    EXPECT_TRUE(spins.runnable);
    EXPECT_GE(spins.slices, 1);
    EXPECT_GE(spins.ran, 5000000); // as its own clock read it
    EXPECT_EQ(blocks.thread, blockedId);
    EXPECT_FALSE(blocks.runnable);
    EXPECT_TRUE(reads.runnable); // the reading thread itself, on its processor
}
