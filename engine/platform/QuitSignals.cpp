#include "engine/platform/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace Platform
{
    namespace
    {
        // Written by the signal handler: only lock-free atomics are safe there.
        std::atomic<int> receivedQuitSignal{0};
        static_assert(std::atomic<int>::is_always_lock_free);
        // Where the shutdown is: when its current step began (monotonic nanoseconds, 0 before the
        // shutdown), and whether the save documents are written.
        std::atomic<std::int64_t> shutdownStepBegan{0};
        static_assert(std::atomic<std::int64_t>::is_always_lock_free);
        std::atomic<bool> quitSavesWritten{false};
        std::atomic<std::int64_t> shutdownStepStuckAfter{std::int64_t{ShutdownStepStuckMilliseconds} * 1000000};
        // SIGPIPE's disposition as the program was given it: -1 until IgnoreBrokenPipes has run,
        // 0 the default, 1 ignored.
        std::atomic<int> brokenPipesAtStart{-1};

        constexpr int CaughtQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

        // clock_gettime is async-signal-safe.
        std::int64_t QuitSignalClockNow()
        {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
        }

        bool ShutdownStepStuck()
        {
            const std::int64_t began = shutdownStepBegan.load();
            return began != 0 && QuitSignalClockNow() - began >= shutdownStepStuckAfter.load();
        }

        extern "C" void OnQuitSignal(int signal)
        {
            int none = 0;
            if (receivedQuitSignal.compare_exchange_strong(none, signal))
                return;
            // A repeat before the saves are written asks for what the first one asked for: ending
            // now would lose them (a closed terminal's second SIGHUP, a second Ctrl+C at a slow frame).
            if (!quitSavesWritten.load() && !ShutdownStepStuck())
                return;
            // Nothing is lost any more, or the shutdown will not get there: the user will not wait.
            // signal() and raise() are async-signal-safe; the raised signal is blocked until this
            // handler returns.
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
    }

    void CatchQuitSignals()
    {
        struct sigaction action{};
        action.sa_handler = &OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // Calls the handler interrupts go on: the program's other threads block in reads and waits.
        action.sa_flags = SA_RESTART;
        for (const int signal : CaughtQuitSignals)
        {
            // One ignored when the program started stays ignored (`nohup`, a shell's background job).
            struct sigaction before{};
            if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            sigaction(signal, &action, nullptr);
        }
    }

    void IgnoreBrokenPipes()
    {
        struct sigaction before{};
        const bool ignored = sigaction(SIGPIPE, nullptr, &before) == 0 && before.sa_handler == SIG_IGN;
        int unset = -1;
        brokenPipesAtStart.compare_exchange_strong(unset, ignored ? 1 : 0);
        std::signal(SIGPIPE, SIG_IGN);
    }

    bool ChildrenGetBrokenPipesBack() { return brokenPipesAtStart.load() == 0; }

    int QuitSignal() { return receivedQuitSignal.load(); }

    const char* QuitSignalName(int signal)
    {
        switch (signal)
        {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
        }
    }

    void NoteShutdownStep() { shutdownStepBegan.store(QuitSignalClockNow()); }

    void NoteQuitSavesWritten() { quitSavesWritten.store(true); }

    void EndByQuitSignal()
    {
        const int signal = QuitSignal();
        if (signal == 0)
            return;
        std::fflush(nullptr);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    void ForgetQuitSignal()
    {
        receivedQuitSignal.store(0);
        shutdownStepBegan.store(0);
        quitSavesWritten.store(false);
    }

    void SetShutdownStepStuckAfter(int milliseconds)
    {
        shutdownStepStuckAfter.store(std::int64_t{milliseconds} * 1000000);
    }
}
