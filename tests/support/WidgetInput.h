#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace TestSupport
{
    // Drives buttons and sliders as a player would: sets the renderer's output size, moves the
    // cursor and the left mouse button through the window callbacks, and records the sounds the
    // widgets ask for ("play <handle>", "volume <handle> <volume>"). Restores all of it on exit.
    class WidgetInput
    {
    public:
        explicit WidgetInput(std::uint32_t width = 1920, std::uint32_t height = 1080);
        ~WidgetInput();
        WidgetInput(const WidgetInput&) = delete;
        WidgetInput& operator=(const WidgetInput&) = delete;

        // The cursor at a point in user-interface coordinates ((-1, -1) top left, (1, 1) bottom right).
        void MoveTo(glm::vec2 ui);
        void Press();
        void Release();
        // The end of a frame: this frame's press and release edges are cleared.
        void EndFrame();

        std::vector<std::string> sounds;

    private:
        std::uint32_t oldWidth, oldHeight;
        glm::vec2 size;
    };
}
