#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    // A view onto the world, placed by its entity's transform. The main camera (CameraSystem)
    // is the one the renderer and the conversions use.
    struct Camera : Component
    {
        Camera() = default;
        Camera(const Camera& other) = default;
        // Forgets the main camera when this is the active world's main camera component.
        ~Camera();

        float Depth = 100.0f; // the camera position's z is -Depth
        float FOV = 90.0f;    // kept for scripts; nothing draws with it
        float Zoom = 1.0f;    // the view spans 1920 x Zoom by 1080 x Zoom world units

        // World position to window pixels (origin top left, y down) through the main camera or
        // the fallback view; the camera's rotation does not enter.
        static glm::vec2 WorldToScreen(const glm::vec3& world);
        static glm::vec2 ScreenToWorld(const glm::vec2& screen);
    };

    void RegisterCameraTypes();
}

REFLECT_TYPE_NAME(struct, ECS::Camera)
