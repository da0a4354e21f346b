#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/LogSystem.h"
#include "engine/platform/Platform.h"
#include "engine/platform/QuitSignals.h"
#include "support/TestSupport.h"

namespace QuitSignalsTestsLocal
{
    // Runs `body`, then ends: the statement of an EXPECT_EXIT, which runs it in this test program started
    // afresh (main sets the "threadsafe" style), never in a fork of this one, whose other threads may hold a
    // lock that the child would wait for.
    template <class Body>
    void QuitSignalChild(Body body)
    {
        body();
        _exit(0);
    }

    // How a child is to end: "exit N" or "signal N".
    struct Ends
    {
        std::string end;
        bool operator()(int status) const
        {
            if (WIFSIGNALED(status))
                return end == "signal " + std::to_string(WTERMSIG(status));
            return WIFEXITED(status) && end == "exit " + std::to_string(WEXITSTATUS(status));
        }
    };
}
using namespace QuitSignalsTestsLocal;

TEST(QuitSignals, TheFirstIsNotedAndTheProcessRunsOn)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(Platform::QuitSignalName(signal));
        // The first is only noted: the process runs on, and the loop reads which it was.
        EXPECT_EXIT(QuitSignalChild([signal] {
                        Platform::CatchQuitSignals();
                        std::raise(signal);
                        _exit(Platform::QuitSignal() == signal ? 7 : 1);
                    }),
                    Ends{"exit 7"}, "");
    }
}

// However the program ends once a quit signal came, it ends by that signal, as a parent expects: a shell then
// gives 128 + its number, and a loop over runs stops at Ctrl+C. Without one the end is the program's own.
TEST(QuitSignals, EveryEndingAfterAQuitSignalIsByThatSignal)
{
    enum class Ending
    {
        AfterTheShutdown,       // main returns
        ARepeatAfterTheSaves,   // the handler ends it
        StuckAfterARepeat,      // the guard ends it
        Now,                    // a call that cannot be stopped holds the main thread: the script watch ends it
        NowWithTheSignalHeld,   // the same, from a thread that blocks the signal
        ALibraryExits,          // a library calls exit()
    };
    struct Case
    {
        Ending ending;
        bool signalled;
        std::string end; // "signal" for the signal's own
    };
    const Case cases[] = {
        {Ending::AfterTheShutdown, true, "signal"},  {Ending::AfterTheShutdown, false, "exit 7"},
        {Ending::ARepeatAfterTheSaves, true, "signal"}, {Ending::StuckAfterARepeat, true, "signal"},
        {Ending::Now, true, "signal"},               {Ending::Now, false, "exit 3"},
        {Ending::NowWithTheSignalHeld, true, "signal"}, {Ending::ALibraryExits, true, "signal"},
        {Ending::ALibraryExits, false, "exit 4"},
    };
    for (const Case& c : cases)
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        {
            if (!c.signalled && signal != SIGINT)
                continue;
            SCOPED_TRACE(::testing::Message() << "case " << static_cast<int>(c.ending) << ", "
                                              << (c.signalled ? Platform::QuitSignalName(signal) : "no signal"));
            const auto child = [c, signal] {
                alarm(60);
                Platform::SetQuitStuckAfter(50);
                Platform::CatchQuitSignals();
                if (c.signalled)
                    std::raise(signal);
                switch (c.ending)
                {
                case Ending::AfterTheShutdown:
                    Platform::EndByQuitSignal();
                    _exit(7);
                case Ending::ARepeatAfterTheSaves:
                    Platform::NoteQuitSavesWritten();
                    std::raise(signal);
                    break;
                case Ending::StuckAfterARepeat:
                    std::raise(signal);
                    for (;;)
                        pause();
                case Ending::Now:
                    Platform::EndProcessNow(3);
                case Ending::NowWithTheSignalHeld:
                    std::thread([signal] {
                        sigset_t held;
                        sigemptyset(&held);
                        sigaddset(&held, signal);
                        pthread_sigmask(SIG_BLOCK, &held, nullptr);
                        Platform::EndProcessNow(3);
                    }).join();
                    break;
                case Ending::ALibraryExits:
                    std::exit(4);
                }
                _exit(1);
            };
            EXPECT_EXIT(QuitSignalChild(child), Ends{c.end == "signal" ? "signal " + std::to_string(signal) : c.end},
                        "");
        }
}

// A closed terminal sends SIGHUP twice (the kernel's, then the shell's) and a user presses Ctrl+C twice at
// a slow frame: a repeat is the same request until the saves are written, or while the program is stuck.
TEST(QuitSignals, ARepeatEndsTheProcessOnlyOnceTheSavesAreWrittenOrWhileTheProgramIsStuck)
{
    enum class Where
    {
        InASlowFrame,            // then in a shutdown that moves on
        AfterTheSaves,           // ends at once
        StuckInAFrame,           // ends once stuck
        StuckInAShutdownStep,    // ends once stuck
        InAShutdownThatMovesOn,  // each step shorter than the stuck time, all of them longer
    };
    struct Case
    {
        Where where;
        bool ends;
    };
    for (const Case c : {Case{Where::InASlowFrame, false}, Case{Where::AfterTheSaves, true},
                         Case{Where::StuckInAFrame, true}, Case{Where::StuckInAShutdownStep, true},
                         Case{Where::InAShutdownThatMovesOn, false}})
        for (const int first : {SIGINT, SIGTERM, SIGHUP})
            for (const int second : {first, first == SIGINT ? SIGHUP : SIGINT})
            {
                SCOPED_TRACE(::testing::Message() << "case " << static_cast<int>(c.where) << ", "
                                                  << Platform::QuitSignalName(first) << " then "
                                                  << Platform::QuitSignalName(second));
                const auto child = [c, first, second] {
                    // Whatever happens, the child ends: a guard that never fires fails the case.
                    alarm(60);
                    const bool stuck = c.where == Where::StuckInAFrame || c.where == Where::StuckInAShutdownStep;
                    Platform::SetQuitStuckAfter(stuck ? 50 : c.where == Where::InAShutdownThatMovesOn ? 400 : 3600000);
                    Platform::CatchQuitSignals();
                    std::raise(first);
                    if (c.where != Where::InASlowFrame && c.where != Where::StuckInAFrame)
                        Platform::NoteQuitProgress(); // the loop saw it: the shutdown begins
                    if (c.where == Where::AfterTheSaves)
                        Platform::NoteQuitSavesWritten();
                    std::raise(second);
                    std::raise(second);
                    if (stuck)
                        for (;;)
                            pause();
                    // Ten steps of 0.05 s, 0.5 s in all: never 0.4 s without a step.
                    for (int step = 0; c.where == Where::InAShutdownThatMovesOn && step < 10; ++step)
                    {
                        usleep(50000);
                        Platform::NoteQuitProgress();
                    }
                    // Still the first request, which the program goes on to end by.
                    _exit(Platform::QuitSignal() == first ? 7 : 1);
                };
                EXPECT_EXIT(QuitSignalChild(child), Ends{c.ends ? "signal " + std::to_string(second) : "exit 7"}, "");
            }
}

TEST(QuitSignals, OneIgnoredAtStartStaysIgnored)
{
    // `nohup` starts the program with SIGHUP ignored: a closed terminal must not end it.
    EXPECT_EXIT(QuitSignalChild([] {
                    std::signal(SIGHUP, SIG_IGN);
                    Platform::CatchQuitSignals();
                    std::raise(SIGHUP);
                    std::raise(SIGHUP);
                    _exit(Platform::QuitSignal() == 0 ? 7 : 1);
                }),
                Ends{"exit 7"}, "");
}

// `./Marrowfen 2>&1 | tee run.txt` and Ctrl+C: tee ends at once, and the program's next line goes to a pipe
// nobody reads. The write fails and the program goes on to its shutdown; the log file keeps every line.
TEST(QuitSignals, AClosedStandardOutputEndsNothingAndTheLogFileKeepsEveryLine)
{
    TestSupport::ScopedUserFolders folders;
    std::filesystem::create_directories(folders.Roaming());
    EXPECT_EXIT(QuitSignalChild([&folders] {
                    int ends[2];
                    if (pipe(ends) != 0)
                        _exit(2);
                    close(ends[0]);
                    dup2(ends[1], STDOUT_FILENO);
                    dup2(ends[1], STDERR_FILENO);
                    Platform::IgnoreBrokenPipes();
                    if (!LogSystem::Get().Startup())
                        _exit(3);
                    LogMessage("SIGINT received");
                    std::fputs("a script's print\n", stdout);
                    std::fflush(stdout);
                    std::fputs("a library's complaint\n", stderr);
                    LogWarning("the shutdown goes on");
                    LogSystem::Get().Shutdown();
                    // The writes failed, yet here it is, and the log file has the lines.
                    if (!std::cout.bad() || !std::ferror(stdout))
                        _exit(1);
                    const std::string log = TestSupport::ReadFile(folders.Roaming() / "Log.txt");
                    _exit(log.ends_with("[Message]: SIGINT received\n[Warning]: the shutdown goes on\n") ? 7 : 4);
                }),
                Ends{"exit 7"}, "")
        << "1: a write did not fail, 4: the log file lacks a line";
}

// A frame on a starved processor: the main thread sleeps until a render thread is done, and that thread waits
// for the one processor the program shares with a hog. The frame moves on, however slowly, so a repeat that
// comes meanwhile does not end it; a shutdown that then sleeps for good still ends, hog or none. At the lowest
// priority the render thread is given a processor only every second or two, and the scheduler counts each wait
// only then: it is not stuck while it waits, counted yet or not.
TEST(QuitSignals, AFrameWaitingForAThreadStarvedOfAProcessorIsNotStuckAndAStuckShutdownStillEnds)
{
    // The last processor this test may use: the child, its threads and its hogs all run there.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int processor = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processor = cpu;
    ASSERT_GE(processor, 0);
    struct Case
    {
        const char* what;
        int renderNice;
        std::int64_t renderWork; // ns of processor time
        bool stuckAfterwards;
    };
    // The render thread's work takes longer than the stuck time on the shared processor: at its share of it
    // (a tenth at most), or at nice 19, where it waits a second or two for each slice of a few ms, the first too.
    for (const Case c : {Case{"a tenth of the processor, then ending", 0, 150000000, false},
                         Case{"a tenth of the processor, then stuck", 0, 150000000, true},
                         Case{"nice 19, given a processor every second or two, then ending", 19, 4000000, false}})
    {
        SCOPED_TRACE(c.what);
        const auto child = [processor, c] {
            alarm(60);
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            if (sched_setaffinity(0, sizeof(one), &one) != 0)
                _exit(2);
            // Ten hogs. They end with this process.
            const pid_t parent = getpid();
            for (int hog = 0; hog < 10; ++hog)
                if (fork() == 0)
                {
                    prctl(PR_SET_PDEATHSIG, SIGKILL);
                    if (getppid() != parent)
                        _exit(0);
                    alarm(60);
                    volatile unsigned spin = 0;
                    for (;;)
                        spin = spin + 1;
                }
            // The main thread waits for the render thread all along.
            Platform::SetQuitStuckAfter(600);
            Platform::CatchQuitSignals();
            std::raise(SIGINT);
            Platform::NoteQuitProgress(); // the frame loop saw it, and goes on to end its frame
            std::raise(SIGINT);
            // The render thread starts at its priority (the main thread's, which it takes).
            if (setpriority(PRIO_PROCESS, static_cast<id_t>(Platform::CurrentThreadId()), c.renderNice) != 0)
                _exit(3);
            std::thread render([c] {
                while (Platform::ThreadCpuTime() < c.renderWork)
                {
                }
            });
            render.join();
            Platform::NoteQuitProgress(); // the frame is over: the shutdown begins
            if (c.stuckAfterwards)
                for (;;)
                    pause();
            _exit(Platform::QuitSignal() == SIGINT ? 7 : 1);
        };
        EXPECT_EXIT(QuitSignalChild(child), Ends{c.stuckAfterwards ? "signal " + std::to_string(SIGINT) : "exit 7"},
                    "");
    }
}

namespace QuitSignalsTestsLocal
{
    // Standard error into a pipe, and the quit signals' handlers as they were, for the test's time.
    class CaughtHere
    {
    public:
        CaughtHere()
        {
            for (std::size_t at = 0; at < std::size(Signals); ++at)
                sigaction(Signals[at], nullptr, &before[at]);
            if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
                ends[0] = ends[1] = -1;
            std::fflush(stderr);
            savedError = dup(STDERR_FILENO);
            dup2(ends[1], STDERR_FILENO);
            Platform::ForgetQuitSignal();
            // A repeat wakes the guard; the test is never stuck that long.
            Platform::SetQuitStuckAfter(3600000);
        }

        ~CaughtHere()
        {
            dup2(savedError, STDERR_FILENO);
            close(savedError);
            close(ends[0]);
            close(ends[1]);
            Platform::CatchQuitSignals(); // the notices forgotten
            for (std::size_t at = 0; at < std::size(Signals); ++at)
                sigaction(Signals[at], &before[at], nullptr);
            Platform::ForgetQuitSignal();
            Platform::SetQuitStuckAfter(Platform::QuitStuckMilliseconds);
        }

        // Writes into the pipe until it takes no more.
        void Fill()
        {
            const std::string block(4096, 'x');
            while (write(ends[1], block.data(), block.size()) > 0)
            {
            }
            while (write(ends[1], block.data(), 1) > 0) // what a block no longer fits into
            {
            }
        }

        // What reached standard error so far.
        std::string Said()
        {
            std::string text;
            char block[4096];
            for (ssize_t count; (count = read(ends[0], block, sizeof block)) > 0;)
                text.append(block, static_cast<std::size_t>(count));
            return text;
        }

    private:
        static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
        struct sigaction before[std::size(Signals)]{};
        int ends[2] = {-1, -1};
        int savedError = -1;
    };

    // Holds what a handler that formats with stdio or logs would wait for (the locks of both standard
    // streams and the log's), until told to let go or, if the handler blocks, until it gives up.
    class LocksHeld
    {
    public:
        LocksHeld()
            : holder(
                  [this]
                  {
                      std::unique_lock lock(mutex);
                      flockfile(stdout);
                      flockfile(stderr);
                      LogSystem::Get().formatMutex.lock();
                      held = true;
                      changed.notify_all();
                      gaveUp = !changed.wait_for(lock, std::chrono::seconds(20), [this] { return release; });
                      LogSystem::Get().formatMutex.unlock();
                      funlockfile(stderr);
                      funlockfile(stdout);
                  })
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return held; });
        }

        // Lets go; whether the holder had to give up first (something waited for the locks).
        bool LetGo()
        {
            {
                std::lock_guard lock(mutex);
                release = true;
            }
            changed.notify_all();
            holder.join();
            return gaveUp;
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool release = false;
        bool gaveUp = false;
        std::thread holder;
    };
} // namespace QuitSignalsTestsLocal

// A starved frame ends minutes after Ctrl+C: the handler says at once, on standard error, that the request
// came and what follows, once for the request and once for its first repeat, whichever signal brings them.
// It writes with write(2) alone: with another thread holding the locks a handler that printed or logged would
// wait for, each line still comes at once. A write that fails (a full pipe) loses the line and leaves errno
// as the interrupted code had it.
TEST(QuitSignals, TheHandlerSaysAtOnceThatTheRequestCameWithoutTakingALock)
{
    using namespace QuitSignalsTestsLocal;
    CaughtHere caught;
    // Standard error alone: the terminal the tests may run from is left alone (that is the next test's).
    Platform::CatchQuitSignals({"the test ends when its frame ends", "the same request", nullptr});
    std::string first, repeat, more, full;
    int errnoAfter = 0;
    bool waited = false;
    {
        LocksHeld locks;
        std::raise(SIGINT);
        first = caught.Said();
        std::raise(SIGHUP);
        repeat = caught.Said();
        std::raise(SIGINT);
        std::raise(SIGTERM);
        more = caught.Said();

        // A new request into a full pipe.
        Platform::ForgetQuitSignal();
        caught.Fill();
        errno = EDOM;
        std::raise(SIGTERM);
        errnoAfter = errno;
        full = caught.Said();
        waited = locks.LetGo();
    }
    EXPECT_FALSE(waited) << "the handler waited for a lock";
    EXPECT_EQ(first, "SIGINT received: the test ends when its frame ends\n");
    EXPECT_EQ(repeat, "SIGHUP received again: the same request\n");
    EXPECT_EQ(more, "");
    EXPECT_EQ(errnoAfter, EDOM);
    EXPECT_EQ(full.find("received"), std::string::npos);
    EXPECT_EQ(Platform::QuitSignal(), SIGTERM);
}

namespace QuitSignalsTestsLocal
{
    // Where standard error goes when the handler speaks.
    enum class StandardError
    {
        TheTerminal,
        APipeNobodyReads, // `2>&1 | tee run.txt`, whose tee the same Ctrl+C ended
        APipeNotReadYet,
        AFile,
        Closed,
    };

    // In a session of its own with a new pseudo-terminal as its controlling terminal, as a shell in a terminal
    // window starts the program, and standard error as the case has it: how many times the handler's line reached
    // the terminal. A background job (another process group in the terminal's foreground) is not told. -1 when the
    // terminal could not be made.
    int TimesTheTerminalIsTold(StandardError where, bool inTheForeground)
    {
        if (setsid() < 0)
            return -1;
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return -1;
        const int terminal = open(ptsname(master), O_RDWR); // the session's controlling terminal from now on
        if (terminal < 0 || tcgetpgrp(terminal) != getpgrp())
            return -1;
        Platform::IgnoreBrokenPipes();
        int ends[2];
        if (pipe(ends) != 0)
            return -1;
        switch (where)
        {
        case StandardError::TheTerminal:
            dup2(terminal, STDERR_FILENO);
            break;
        case StandardError::APipeNobodyReads:
            close(ends[0]);
            dup2(ends[1], STDERR_FILENO);
            break;
        case StandardError::APipeNotReadYet:
            dup2(ends[1], STDERR_FILENO);
            break;
        case StandardError::AFile:
        {
            const char* folder = std::getenv("TMPDIR");
            std::string name = std::string(folder != nullptr ? folder : "/tmp") + "/standard-error-XXXXXX";
            dup2(mkstemp(name.data()), STDERR_FILENO);
            break;
        }
        case StandardError::Closed:
            close(STDERR_FILENO);
            break;
        }
        pid_t job = 0;
        if (!inTheForeground)
        {
            job = fork();
            if (job == 0)
            {
                setpgid(0, 0);
                pause();
                _exit(0);
            }
            setpgid(job, job);
            std::signal(SIGTTOU, SIG_IGN); // handing the terminal over
            if (tcsetpgrp(terminal, job) != 0)
                return -1;
        }
        Platform::CatchQuitSignals({"the game ends when its frame ends", "the same request"});
        std::raise(SIGINT);
        if (job != 0)
            kill(job, SIGKILL);
        // What the terminal shows up to a mark written after the handler's line.
        constexpr char Mark[] = "-- mark --";
        if (write(terminal, Mark, sizeof Mark - 1) != sizeof Mark - 1)
            return -1;
        std::string shown;
        char block[256];
        for (ssize_t count; shown.find(Mark) == std::string::npos && (count = read(master, block, sizeof block)) > 0;)
            shown.append(block, static_cast<std::size_t>(count));
        int times = 0;
        for (std::size_t at = shown.find("SIGINT received: the game ends when its frame ends"); at != std::string::npos;
             at = shown.find("SIGINT received", at + 1))
            ++times;
        return times;
    }
}

// Ctrl+C at a starved frame is answered at once on the terminal the game runs in, whatever its standard error
// is: a pipe into a tee that the same Ctrl+C ended would lose the line, a file would keep it from the player.
TEST(QuitSignals, TheHandlersLineReachesTheTerminalWhateverStandardErrorIs)
{
    using namespace QuitSignalsTestsLocal;
    struct Case
    {
        StandardError where;
        bool inTheForeground;
        int times;
    };
    for (const Case c : {Case{StandardError::TheTerminal, true, 1}, Case{StandardError::APipeNobodyReads, true, 1},
                         Case{StandardError::APipeNotReadYet, true, 1}, Case{StandardError::AFile, true, 1},
                         Case{StandardError::Closed, true, 1}, Case{StandardError::APipeNobodyReads, false, 0}})
    {
        SCOPED_TRACE(::testing::Message() << "standard error " << static_cast<int>(c.where)
                                          << (c.inTheForeground ? "" : ", a background job"));
        EXPECT_EXIT(QuitSignalChild([c] {
                        alarm(60);
                        _exit(10 + TimesTheTerminalIsTold(c.where, c.inTheForeground));
                    }),
                    Ends{"exit " + std::to_string(10 + c.times)}, "")
            << "exit 9: the terminal could not be made";
    }
}
