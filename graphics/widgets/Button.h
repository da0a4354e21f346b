#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    // A clickable rectangle: its transform's global position +- global scale in user-interface
    // coordinates. Tints its sprite and, on a click, calls a function of a named entity's script.
    struct Button : Component
    {
        bool Enabled = true;
        std::string TargetEntity;   // "Target Entity": matched against name components
        std::string TargetFunction; // "Target Function"
        glm::vec4 HoverTint{0.9f, 0.9f, 0.9f, 1.0f};
        glm::vec4 PressedTint{0.75f, 0.75f, 0.75f, 1.0f};
        glm::vec4 DisabledTint{0.5f, 0.5f, 0.5f, 1.0f};
        std::string clickSFX = "Button_Click";
        std::string hoverSFX = "Button_Hover";

        // Run-time state, copied with the component but not saved.
        glm::vec4 baseColor{0.0f};
        bool captured = false; // baseColor has been taken from the sprite
        bool hovered = false;  // the cursor was inside at the last enabled update
    };

    void RegisterButtonTypes();
}

REFLECT_TYPE_NAME(struct, ECS::Button)
