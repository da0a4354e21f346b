#pragma once
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    // On-screen text, anchored at its transform's global position plus Offset in user-interface
    // coordinates (0 is the screen's centre, y grows downward). Drawn by the text system.
    struct Text : Component
    {
        // "Text"; named apart from the class. Bytes; a newline byte breaks the line.
        std::string text = "New Text";
        glm::vec3 Offset{0.0f, 0.0f, 0.0f};
        glm::vec4 Color{1.0f, 1.0f, 1.0f, 1.0f};
        float Size = 1.0f; // times the transform's global y scale
    };

    void RegisterTextTypes();
}

REFLECT_TYPE_NAME(struct, ECS::Text)
