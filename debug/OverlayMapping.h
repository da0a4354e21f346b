#pragma once
#include <glm/vec2.hpp>
#include <imgui.h>

// World positions to window pixels for the overlays, through the camera's world-to-screen
// conversion (y grows downwards).
namespace OverlayMapping
{
    ImVec2 ToScreen(const glm::vec2& world);
    // The same, then, when a host owns the ImGui context (an editor view), scaled from the
    // renderer's output into the current ImGui window.
    ImVec2 ToWindow(const glm::vec2& world);
    // A length in output pixels as ToWindow scales it (by the window's width over the output's).
    float LengthToWindow(float pixels);
}
