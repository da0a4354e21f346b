#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/QuitSignals.h"

namespace
{
    // What ended a child that ran `body` (which may only make async-signal-safe calls and the
    // handlers' own): "exit N" or "signal N".
    template <class Body>
    std::string QuitSignalChildEnd(Body body)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            body();
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return "not run";
        if (WIFSIGNALED(status))
            return "signal " + std::to_string(WTERMSIG(status));
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
}

TEST(QuitSignals, TheFirstIsNotedTheSecondEndsTheProcessAndTheEndIsBySignal)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(Platform::QuitSignalName(signal));
        // The first is only noted: the process runs on, and the loop reads which it was.
        EXPECT_EQ(QuitSignalChildEnd([signal] {
                      Platform::CatchQuitSignals();
                      std::raise(signal);
                      _exit(Platform::QuitSignal() == signal ? 7 : 1);
                  }),
                  "exit 7");
        // A second one, of any kind, ends it at once by that signal.
        const int second = signal == SIGINT ? SIGTERM : SIGINT;
        EXPECT_EQ(QuitSignalChildEnd([signal, second] {
                      Platform::CatchQuitSignals();
                      std::raise(signal);
                      std::raise(second);
                      _exit(1);
                  }),
                  "signal " + std::to_string(second));
        // After the shutdown the program ends by the signal that ended it, as a parent expects.
        EXPECT_EQ(QuitSignalChildEnd([signal] {
                      Platform::CatchQuitSignals();
                      std::raise(signal);
                      Platform::EndByQuitSignal();
                      _exit(1);
                  }),
                  "signal " + std::to_string(signal));
    }
    // Without one the end is the program's own.
    EXPECT_EQ(QuitSignalChildEnd([] {
                  Platform::CatchQuitSignals();
                  Platform::EndByQuitSignal();
                  _exit(Platform::QuitSignal() == 0 ? 7 : 1);
              }),
              "exit 7");
}

TEST(QuitSignals, OneIgnoredAtStartStaysIgnored)
{
    // `nohup` starts the program with SIGHUP ignored: a closed terminal must not end it.
    EXPECT_EQ(QuitSignalChildEnd([] {
                  std::signal(SIGHUP, SIG_IGN);
                  Platform::CatchQuitSignals();
                  std::raise(SIGHUP);
                  std::raise(SIGHUP);
                  _exit(Platform::QuitSignal() == 0 ? 7 : 1);
              }),
              "exit 7");
}
