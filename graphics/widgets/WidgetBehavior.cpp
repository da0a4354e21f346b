/*
 * Implements the cursor mapping, hit test and state updates shared by the widgets; the caller owns
 * the colour and flags passed by reference.
 */
#include "graphics/widgets/WidgetBehavior.h"

#include "engine/Input.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/GraphicsSystem.h"

namespace WidgetBehavior
{
    glm::vec2 CursorToUI(glm::vec2 cursorPixels, glm::vec2 windowSize)
    {
        // In an 800 by 600 window, pixel (600, 150) gives (0.75, 0.25), then (0.5, -0.5).
        return cursorPixels / windowSize * 2.0f - 1.0f;
    }

    glm::vec2 CursorInUI()
    {
        const GraphicsSystem& graphics = GraphicsSystem::Get();
        return CursorToUI(Input::GetCursorPos(), glm::vec2(static_cast<float>(graphics.windowWidth),
                                                           static_cast<float>(graphics.windowHeight)));
    }

    bool Contains(const ECS::Transform& transform, glm::vec2 point)
    {
        const glm::vec3& p = transform.globalPosition;
        const glm::vec2& e = transform.globalScale;
        // Written as the four comparisons so a NaN cursor (no output size yet) is outside.
        return point.x >= p.x - e.x && point.y <= p.y + e.y && point.x <= p.x + e.x && point.y >= p.y - e.y;
    }

    void CaptureBaseColor(glm::vec4& baseColor, bool& captured, const glm::vec4& spriteColor)
    {
        // Later calls must not sample the sprite again, since by then it may hold a tinted colour.
        if (captured)
            return;
        baseColor = spriteColor;
        captured = true;
    }

    bool UpdateHover(bool& hovered, bool inside)
    {
        // Compared before the flag is overwritten, otherwise no entry would ever be seen.
        const bool entered = inside && !hovered;
        hovered = inside;
        return entered;
    }
}
