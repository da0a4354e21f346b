#include "engine/platform/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace Platform
{
    namespace
    {
        // Written by the signal handler: only a lock-free atomic is safe there.
        std::atomic<int> receivedQuitSignal{0};
        static_assert(std::atomic<int>::is_always_lock_free);

        constexpr int CaughtQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

        extern "C" void OnQuitSignal(int signal)
        {
            int none = 0;
            if (receivedQuitSignal.compare_exchange_strong(none, signal))
                return;
            // A second one: the user will not wait for the shutdown. signal() and raise() are
            // async-signal-safe; the raised signal is blocked until this handler returns.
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

    void EndByQuitSignal()
    {
        const int signal = QuitSignal();
        if (signal == 0)
            return;
        std::fflush(nullptr);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    void ForgetQuitSignal() { receivedQuitSignal.store(0); }
}
