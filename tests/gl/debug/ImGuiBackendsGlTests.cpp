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
