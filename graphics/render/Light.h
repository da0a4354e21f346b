#pragma once
#include <glm/vec3.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    // A light of the lighting pass, placed by its entity's transform. Angle and fov are degrees
    // (docs/rendering.md); radius is in units of 500 world units.
    struct Light : Component
    {
        bool active = false;
        bool isSpotlight = false;
        float radius = 0.0f;
        float intensity = 0.0f;
        float fov = 0.0f;
        bool lit = false; // this frame's visibility result; not saved
        float angle = 0.0f;
        glm::vec3 color{0.0f, 0.0f, 0.0f};
    };

    void RegisterLightTypes();
}

REFLECT_TYPE_NAME(struct, ECS::Light)
