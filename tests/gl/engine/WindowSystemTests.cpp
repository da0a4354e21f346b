#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "engine/Input.h"
#include "engine/Save.h"
#include "engine/WindowSystem.h"
#include "support/GlContext.h"
#include "support/TestSupport.h"

// The window system's own window (the other GL tests share a hidden one).
TEST(WindowSystem, TheCursorIsReadWhereItIsWhenTheWindowIsMade)
{
    const TestSupport::ScopedUserFolders folders;
    WindowSystem& window = WindowSystem::Get();
    ASSERT_TRUE(window.Startup());
    // Put the pointer somewhere known, then make the window anew: nothing moves it from there.
    glfwSetCursorPos(window.window, 123.0, 45.0);
    window.Shutdown();
    Input::ResetForTests();

    ASSERT_TRUE(window.Startup());
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(window.window, &x, &y);
    ASSERT_FALSE(x == 0.0 && y == 0.0) << "the pointer must be away from the corner for this to show anything";
    EXPECT_EQ(Input::GetCursorPos(), glm::vec2(static_cast<float>(x), static_cast<float>(y)));

    window.Shutdown();
    Save::ResetForTests();
    Input::ResetForTests();
    glfwMakeContextCurrent(TestSupport::GlContext::Get());
}
