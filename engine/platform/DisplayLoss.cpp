#include "engine/platform/DisplayLoss.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <poll.h>
#include <sys/socket.h>

#include "engine/platform/GlfwX11.h"

namespace Platform
{
    namespace
    {
        std::atomic<Display*> watched{nullptr};
        std::atomic<bool> lost{false};
        char watchedName[256] = {};

        // Where the call of the window library in progress on this thread is left when the display's
        // connection breaks under it (LeaveAtLoss); null outside such a call.
        thread_local sigjmp_buf* leaveCall = nullptr;
        // What a fault did before the outermost such call, and does again for a fault that is no loss.
        struct sigaction faultBefore[2] = {};
        constexpr int Faults[2] = {SIGSEGV, SIGBUS};

        void NameDisplay(Display* display)
        {
            std::snprintf(watchedName, sizeof watchedName, "%s", DisplayString(display));
        }

        // Whether the watched display's connection has been closed at the other end (or shut): a
        // server that lives never closes it.
        bool ConnectionClosed()
        {
            Display* display = watched.load();
            if (display == nullptr)
                return false;
            pollfd socket{ConnectionNumber(display), POLLRDHUP, 0};
            return poll(&socket, 1, 0) == 1 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
        }

        // Called first, on the thread whose call met the broken connection. Xlib's own handler only
        // prints its line; the log says what follows instead.
        int OnConnectionBroken(Display* display)
        {
            if (leaveCall != nullptr)
            {
                // Before the watch, the start's connection: nothing else connects while it starts.
                if (watched.load() == nullptr)
                    NameDisplay(display);
                if (watched.load() == nullptr || display == watched.load())
                {
                    lost.store(true);
                    siglongjmp(*leaveCall, 1);
                }
            }
            if (display == watched.load())
                lost.store(true);
            return 0;
        }

        // Called next, in place of Xlib's exit: returning keeps the process, and Xlib leaves the
        // connection alone from now on.
        void OnConnectionEnd(Display*, void*) { lost.store(true); }

        // The OpenGL driver's client reads some of the display's replies through a lower library
        // (xcb), which tells Xlib nothing of a broken connection: a reply that never came is read as
        // if it had, and the driver faults on it. A fault in a call left at the loss, with the
        // connection closed, is the loss met there. Any other fault is the crash it is: the action it
        // had before is put back, and the fault comes again under it as the handler returns.
        void OnFault(int signal)
        {
            if (leaveCall != nullptr && ConnectionClosed())
            {
                lost.store(true);
                siglongjmp(*leaveCall, 1);
            }
            sigaction(signal, &faultBefore[signal == SIGSEGV ? 0 : 1], nullptr);
            raise(signal);
        }

        // The display's request count when the program saw the loss; none yet when negative.
        std::atomic<long> requestsWhenSeen{-1};

        // The test's proof that nothing called the display after the loss was seen: how many requests
        // were made on it from then on, said at the process's end.
        void TellRequestsAfterLoss()
        {
            Display* display = watched.load();
            if (display != nullptr && requestsWhenSeen.load() >= 0)
                std::fprintf(stderr,
                             "MARROWFEN_LOSE_DISPLAY_AT: %ld requests made on the display "
                             "after its loss was seen\n",
                             static_cast<long>(NextRequest(display)) - requestsWhenSeen.load());
        }

        // The test's step (MARROWFEN_LOSE_DISPLAY_AT), read once; null without one.
        const char* ChosenStep()
        {
            static const char* const step = [] {
                const char* chosen = std::getenv("MARROWFEN_LOSE_DISPLAY_AT");
                if (chosen != nullptr)
                    std::atexit(&TellRequestsAfterLoss);
                return chosen;
            }();
            return step;
        }
    }

    bool StartWindowLibrary(int (*start)())
    {
        XSetIOErrorHandler(&OnConnectionBroken);
        bool started = false;
        return LeaveAtLoss([&started, start] { started = start() != 0; }) && started;
    }

    bool LeaveAtLoss(const std::function<void()>& call)
    {
        sigjmp_buf here;
        sigjmp_buf* const outer = leaveCall;
        struct sigaction onFault{};
        onFault.sa_handler = &OnFault;
        sigemptyset(&onFault.sa_mask);
        struct sigaction before[2] = {};
        for (int at = 0; at < 2; ++at)
            sigaction(Faults[at], &onFault, outer == nullptr ? &faultBefore[at] : &before[at]);
        const auto leave = [&] {
            leaveCall = outer;
            for (int at = 0; at < 2; ++at)
                sigaction(Faults[at], outer == nullptr ? &faultBefore[at] : &before[at], nullptr);
        };
        // The signal mask is put back too: a fault's handler is left with its signal blocked.
        if (sigsetjmp(here, 1) != 0)
        {
            leave();
            return false;
        }
        leaveCall = &here;
        call();
        leave();
        return true;
    }

    void WatchDisplayLoss()
    {
        Display* display = glfwGetX11Display();
        if (display == nullptr)
            return;
        NameDisplay(display);
        watched.store(display);
        XSetIOErrorHandler(&OnConnectionBroken);
        XSetIOErrorExitHandler(display, &OnConnectionEnd, nullptr);
    }

    bool DisplayLost()
    {
        // A server that ended has closed its end of the connection before any request meets it.
        if (!lost.load() && ConnectionClosed())
            lost.store(true);
        return lost.load();
    }

    void NoteDisplayLossSeen()
    {
        Display* display = watched.load();
        long none = -1;
        if (display != nullptr)
            requestsWhenSeen.compare_exchange_strong(none, static_cast<long>(NextRequest(display)));
    }

    const char* WatchedDisplayName() { return watchedName; }

    void DisplayStep(const char* step)
    {
        const char* chosen = ChosenStep();
        Display* display = watched.load();
        if (chosen == nullptr || std::strcmp(chosen, step) != 0 || display == nullptr || DisplayLost())
            return;
        std::fprintf(stderr, "MARROWFEN_LOSE_DISPLAY_AT: the connection to the display is cut at \"%s\"\n", step);
        std::fflush(stderr);
        shutdown(ConnectionNumber(display), SHUT_RDWR);
    }
}
