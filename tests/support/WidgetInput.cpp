/*
 * Feeds cursor and button events straight into the input callbacks, with no window, and turns the
 * widgets' sound requests into lines of text. A test moves, presses or releases, updates its
 * widget, then ends the frame before the next step.
 */
#include "support/WidgetInput.h"

#include <cstdio>

#include <GLFW/glfw3.h>

#include "engine/Input.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/widgets/UISounds.h"

namespace TestSupport
{
    WidgetInput::WidgetInput(std::uint32_t width, std::uint32_t height)
        : oldWidth(GraphicsSystem::Get().windowWidth), oldHeight(GraphicsSystem::Get().windowHeight),
          size(static_cast<float>(width), static_cast<float>(height))
    {
        // Set directly: SetWindowSize also recomputes the camera on the loaded shaders.
        GraphicsSystem::Get().windowWidth = width;
        GraphicsSystem::Get().windowHeight = height;
        Input::ResetForTests();
        Input::SetGamepadSource([] { return std::vector<unsigned char>(); });
        UISounds::Get().playSound = [this](const std::string& handle) { sounds.push_back("play " + handle); };
        UISounds::Get().setVolume = [this](const std::string& handle, float volume) {
            char text[32];
            // %g drops trailing zeros: 0.5 is recorded as "0.5" and 1 as "1".
            std::snprintf(text, sizeof text, "%g", volume);
            sounds.push_back("volume " + handle + " " + text);
        };
    }

    WidgetInput::~WidgetInput()
    {
        // The sound callbacks hold `this`, so they must be gone before the object is.
        UISounds::Get() = {};
        Input::ResetForTests();
        GraphicsSystem::Get().windowWidth = oldWidth;
        GraphicsSystem::Get().windowHeight = oldHeight;
    }

    void WidgetInput::MoveTo(glm::vec2 ui)
    {
        // Maps [-1, 1] to [0, size]: at 1920 by 1080, (0, 0) becomes (960, 540) and (1, 1) becomes
        // (1920, 1080).
        const glm::vec2 pixels = (ui + 1.0f) * 0.5f * size;
        Input::CursorPosCallback(nullptr, pixels.x, pixels.y);
    }

    void WidgetInput::Press() { Input::MouseButtonCallback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0); }
    void WidgetInput::Release() { Input::MouseButtonCallback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0); }
    void WidgetInput::EndFrame() { Input::EndFrame(); }
}
