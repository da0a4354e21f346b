#include "engine/platform/QuitSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <termios.h>
#include <unistd.h>

#include "engine/platform/Platform.h"
#include "engine/platform/StuckClock.h"

namespace Platform
{
    namespace
    {
        // Written by the signal handler: only lock-free atomics are safe there.
        std::atomic<int> receivedQuitSignal{0};
        static_assert(std::atomic<int>::is_always_lock_free);
        // The first repeat, which wakes the guard that ends a stuck program.
        std::atomic<int> repeatedQuitSignal{0};
        std::atomic<bool> quitSavesWritten{false};
        // Counts the steps of the quit: the guard takes a change as progress.
        std::atomic<std::uint64_t> quitProgress{0};
        static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
        std::atomic<int> quitStuckAfter{QuitStuckMilliseconds};
        // Posted by the handler (sem_post is async-signal-safe) at the first repeat.
        sem_t quitRepeated;
        std::once_flag quitGuardStarted;

        // SIGPIPE's disposition as the program was given it: -1 until IgnoreBrokenPipes has run,
        // 0 the default, 1 ignored.
        std::atomic<int> brokenPipesAtStart{-1};

        constexpr int CaughtQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

        // The handler's lines, per caught signal: the first request's and the first repeat's. Filled
        // before the handlers are installed; the handler only reads them.
        struct Notice
        {
            char text[1024];
            std::size_t length;
        };
        enum NoticeKind
        {
            FirstNotice,
            RepeatNotice,
            NoticeKinds
        };
        Notice notices[std::size(CaughtQuitSignals)][NoticeKinds];
        // Where the lines also go when standard error is not there (QuitNotices::terminal); empty: nowhere.
        // Opened by the handler, which open(2) leaves async-signal-safe: no descriptor is kept open.
        char noticeTerminal[256];

        void Format(Notice& notice, int signal, const char* received, const char* text)
        {
            notice.length = 0;
            if (text == nullptr)
                return;
            const int length =
                std::snprintf(notice.text, sizeof notice.text, "%s %s: %s\n", QuitSignalName(signal), received, text);
            if (length > 0)
                notice.length = std::min(static_cast<std::size_t>(length), sizeof notice.text - 1);
        }

        // Writes a line at once, from a handler or while another thread may hold every lock: write(2) to standard
        // error, and to the controlling terminal when standard error is not it (a pipe into `tee`, which the same
        // Ctrl+C ended, or a file shows the player nothing), while this program is its foreground job (a
        // background job is not what the player looks at, and its write could stop it). Nothing waits: a
        // terminal that is gone (SIGHUP), a full pipe or a terminal that takes no output now (Ctrl+S) loses it.
        void SayAtOnce(const char* text, std::size_t length)
        {
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
            if (noticeTerminal[0] == '\0' || ::tcgetpgrp(STDERR_FILENO) != -1)
                return;
            const int terminal = ::open(noticeTerminal, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (terminal < 0)
                return;
            if (::tcgetpgrp(terminal) == ::getpgrp())
            {
                [[maybe_unused]] const ssize_t told = ::write(terminal, text, length);
            }
            ::close(terminal);
        }

        // Async-signal-safe: a lookup in a filled table and SayAtOnce.
        void Say(int signal, NoticeKind kind)
        {
            for (std::size_t at = 0; at < std::size(CaughtQuitSignals); ++at)
                if (CaughtQuitSignals[at] == signal && notices[at][kind].length > 0)
                    SayAtOnce(notices[at][kind].text, notices[at][kind].length);
        }

        // The signal's default action, so that the process ends by it. signal() and raise() are
        // async-signal-safe; in a handler of that signal the raised one waits until the handler returns.
        void RaiseWithDefaultAction(int signal)
        {
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }

        // Ends the process by the signal now, from a thread that handles no signal.
        [[noreturn]] void EndBySignal(int signal)
        {
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, signal);
            pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
            RaiseWithDefaultAction(signal);
            // Not reached; should it be, the status a shell gives a process that a signal ended.
            std::_Exit(128 + signal);
        }

        // A library that ends the program with exit() after a quit signal came (Xlib does on a connection it was
        // not told to leave be): the end is by that signal all the same. Standard output is flushed as exit()
        // would flush it, without its lock: a thread that cannot go on may hold it.
        extern "C" void EndByQuitSignalAtExit()
        {
            if (const int signal = receivedQuitSignal.load(); signal != 0)
            {
                fflush_unlocked(stdout);
                EndBySignal(signal);
            }
        }

        extern "C" void OnQuitSignal(int signal)
        {
            // The code the signal interrupted may be about to read errno; write(2) may set it.
            const int interruptedErrno = errno;
            int none = 0;
            if (receivedQuitSignal.compare_exchange_strong(none, signal))
            {
                Say(signal, FirstNotice);
                errno = interruptedErrno;
                return;
            }
            // Nothing is lost any more: the user will not wait for the rest of the shutdown.
            if (quitSavesWritten.load())
                RaiseWithDefaultAction(signal);
            // Before that a repeat asks for what the first one asked for (a closed terminal's second
            // SIGHUP, a second Ctrl+C at a slow frame); the guard ends the program only if it is stuck.
            int noRepeat = 0;
            if (repeatedQuitSignal.compare_exchange_strong(noRepeat, signal))
            {
                Say(signal, RepeatNotice);
                sem_post(&quitRepeated);
            }
            errno = interruptedErrno;
        }

        std::int64_t SteadyNow()
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }

        // After the first repeat: ends the process once it has gone the stuck time without progress
        // in time it could have run (StuckClock: every thread but this one counted, so that a main
        // thread waiting for render threads that wait for a processor is not stuck). Returns when
        // the request is forgotten (a test's).
        void WatchStuckQuit()
        {
            const long guard = CurrentThreadId();
            std::uint64_t seen = quitProgress.load();
            StuckClock clock;
            clock.Restart(SteadyNow(), ReadThreadWaits(guard).All());
            for (;;)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (repeatedQuitSignal.load() == 0)
                    return;
                if (const std::uint64_t progress = quitProgress.load(); progress != seen)
                {
                    seen = progress;
                    clock.Restart(SteadyNow(), ReadThreadWaits(guard).All());
                    continue;
                }
                clock.Advance(SteadyNow(), ReadThreadWaits(guard).All());
                if (clock.Stuck() < std::int64_t{quitStuckAfter.load()} * 1000000)
                    continue;
                // The log is not used: the stuck thread may hold it.
                constexpr char Said[] = "The program was asked again to end and has not moved on for ten seconds of "
                                        "its own time: it ends now, without its saves\n";
                SayAtOnce(Said, sizeof(Said) - 1);
                EndBySignal(repeatedQuitSignal.load());
            }
        }

        // Wakes at the first repeat and watches the quit.
        void GuardStuckQuit()
        {
            for (;;)
            {
                while (sem_wait(&quitRepeated) != 0)
                    if (errno != EINTR)
                        return;
                WatchStuckQuit();
            }
        }
    }

    void CatchQuitSignals(const QuitNotices& said)
    {
        std::call_once(quitGuardStarted, [] {
            sem_init(&quitRepeated, 0, 0);
            std::thread(&GuardStuckQuit).detach();
            std::atexit(&EndByQuitSignalAtExit);
        });
        for (std::size_t at = 0; at < std::size(CaughtQuitSignals); ++at)
        {
            Format(notices[at][FirstNotice], CaughtQuitSignals[at], "received", said.first);
            Format(notices[at][RepeatNotice], CaughtQuitSignals[at], "received again", said.repeat);
        }
        std::snprintf(noticeTerminal, sizeof noticeTerminal, "%s", said.terminal != nullptr ? said.terminal : "");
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

    void NoteQuitProgress() { quitProgress.fetch_add(1); }

    void NoteQuitSavesWritten() { quitSavesWritten.store(true); }

    void EndByQuitSignal()
    {
        const int signal = QuitSignal();
        if (signal == 0)
            return;
        std::fflush(nullptr);
        EndBySignal(signal);
    }

    void EndProcessNow(int status)
    {
        if (const int signal = QuitSignal(); signal != 0)
            EndBySignal(signal);
        std::_Exit(status);
    }

    void ForgetQuitSignal()
    {
        receivedQuitSignal.store(0);
        repeatedQuitSignal.store(0);
        quitSavesWritten.store(false);
    }

    void SetQuitStuckAfter(int milliseconds) { quitStuckAfter.store(milliseconds); }
}
