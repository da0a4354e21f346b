/*
 * Registers the slider's value range, handle range, tints and sounds with the reflection system,
 * leaving out the drag, hover and colour-capture state that belongs to a running slider.
 */
#include "graphics/widgets/Slider.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void RegisterSliderTypes()
    {
        // previousValue is left out too; it only serves to detect changes between updates.
        Reflection::AutoTypeRegister<Slider>("Slider")
            .AddParent<Component>()
            .AddProperty("Current Value", &Slider::CurrentValue)
            .AddProperty("Minimum Value", &Slider::MinimumValue)
            .AddProperty("Maximum Value", &Slider::MaximumValue)
            .AddProperty("Minimum Position", &Slider::MinimumPosition)
            .AddProperty("Maximum Position", &Slider::MaximumPosition)
            .AddProperty("Whole Numbers", &Slider::WholeNumbers)
            .AddProperty("Hover Tint", &Slider::HoverTint)
            .AddProperty("Pressed Tint", &Slider::PressedTint)
            .AddProperty("clickSFX", &Slider::clickSFX)
            .AddProperty("hoverSFX", &Slider::hoverSFX);
    }
}
