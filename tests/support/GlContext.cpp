/*
 * Gives GL tests one shared hidden window and reads pixels back for them to compare. A test calls
 * Get first, since both readers need a current context with glad loaded.
 */
#include "support/GlContext.h"

#include <glad/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace TestSupport
{
    GLFWwindow* GlContext::Get()
    {
        // The static runs this once, so a failure is also kept: later calls return null without
        // trying again.
        static GLFWwindow* window = [] {
            if (!glfwInit())
                return static_cast<GLFWwindow*>(nullptr);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
            glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
            glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
            GLFWwindow* made = glfwCreateWindow(1920, 1080, "gl tests", nullptr, nullptr);
            if (made == nullptr)
                return made;
            glfwMakeContextCurrent(made);
            // glad looks functions up through the current context, so this must follow
            // glfwMakeContextCurrent.
            if (!gladLoadGL(glfwGetProcAddress))
            {
                glfwDestroyWindow(made);
                return static_cast<GLFWwindow*>(nullptr);
            }
            glfwDefaultWindowHints();
            return made;
        }();
        EXPECT_NE(window, nullptr) << "no OpenGL 4.5 context (is a display set?)";
        // Repeated on each call, in case a test made another context current.
        if (window != nullptr)
            glfwMakeContextCurrent(window);
        return window;
    }

    std::vector<std::uint8_t> ReadTexture(std::uint32_t texture, int& width, int& height)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        // Rows are packed without padding, matching the buffer's size.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // A texture without a level 0 image reports size 0 and gives an empty result.
        if (!pixels.empty())
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    // The caller binds the framebuffer to read beforehand.
    std::vector<std::uint8_t> ReadPixels(int x, int y, int width, int height)
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
}
