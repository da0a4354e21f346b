/*
 * Converts world positions and pixel lengths for overlay drawing. When the debug system does not
 * own the ImGui context, results depend on the current ImGui window, so those calls belong between
 * its Begin and End.
 */
#include "debug/OverlayMapping.h"

#include "debug/DebugSystem.h"
#include "graphics/camera/Camera.h"
#include "graphics/render/GraphicsSystem.h"

namespace
{
    ImVec2 OutputSize()
    {
        const GraphicsSystem& graphics = GraphicsSystem::Get();
        // One zero side replaces both, so the divisions by this size stay defined.
        if (graphics.windowWidth == 0 || graphics.windowHeight == 0)
            return {1920.0f, 1080.0f}; // the renderer's default, before it has started
        return {static_cast<float>(graphics.windowWidth), static_cast<float>(graphics.windowHeight)};
    }
}

namespace OverlayMapping
{
    ImVec2 ToScreen(const glm::vec2& world)
    {
        const glm::vec2 screen = ECS::Camera::WorldToScreen({world.x, world.y, 0.0f});
        return {screen.x, screen.y};
    }

    ImVec2 ToWindow(const glm::vec2& world)
    {
        const ImVec2 screen = ToScreen(world);
        if (DebugSystem::OwnsImGuiContext())
            return screen;
        const ImVec2 output = OutputSize();
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        // With an output 1920 wide and a window 960 wide at x = 100, a screen x of 400 becomes 400
        // / 1920 * 960 + 100 = 300.
        return {screen.x / output.x * size.x + pos.x, screen.y / output.y * size.y + pos.y};
    }

    float LengthToWindow(float pixels)
    {
        if (DebugSystem::OwnsImGuiContext())
            return pixels;
        return pixels * ImGui::GetWindowSize().x / OutputSize().x;
    }
}
