/*
 * Registers the button's editable fields with the reflection system under fixed property names,
 * leaving out baseColor, captured and hovered, which the button system fills in as it runs.
 */
#include "graphics/widgets/Button.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void RegisterButtonTypes()
    {
        // The names are separate strings, so renaming a member does not rename its property.
        Reflection::AutoTypeRegister<Button>("Button")
            .AddParent<Component>()
            .AddProperty("Target Entity", &Button::TargetEntity)
            .AddProperty("Target Function", &Button::TargetFunction)
            .AddProperty("Enabled", &Button::Enabled)
            .AddProperty("Hover Tint", &Button::HoverTint)
            .AddProperty("Pressed Tint", &Button::PressedTint)
            .AddProperty("Disabled Tint", &Button::DisabledTint)
            .AddProperty("clickSFX", &Button::clickSFX)
            .AddProperty("hoverSFX", &Button::hoverSFX);
    }
}
