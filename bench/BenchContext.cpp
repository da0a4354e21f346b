/*
 * Locates the content on disk and opens a window with a current OpenGL context, reporting failure
 * by an empty path or a null window.
 */
#include "BenchContext.h"

#include <cstdlib>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

namespace fs = std::filesystem;

fs::path FindSourceContent(const fs::path& probe)
{
    const char* fromEnvironment = std::getenv("MARROWFEN_SOURCE_DIR");
    // A set variable replaces the built-in path outright: if its tree lacks `probe`, the result is
    // empty.
    const fs::path source = fromEnvironment != nullptr ? fs::path(fromEnvironment) : fs::path(MARROWFEN_SOURCE_DIR);
    std::error_code ignored;
    if (fs::exists(source / "Content" / probe, ignored))
        return source / "Content";
    return {};
}

GLFWwindow* OpenBenchWindow(const char* title, bool visible)
{
    if (!glfwInit())
        return nullptr;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(1920, 1080, title, nullptr, nullptr);
    if (window == nullptr)
        return nullptr;
    // Loading the OpenGL functions and setting the swap interval both need a current context.
    glfwMakeContextCurrent(window);
    gladLoadGL(glfwGetProcAddress);
    glfwSwapInterval(0);
    return window;
}
