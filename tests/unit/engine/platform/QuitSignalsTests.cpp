#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <sched.h>
#include <sys/prctl.h>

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

TEST(QuitSignals, TheFirstIsNotedAndTheEndIsByThatSignal)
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
        // After the shutdown the program ends by the signal that ended it, as a parent expects.
        EXPECT_EXIT(QuitSignalChild([signal] {
                        Platform::CatchQuitSignals();
                        std::raise(signal);
                        Platform::EndByQuitSignal();
                        _exit(1);
                    }),
                    Ends{"signal " + std::to_string(signal)}, "");
    }
    // Without one the end is the program's own.
    EXPECT_EXIT(QuitSignalChild([] {
                    Platform::CatchQuitSignals();
                    Platform::EndByQuitSignal();
                    _exit(Platform::QuitSignal() == 0 ? 7 : 1);
                }),
                Ends{"exit 7"}, "");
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
// comes meanwhile does not end it; a shutdown that then sleeps for good still ends, hog or none.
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
    for (const bool stuckAfterwards : {false, true})
    {
        SCOPED_TRACE(stuckAfterwards ? "then stuck" : "then ending");
        const auto child = [processor, stuckAfterwards] {
            alarm(60);
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            if (sched_setaffinity(0, sizeof(one), &one) != 0)
                _exit(2);
            // Ten hogs: the render thread gets a tenth of the processor at most. They end with this process.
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
            // The render thread's work, 0.15 s of processor time, takes longer than the stuck time on the
            // shared processor; the main thread waits for it all along.
            Platform::SetQuitStuckAfter(600);
            Platform::CatchQuitSignals();
            std::raise(SIGINT);
            Platform::NoteQuitProgress(); // the frame loop saw it, and goes on to end its frame
            std::raise(SIGINT);
            std::thread render([] {
                while (Platform::ThreadCpuTime() < 150000000)
                {
                }
            });
            render.join();
            Platform::NoteQuitProgress(); // the frame is over: the shutdown begins
            if (stuckAfterwards)
                for (;;)
                    pause();
            _exit(Platform::QuitSignal() == SIGINT ? 7 : 1);
        };
        EXPECT_EXIT(QuitSignalChild(child), Ends{stuckAfterwards ? "signal " + std::to_string(SIGINT) : "exit 7"}, "");
    }
}
