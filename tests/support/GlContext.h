#pragma once
#include <cstdint>
#include <vector>

struct GLFWwindow;

namespace TestSupport
{
    // A hidden 1920 x 1080 window with an OpenGL 4.5 core context, current on this thread, and glad
    // loaded. Made once per process and kept until exit, so GL objects made by one test (the
    // renderer's, which is a process-wide singleton) stay valid for the next.
    class GlContext
    {
    public:
        // The process's context; a failed GTest assertion (and null) when none can be made.
        static GLFWwindow* Get();
    };

    // RGBA8 pixels of a texture's level 0, rows bottom first.
    std::vector<std::uint8_t> ReadTexture(std::uint32_t texture, int& width, int& height);
    // RGBA8 pixels of the bound read framebuffer's colour, rows bottom first.
    std::vector<std::uint8_t> ReadPixels(int x, int y, int width, int height);
}
