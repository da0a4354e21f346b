#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    // The handle of a horizontal slider: the slider system keeps its transform's local x and
    // CurrentValue in step. Positions are user-interface coordinates when the handle's parent
    // neither moves nor scales it.
    struct Slider : Component
    {
        float CurrentValue = 0.0f;
        float MinimumValue = 0.0f;
        float MaximumValue = 1.0f;
        float MinimumPosition = -1.0f; // handle's local x at MinimumValue
        float MaximumPosition = 1.0f;  // handle's local x at MaximumValue
        bool WholeNumbers = false;
        glm::vec4 HoverTint{0.9f, 0.9f, 0.9f, 1.0f};
        glm::vec4 PressedTint{0.75f, 0.75f, 0.75f, 1.0f};
        std::string clickSFX = "Button_Click"; // played when a drag begins
        std::string hoverSFX = "Button_Hover";

        // Run-time state, copied with the component but not saved.
        glm::vec4 baseColor{0.0f};
        bool captured = false;
        bool dragging = false;
        bool hovered = false;
        float previousValue = 0.0f; // CurrentValue at the end of the last update
    };

    void RegisterSliderTypes();
}

REFLECT_TYPE_NAME(struct, ECS::Slider)
