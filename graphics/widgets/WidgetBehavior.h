#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace ECS
{
    struct Transform;
}

// What buttons and sliders share: the cursor in user-interface coordinates, the hit test against
// a transform's rectangle, the base colour taken once from the sprite, and hover entry.
namespace WidgetBehavior
{
    // The cursor in user-interface coordinates: u = x / width * 2 - 1, v = y / height * 2 - 1 from
    // window pixels (origin top left, y down), so (-1, -1) is the top-left corner.
    glm::vec2 CursorToUI(glm::vec2 cursorPixels, glm::vec2 windowSize);
    // The cursor from the input state over the output size the graphics system holds.
    glm::vec2 CursorInUI();

    // Inside when the point lies within global position +- global scale, edges included. The
    // rectangle stays axis-aligned whatever the rotation.
    bool Contains(const ECS::Transform& transform, glm::vec2 point);

    // On the first update that sees a widget, its base colour is the sprite's colour.
    void CaptureBaseColor(glm::vec4& baseColor, bool& captured, const glm::vec4& spriteColor);

    // Follows the cursor into and out of a widget; true on the update it enters.
    bool UpdateHover(bool& hovered, bool inside);

    // Component by component.
    inline glm::vec4 Tinted(const glm::vec4& base, const glm::vec4& tint) { return base * tint; }
}
