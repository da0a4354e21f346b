#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>

#include <GLFW/glfw3.h>

#include "engine/platform/DisplayLoss.h"
#include "engine/platform/GlfwX11.h"
#include "support/GlContext.h"

namespace DisplayLossGlTestsLocal
{
    // What a call of the window library does after the display's connection is cut under Xlib, as a server that
    // dies cuts it.
    enum class Then
    {
        MeetsItInXlib,          // a request that waits for its reply
        FaultsOnIt,             // a fault, as the driver's on a reply read through xcb that never came
        FaultsWithItAlive,      // the same fault, the connection not cut: a crash of its own
    };

    constexpr int Left = 10, Returned = 11, NoContext = 12;

    // Runs such a call left at the loss; the status says whether it was left (and the loss noted) or returned.
    int CallThatMeetsTheLoss(Then then)
    {
        if (TestSupport::GlContext::Get() == nullptr)
            return NoContext;
        Platform::WatchDisplayLoss();
        Display* display = glfwGetX11Display();
        const bool left = !Platform::LeaveAtLoss([display, then] {
            if (then != Then::FaultsWithItAlive)
                shutdown(ConnectionNumber(display), SHUT_RDWR);
            if (then == Then::MeetsItInXlib)
                XSync(display, False);
            else
                std::raise(SIGSEGV);
        });
        return left && Platform::DisplayLost() ? Left : Returned;
    }
}

// A call of the window library that meets the display's loss is left there, whether Xlib meets it (the library
// would read a reply that never came: a video mode read from a dead connection ends the process) or the call
// faults on it (the OpenGL driver reads some replies through xcb, which tells Xlib nothing); a fault while the
// connection lives stays the crash it is. Each in a process of its own, which the cut connection ends with.
TEST(DisplayLossGl, ACallThatMeetsTheDisplaysLossIsLeftThereAndAnyOtherCrashStaysACrash)
{
    using namespace DisplayLossGlTestsLocal;
    EXPECT_EXIT(std::_Exit(CallThatMeetsTheLoss(Then::MeetsItInXlib)), testing::ExitedWithCode(Left), "");
    EXPECT_EXIT(std::_Exit(CallThatMeetsTheLoss(Then::FaultsOnIt)), testing::ExitedWithCode(Left), "");
    // Killed by the fault (or ended by a sanitizer's report of it), neither left nor returned.
    EXPECT_EXIT(std::_Exit(CallThatMeetsTheLoss(Then::FaultsWithItAlive)),
                [](int status) {
                    return !WIFEXITED(status) || (WEXITSTATUS(status) != Left && WEXITSTATUS(status) != Returned);
                },
                "");
}
