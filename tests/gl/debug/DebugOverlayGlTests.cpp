/*
 * Starts the debug system on the test window, draws it hidden and then as a console over a white
 * back buffer, and compares pixels from both halves. Shutdown comes before the implementation is
 * released.
 */
#include <gtest/gtest.h>

#include <glad/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/DebugSystem.h"
#include "engine/WindowSystem.h"
#include "support/GlContext.h"

// The real back ends draw the console over whatever the frame holds: its half-transparent dark
// pane darkens a white picture in the top half and leaves the bottom alone.
TEST(DebugOverlayGl, TheConsoleIsDrawnOverTheFrame)
{
    GLFWwindow* window = TestSupport::GlContext::Get();
    ASSERT_NE(window, nullptr);
    WindowSystem::Get().window = window;
    DebugSystem& debug = DebugSystem::Get();
    debug.impl = std::make_shared<DebugSystem::Impl>();
    ASSERT_TRUE(debug.impl->Init());
    DebugSystem::Impl& impl = *debug.impl;

    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    // Clearing on each call means a pixel shows only the latest frame's drawing, never panes laid
    // over each other.
    const auto frame = [&](int mode) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        impl.mode = mode;
        impl.Update();
        glFinish();
    };
    // Takes y from the top, as the interface does, and flips it to OpenGL's bottom-up rows.
    const auto pixel = [&](int x, int yFromTop) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        return TestSupport::ReadPixels(x, height - 1 - yFromTop, 1, 1);
    };

    // With nothing shown the upper half stays white, so the darkening checked next must come from
    // the console.
    frame(DebugSystem::Hidden);
    EXPECT_EQ(pixel(width / 2, height / 4)[0], 255);
    frame(DebugSystem::Console);
    frame(DebugSystem::Console);
    EXPECT_LT(pixel(width - 10, height / 4)[0], 200) << "the log pane covers the top half";
    EXPECT_EQ(pixel(width / 2, height * 3 / 4)[0], 255) << "the bottom half stays as it was";

    debug.Shutdown();
    debug.impl.reset();
    WindowSystem::Get().window = nullptr;
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}
