#include "graphics/widgets/SliderSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/render/Graphics.h"
#include "graphics/widgets/Slider.h"
#include "graphics/widgets/UISounds.h"
#include "graphics/widgets/WidgetBehavior.h"

namespace
{
    // a / b, or 0 where that would not be a finite number (equal limits).
    float Fraction(float a, float b)
    {
        const float f = a / b;
        return std::isfinite(f) ? f : 0.0f;
    }

    void PlayAtFullVolume(const std::string& handle)
    {
        UISounds::PlaySound(handle);
        UISounds::SetVolume(handle, 1.0f);
    }
}

float SliderSystem::PositionOf(const ECS::Slider& s, float value)
{
    return Fraction(value - s.MinimumValue, s.MaximumValue - s.MinimumValue) * (s.MaximumPosition - s.MinimumPosition) +
           s.MinimumPosition;
}

float SliderSystem::ValueAt(const ECS::Slider& s, float x)
{
    return Fraction(x - s.MinimumPosition, s.MaximumPosition - s.MinimumPosition) * (s.MaximumValue - s.MinimumValue) +
           s.MinimumValue;
}

void SliderSystem::Update()
{
    const glm::vec2 cursor = WidgetBehavior::CursorInUI();
    const bool pressed = Input::IsMouseButtonPressed(0);
    const bool released = Input::IsMouseButtonReleased(0);

    EntityManager& world = EntityManager::Active();
    const ECS::View<ECS::Transform, ECS::Graphics, ECS::Slider> view(world);
    for (EntityID id : view)
    {
        auto* transform = view.Get<ECS::Transform>(id);
        auto* graphics = view.Get<ECS::Graphics>(id);
        auto* slider = view.Get<ECS::Slider>(id);
        if (!slider->captured)
            slider->dragging = false;
        WidgetBehavior::CaptureBaseColor(slider->baseColor, slider->captured, graphics->color);

        // A value changed from outside (a NaN always counts as changed) moves the handle. The
        // argument order keeps a NaN out: it becomes the minimum value.
        float& value = slider->CurrentValue;
        if (!(value == slider->previousValue))
        {
            value = std::min(slider->MaximumValue, std::max(slider->MinimumValue, value));
            if (slider->WholeNumbers)
                value = std::round(value);
            transform->position.x = PositionOf(*slider, value);
        }

        graphics->color = slider->baseColor;
        const bool inside = WidgetBehavior::Contains(*transform, cursor);
        // A held handle counts as hovered: while dragging, the handle snaps to whole values and is
        // hit-tested where it stood last frame, so the cursor leaves and re-enters it without
        // meaning to, and each entry would play the hover sound again.
        const bool entered = WidgetBehavior::UpdateHover(slider->hovered, inside || slider->dragging);
        if (inside)
        {
            graphics->color = WidgetBehavior::Tinted(slider->baseColor, slider->HoverTint);
            if (entered)
                PlayAtFullVolume(slider->hoverSFX);
            if (pressed)
            {
                slider->dragging = true;
                PlayAtFullVolume(slider->clickSFX);
            }
        }
        if (released)
            slider->dragging = false;

        if (slider->dragging)
        {
            graphics->color = WidgetBehavior::Tinted(slider->baseColor, slider->PressedTint);
            const float x = std::min(slider->MaximumPosition, std::max(slider->MinimumPosition, cursor.x));
            transform->position.x = x;
            value = ValueAt(*slider, x);
            if (slider->WholeNumbers)
            {
                value = std::round(value);
                transform->position.x = PositionOf(*slider, value);
            }
        }
        slider->previousValue = value;
    }
}
