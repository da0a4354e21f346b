#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>

namespace ECS
{
    struct Archetype;
    struct Transform;
}

// Between the renderer's output pixels (what the camera conversions work in) and the current
// ImGui window, which shows the output stretched: window point = window position + window size x
// (output pixel / output size). Inside an ImGui window only.
namespace EDITOR::LevelMapping
{
    // The renderer's output size (1920 x 1080 before it has one).
    glm::vec2 OutputSize();
    glm::vec2 WindowPosition();
    glm::vec2 WindowSize();
    glm::vec2 OutputToWindow(glm::vec2 pixel);
    glm::vec2 WorldToWindow(const glm::vec3& world);
    // The mouse, relative to the window's corner, in output pixels.
    glm::vec2 MouseInOutput();
    // For ImGui's drawing calls.
    ImVec2 Point(glm::vec2 p);
    // Truncated to an integer, then to the nearest multiple of the step away from zero at the half
    // (a step of 0 counts as 1).
    float SnapToGrid(float value, int step);

    // The first Transform among the archetype's own components (not its base archetype's).
    ECS::Transform* OwnTransform(const ECS::Archetype& archetype);
}
