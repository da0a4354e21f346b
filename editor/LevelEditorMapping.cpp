/*
 * Converts points between the world, the renderer's output and the current ImGui window, and holds
 * two small helpers for snapping values and finding a Transform. Drawing goes from world to output
 * pixel to window point, while the mouse takes the reverse path. Nothing is cached: window and
 * output sizes are read at each call.
 */
#include "editor/LevelEditorMapping.h"

#include <cmath>
#include <cstdlib>

#include <imgui.h>

#include "assets/Archetype.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"
#include "graphics/render/GraphicsSystem.h"

namespace EDITOR::LevelMapping
{
    glm::vec2 OutputSize()
    {
        const GraphicsSystem& graphics = GraphicsSystem::Get();
        // The fallback also keeps OutputToWindow from dividing by zero.
        if (graphics.windowWidth == 0 || graphics.windowHeight == 0)
            return {1920.0f, 1080.0f};
        return {static_cast<float>(graphics.windowWidth), static_cast<float>(graphics.windowHeight)};
    }

    glm::vec2 WindowPosition()
    {
        const ImVec2 position = ImGui::GetWindowPos();
        return {position.x, position.y};
    }

    glm::vec2 WindowSize()
    {
        const ImVec2 size = ImGui::GetWindowSize();
        return {size.x, size.y};
    }

    glm::vec2 OutputToWindow(glm::vec2 pixel)
    {
        // With a 1920 x 1080 output and a 960 x 540 window at (100, 50), pixel (960, 540) lands at
        // (580, 320).
        return WindowPosition() + WindowSize() * (pixel / OutputSize());
    }

    glm::vec2 WorldToWindow(const glm::vec3& world)
    {
        return OutputToWindow(ECS::Camera::WorldToScreen(world));
    }

    ImVec2 Point(glm::vec2 p)
    {
        return ImVec2(p.x, p.y);
    }

    glm::vec2 MouseInOutput()
    {
        const ImVec2 mouse = ImGui::GetMousePos();
        const glm::vec2 size = WindowSize();
        if (size.x <= 0.0f || size.y <= 0.0f)
            return {0.0f, 0.0f};
        return (glm::vec2(mouse.x, mouse.y) - WindowPosition()) * OutputSize() / size;
    }

    float SnapToGrid(float value, int step)
    {
        // Widened before llabs, so the lowest int has a positive counterpart.
        const long long s = step == 0 ? 1 : std::llabs(static_cast<long long>(step));
        if (!std::isfinite(value))
            return 0.0f;
        // Far beyond any scene, but inside what the integer holds.
        const long long truncated = static_cast<long long>(std::fmax(-1e15f, std::fmin(1e15f, value)));
        // With step 75, 112 becomes 149 and drops to 75, while 113 becomes 150 and stays. Working
        // on the magnitude makes -113 give -150.
        long long magnitude = std::llabs(truncated) + s / 2;
        magnitude -= magnitude % s;
        return static_cast<float>(truncated < 0 ? -magnitude : magnitude);
    }

    ECS::Transform* OwnTransform(const ECS::Archetype& archetype)
    {
        for (ECS::Component* component : archetype.components)
            if (auto* transform = dynamic_cast<ECS::Transform*>(component))
                return transform;
        return nullptr;
    }
}
