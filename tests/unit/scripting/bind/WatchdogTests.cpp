#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/Save.h"
#include "engine/platform/Platform.h"
#include "engine/platform/QuitSignals.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/StandardLibrary.h"
#include "scripting/bind/Binder.h"
#include "support/TestSupport.h"
#include "unit/scripting/LuaTestRunner.h"

using luabridge::CallTimeLimit;
using luabridge::Watchdog;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace WatchdogTestsLocal
{
    // The work below never ends by itself, as a finalizer's endless loop or a library function
    // backtracking for years would not. It ends once the test lets it: when the watchdog has
    // reported it, or when the process end was asked for; after a minute at the latest, so that a
    // watchdog that never speaks fails the test instead of hanging it.
    std::atomic<bool> endAsked{false};
    std::atomic<bool> endOnReport{false};
    std::atomic<std::size_t> logStart{0};
    std::chrono::steady_clock::time_point giveUp;

    bool Reported()
    {
        const auto entries = LogSystem::Get().impl->GetEntries();
        return std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(std::min(logStart.load(), entries.size())),
                           entries.end(),
                           [](const LogSystem::Entry& e) { return e.text.find("has run for") != std::string::npos; });
    }

    bool MayEnd()
    {
        return endAsked || (endOnReport && Reported()) || std::chrono::steady_clock::now() > giveUp;
    }

    // For a Lua loop: true once the work may end.
    int Released(lua_State* L)
    {
        lua_pushboolean(L, MayEnd() ? 1 : 0);
        return 1;
    }

    // A long call that runs no Lua instruction and waits, as io.read at a terminal does.
    int Block(lua_State*)
    {
        while (!MayEnd())
            std::this_thread::sleep_for(1ms);
        return 0;
    }

    // A long call that runs no Lua instruction and keeps the processor busy, as string.find on a
    // pattern that backtracks does.
    int Spin(lua_State*)
    {
        while (!MayEnd())
        {
        }
        return 0;
    }

    class WatchdogTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            previous = CallTimeLimit::Limit();
            CallTimeLimit::SetLimit(50ms);
            endAsked = false;
            endOnReport = false;
            logStart = LogSystem::Get().impl->EntryCount();
            giveUp = std::chrono::steady_clock::now() + 60s;
            Watchdog::SetProcessEnd(
                [this](int status)
                {
                    ended.push_back(status);
                    OnEnd();
                    endAsked = true;
                });
        }
        void TearDown() override
        {
            Watchdog::Stop();
            Watchdog::SetProcessEnd(nullptr);
            Watchdog::SetCloseWhileStuck(nullptr, nullptr);
            CallTimeLimit::SetLimit(previous);
        }

        // The watchdog's reports since the test began.
        static std::vector<std::string> Reports()
        {
            std::vector<std::string> reports;
            const auto entries = LogSystem::Get().impl->GetEntries();
            for (std::size_t i = logStart; i < entries.size(); ++i)
                if (entries[i].text.find("has run for") != std::string::npos)
                    reports.push_back(entries[i].text);
            return reports;
        }

        // Reads both save documents when the process end is asked for: what a real end leaves.
        void KeepSavesAtEnd(const TestSupport::ScopedUserFolders& folders)
        {
            Save::ResetForTests();
            OnEnd = [this, &folders]
            {
                for (const auto& folder : {folders.Local(), folders.Roaming()})
                    savedAtEnd.push_back(TestSupport::ReadFile(folder / "save.json"));
            };
        }
        static constexpr const char* SetSaves = "Save.SetInt('gold', 7, false); Save.SetString('name', 'Ada', true)\n";
        const std::vector<std::string> saves = {R"({"gold":7})", R"({"name":"Ada"})"};

        std::function<void()> OnEnd = [] {};
        std::vector<int> ended; // written on the watchdog's thread, read after it has stopped
        std::vector<std::string> savedAtEnd;
        std::chrono::milliseconds previous{};
    };
} // namespace
using namespace WatchdogTestsLocal;

// The report says where the work is: still running in one call the hook cannot reach (stopped as
// it returns into Lua), or blocked, waiting for something outside (the limit counts processor time).
TEST_F(WatchdogTest, WorkTheTimeLimitCannotStopIsReportedByNameOnceItRunsTwiceTheLimit)
{
    endOnReport = true;
    const std::string running = " s, twice the time limit of 0.05 s, and cannot be stopped yet: it is still running "
                                "inside one call of a library function or a finalizer, where the time limit does not "
                                "reach; it is stopped at its first Lua instruction after that";
    const std::string blocked = " s, twice the time limit of 0.05 s, and cannot be stopped: it is blocked in a library "
                                "call that waits for something outside the game";
    const struct
    {
        const char* owner;
        const char* function;
        const char* code;
        const char* name;
        const std::string& where;
        const char* error; // what the chunk fails with ("" when that does not matter)
    } cases[] = {
        {"Greeter", "onUpdate", "Block()", "Greeter.onUpdate", blocked, ""},
        {"console", nullptr, "coroutine.wrap(function() Block() end)()", "console", blocked, ""},
        // Once the library call returns, the next Lua instruction is the stop.
        {"Greeter", "onUpdate", "Spin() Ran = true", "Greeter.onUpdate", running,
         "Greeter.onUpdate ran past the time limit of 0.05 s and was stopped"},
        // A finalizer: Lua runs it with hooks off, so the loop would never be stopped.
        {"Lua garbage collection", nullptr,
         "setmetatable({}, {__gc = function() while not Released() do end end}) collectgarbage()",
         "Lua garbage collection", running, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        logStart = LogSystem::Get().impl->EntryCount();
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        StandardLibrary::Adapt(L);
        lua_register(L, "Block", &Block);
        lua_register(L, "Spin", &Spin);
        lua_register(L, "Released", &Released);
        Watchdog::Start();
        std::string error;
        {
            const CallTimeLimit limit(L, c.owner, c.function);
            error = LuaTest::Run(L, c.code);
        }
        Watchdog::Stop();
        if (*c.error != '\0')
        {
            EXPECT_THAT(error, HasSubstr(c.error));
            lua_getglobal(L, "Ran");
            EXPECT_TRUE(lua_isnil(L, -1));
        }
        lua_close(L);
        const std::vector<std::string> reports = Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_THAT(reports[0], HasSubstr("[Error]: " + std::string(c.name) + " has run for "));
        EXPECT_THAT(reports[0], HasSubstr(c.where));
    }
    EXPECT_TRUE(ended.empty()); // only work marked so ends the process
}

TEST_F(WatchdogTest, OnlyTheWatchedThreadsOutermostWorkIsTimed)
{
    endOnReport = true;
    Watchdog::Start();
    {
        // Nested work shares the outer work's time and name.
        const Watchdog::Watch outer("outer");
        const Watchdog::Watch inner("inner");
        std::thread(
            []
            {
                const Watchdog::Watch other("another thread's work", true);
                std::this_thread::sleep_for(200ms);
            })
            .join();
        Block(nullptr);
    }
    Watchdog::Stop();
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0], HasSubstr("[Error]: outer has run for"));
    EXPECT_TRUE(ended.empty());
}

// The game's exit: closing the state runs every finalizer left, and one that never ends must
// neither hang the process for good nor lose the save documents, which are written at the very end
// of a shutdown that ends: the watchdog has them written before it ends the process.
TEST_F(WatchdogTest, AFinalizerThatNeverEndsAtCloseLetsTheSavesBeWrittenAndThenEndsTheProcess)
{
    const TestSupport::ScopedUserFolders folders;
    KeepSavesAtEnd(folders);
    Watchdog::SetCloseWhileStuck([] { return false; }, [] { Save::SaveFiles(); });
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    lua_State* L = ScriptingSystem::luaState;
    lua_register(L, "Released", &Released);
    ASSERT_EQ(LuaTest::Run(L, std::string(SetSaves) +
                                  "Keep = setmetatable({}, {__gc = function() while not Released() do end end})"),
              "");
    ScriptingSystem::Get().Shutdown();
    Save::ResetForTests();

    EXPECT_EQ(ended, std::vector<int>{EXIT_FAILURE});
    EXPECT_EQ(savedAtEnd, saves);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0], HasSubstr("[Error]: Closing the Lua state (its finalizers) has run for"));
    EXPECT_THAT(reports[0], HasSubstr("the save documents are written and the process ends now"));
}

// A close of the state that ends writes nothing: the save documents are written once, at the end of
// the shutdown, with what every finalizer and system stored before then.
TEST_F(WatchdogTest, AClosingStateWritesNoSaveDocumentWhatItsFinalizersStoreIsWrittenAtTheEnd)
{
    const TestSupport::ScopedUserFolders folders;
    Save::ResetForTests();
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    ASSERT_EQ(LuaTest::Run(ScriptingSystem::luaState,
                           std::string(SetSaves) +
                               "Keep = setmetatable({}, {__gc = function() Save.SetInt('late', 1, false) end})"),
              "");
    ScriptingSystem::Get().Shutdown();
    EXPECT_FALSE(std::filesystem::exists(folders.Local() / "save.json"));
    EXPECT_FALSE(std::filesystem::exists(folders.Roaming() / "save.json"));

    Save::SaveFiles(); // the window system's, last of the shutdown
    EXPECT_EQ(TestSupport::ReadFile(folders.Local() / "save.json"), R"({"gold":7,"late":1})");
    EXPECT_EQ(TestSupport::ReadFile(folders.Roaming() / "save.json"), saves[1]);
    EXPECT_TRUE(ended.empty());
    Save::ResetForTests();
}

// During play nothing ends the frozen game by itself, and the main thread, stuck, never sees the
// window's close request: once the stuck call is reported, the watchdog takes the request itself,
// writes the saves and ends the process.
TEST_F(WatchdogTest, AfterAStuckCallIsReportedACloseRequestWritesTheSavesAndEndsTheProcess)
{
    const TestSupport::ScopedUserFolders folders;
    KeepSavesAtEnd(folders);
    std::atomic<int> asked{0}, askedBeforeReport{0};
    Watchdog::SetCloseWhileStuck(
        [&]
        {
            ++asked;
            if (!Reported())
                ++askedBeforeReport;
            return asked >= 3; // the user closes the frozen window a little later
        },
        [] { Save::SaveFiles(); });
    ASSERT_TRUE(ScriptingSystem::Get().Startup());
    lua_State* L = ScriptingSystem::luaState;
    lua_register(L, "Released", &Released);
    {
        const CallTimeLimit limit(L, "Stuck", "onUpdate");
        LuaTest::Run(L, std::string(SetSaves) +
                            "setmetatable({}, {__gc = function() while not Released() do end end}); collectgarbage()");
    }
    ScriptingSystem::Get().Shutdown();
    Save::ResetForTests();

    EXPECT_EQ(askedBeforeReport, 0);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(ended, std::vector<int>{EXIT_FAILURE});
    EXPECT_EQ(savedAtEnd, saves);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0], HasSubstr("[Error]: Stuck.onUpdate has run for "));
    const auto entries = LogSystem::Get().impl->GetEntries();
    EXPECT_TRUE(std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(logStart.load()), entries.end(),
                            [](const LogSystem::Entry& e) {
                                return e.text == "[Error]: The game was closed while Stuck.onUpdate could not be "
                                                 "stopped; the save documents are written and the process ends now";
                            }));
}

// What the watchdog ends is a program that a user or a quit signal asked to end: ended by a signal (Ctrl+C,
// `kill`), the process ends by that signal, as every other ending after one does, so that a shell sees it; else
// with status 1. The statement runs in this test program started afresh (see TestMain), with the real end.
TEST(WatchdogEnd, AfterAQuitSignalTheProcessEndsByThatSignal)
{
    struct Case
    {
        bool closingTheState; // a finalizer that never ends at the close, else a call stuck during play
        bool signalled;
    };
    for (const Case& c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}})
    {
        SCOPED_TRACE(::testing::Message() << (c.closingTheState ? "closing the state" : "during play")
                                          << (c.signalled ? ", after SIGTERM" : ""));
        const auto child = [c] {
            alarm(60);
            Platform::CatchQuitSignals();
            if (c.signalled)
                std::raise(SIGTERM);
            CallTimeLimit::SetLimit(50ms);
            Watchdog::SetCloseWhileStuck([] { return true; }, nullptr); // the window closed, or the signal
            Watchdog::Start();
            const Watchdog::Watch watch("Stuck", c.closingTheState);
            for (;;)
                pause();
        };
        if (c.signalled)
            EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGTERM), "");
        else
            EXPECT_EXIT(child(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
    }
}

namespace WatchdogTestsLocal
{
    // Threads that keep one processor busy while they live, to starve a thread pinned beside them.
    // The constructor returns once every one of them spins there: on a busy machine a new thread can
    // take longer to start than the call it is meant to starve.
    class SpinnersOnOneProcessor
    {
    public:
        SpinnersOnOneProcessor(int cpu, int count)
        {
            for (int i = 0; i < count; ++i)
                threads.emplace_back(
                    [this, cpu]
                    {
                        PinWatchdogTestThread(cpu);
                        ++spinning;
                        while (!stop)
                        {
                        }
                    });
            while (spinning < count)
                std::this_thread::yield();
        }
        ~SpinnersOnOneProcessor()
        {
            stop = true;
            for (std::thread& t : threads)
                t.join();
        }
        static bool PinWatchdogTestThread(int cpu)
        {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
        }

    private:
        std::atomic<bool> stop{false};
        std::atomic<int> spinning{0};
        std::vector<std::thread> threads;
    };
} // namespace
using namespace WatchdogTestsLocal;

// On a starved machine a call waits for a processor for much of its time. A call that runs for 20 ms
// of a 50 ms limit, on a processor it shares with seven threads that never rest (so it takes about
// 160 ms by the wall clock, past twice the limit), is neither stopped nor reported as stuck: the
// limit counts the time the call runs, not the time it waits. A call that loops for good is still
// stopped there. (The same loop costs more processor time when it shares a processor and its caches,
// seen at over 1.6 times under the sanitizers on a loaded machine: it is calibrated well under the limit.)
TEST_F(WatchdogTest, ACallKeptWaitingForAProcessorIsNeitherStoppedNorReported)
{
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(before), &before), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &before))
        ++cpu;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Watchdog::Start();

    // How many turns of an empty loop take 20 ms of this thread's processor time.
    auto cpuNow = []
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    long long turns = 100000;
    for (;;)
    {
        const auto began = cpuNow();
        {
            const CallTimeLimit limit(L, "Calibration");
            ASSERT_EQ(LuaTest::Run(L, "for i = 1, " + std::to_string(turns) + " do end"), "");
        }
        const auto used = cpuNow() - began;
        if (used >= 5ms)
        {
            turns = static_cast<long long>(static_cast<double>(turns) * 20.0 / (used / 1.0ms));
            break;
        }
        turns *= 4;
    }

    std::string mostOfTheLimit, forGood;
    std::chrono::steady_clock::duration wall{};
    ASSERT_TRUE(SpinnersOnOneProcessor::PinWatchdogTestThread(cpu));
    // The machine's other load decides how much of the processor the call gets beside the spinners:
    // more of them until it waits past twice the limit.
    for (int count = 7; count <= 28; count *= 2)
    {
        const SpinnersOnOneProcessor spinners(cpu, count);
        const auto began = std::chrono::steady_clock::now();
        {
            const CallTimeLimit limit(L, "Greeter", "onUpdate");
            mostOfTheLimit = LuaTest::Run(L, "for i = 1, " + std::to_string(turns) + " do end");
        }
        wall = std::chrono::steady_clock::now() - began;
        if (!mostOfTheLimit.empty() || wall > 100ms)
            break;
    }
    {
        const SpinnersOnOneProcessor spinners(cpu, 7);
        const CallTimeLimit limit(L, "Endless", "onUpdate");
        forGood = LuaTest::Run(L, "while true do end");
    }
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(before), &before), 0);
    Watchdog::Stop();
    lua_close(L);

    EXPECT_EQ(mostOfTheLimit, "") << "after " << std::chrono::duration<double>(wall).count() << " s";
    EXPECT_GT(wall, 100ms); // the starving worked: the call took more than twice the limit
    EXPECT_THAT(forGood, HasSubstr("Endless.onUpdate ran past the time limit of 0.05 s and was stopped"));
    EXPECT_THAT(Reports(), ::testing::IsEmpty());
}
