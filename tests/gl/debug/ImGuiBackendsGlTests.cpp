#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/ImGuiBackends.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/GlfwX11.h"
#include "support/GlContext.h"
#include "support/TestSupport.h"

namespace ImGuiBackendsGlTestsLocal
{
    // A frame's size and pointer before and after the connection under Xlib is cut: 0 when the frame after
    // the cut kept the last frame's.
    int FrameAfterTheCut()
    {
        GLFWwindow* window = TestSupport::GlContext::Get();
        if (window == nullptr)
            return 2;
        Platform::WatchDisplayLoss();
        ImGuiContext* context = ImGuiBackends::Create(window);
        for (int frame = 0; frame < 2; ++frame)
        {
            ImGuiBackends::NewFrame();
            ImGuiBackends::Render();
        }
        const ImGuiIO& io = ImGui::GetIO();
        const ImVec2 size = io.DisplaySize, pointer = io.MousePos;
        shutdown(ConnectionNumber(glfwGetX11Display()), SHUT_RDWR);
        ImGuiBackends::NewFrame();
        const bool kept = Platform::DisplayLost() && io.DisplaySize.x == size.x && io.DisplaySize.y == size.y &&
                          io.MousePos.x == pointer.x && io.MousePos.y == pointer.y;
        ImGuiBackends::Render();
        ImGuiBackends::Destroy(context);
        return kept ? 0 : 1;
    }
}

// The display goes while the interface's frame asks it for the window's size and the pointer: the call that
// meets the loss reads nothing, and the frame goes on with the last frame's, where ImGui ended the process
// over a negative size. The connection is cut under Xlib (as a server that dies cuts it) in a child process
// of its own, so that the next request, the back end's, is the one that meets the loss.
TEST(ImGuiBackendsGl, AFrameThatMeetsTheDisplaysLossKeepsTheLastFramesSizeAndPointer)
{
    EXPECT_EXIT(std::_Exit(ImGuiBackendsGlTestsLocal::FrameAfterTheCut()), testing::ExitedWithCode(0), "");
}

namespace ImGuiBackendsGlTestsLocal
{
    // A left button press or release on the window as the X server delivers it, stamped `stamp` (ms).
    void SendButton(GLFWwindow* window, bool down, unsigned long stamp)
    {
        Display* display = glfwGetX11Display();
        XEvent event{};
        event.xbutton.type = down ? ButtonPress : ButtonRelease;
        event.xbutton.display = display;
        event.xbutton.window = glfwGetX11Window(window);
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = stamp;
        event.xbutton.x = event.xbutton.y = 10;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(display, event.xbutton.window, False, 0, &event);
    }
}

// Two clicks stamped by the X server a little apart are a double click however the frames that take them
// fall: at one frame a second the second click comes to the program a few frames after the first, and
// two clicks stamped apart, polled together, are two clicks. The stamps wrap as the server's clock does.
TEST(ImGuiBackendsGl, ClicksAreADoubleClickByTheirStampsAtOneFramePerSecond)
{
    GLFWwindow* window = TestSupport::GlContext::Get();
    ASSERT_NE(window, nullptr);
    const TestSupport::TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    struct Case
    {
        const char* name;
        unsigned long first;   // the first press's stamp, ms
        unsigned long apart;   // ms between the presses
        int framesBetween;     // one-second frames between the first click's arrival and the second's
        int doubleClicks;
    };
    const Case cases[] = {
        {"100 ms apart, polled together", 5000, 100, 0, 1},
        {"100 ms apart, polled four slow frames apart", 5000, 100, 4, 1},
        {"400 ms apart, polled together", 5000, 400, 0, 0},
        {"100 ms apart across the wrap of the server's clock", 0xFFFFFFC0ul, 100, 4, 1},
    };
    for (const Case& c : cases)
    {
        ImGuiContext* context = ImGuiBackends::Create(window);
        int doubles = 0;
        const auto frame = [&] {
            glfwSetTime(glfwGetTime() + 1.0);
            ImGuiBackends::NewFrame();
            doubles += ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            ImGuiBackends::Render();
        };
        const auto click = [&](unsigned long stamp) {
            ImGuiBackendsGlTestsLocal::SendButton(window, true, stamp);
            ImGuiBackendsGlTestsLocal::SendButton(window, false, (stamp + 10) & 0xFFFFFFFFul);
        };
        frame();
        click(c.first);
        XSync(glfwGetX11Display(), False);
        glfwPollEvents();
        for (int i = 0; i < c.framesBetween; ++i)
            frame();
        click((c.first + c.apart) & 0xFFFFFFFFul);
        XSync(glfwGetX11Display(), False);
        glfwPollEvents();
        for (int i = 0; i < 8; ++i)
            frame();
        ImGuiBackends::Destroy(context);
        EXPECT_EQ(doubles, c.doubleClicks) << c.name;
    }
    std::filesystem::current_path(previous);
}

// ImGui opens the files it writes itself with a plain fopen, which a FIFO in the file's place holds for
// ever: its layout is written by the programs' own write rule, and its log to a file has no file to go to.
TEST(ImGuiBackendsGl, ImGuiOpensNoFileOfItsOwnToWrite)
{
    GLFWwindow* window = TestSupport::GlContext::Get();
    ASSERT_NE(window, nullptr);
    const TestSupport::TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    ImGuiContext* context = ImGuiBackends::Create(window);
    ImGuiBackends::NewFrame();
    ImGui::LogToFile();
    ImGui::Text("a line for ImGui's log");
    ImGui::LogFinish();
    ImGuiBackends::Render();
    ImGuiBackends::Destroy(context);
    std::filesystem::current_path(previous);
    EXPECT_EQ(TestSupport::FileNames(dir.Path()), std::vector<std::string>{"imgui.ini"});
}
