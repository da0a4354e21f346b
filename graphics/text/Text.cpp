/*
 * Registers the Text component with the reflection system, naming its parent type and the four
 * fields reachable as properties.
 */
#include "graphics/text/Text.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void RegisterTextTypes()
    {
        Reflection::AutoTypeRegister<Text>("Text")
            .AddParent<Component>()
            .AddProperty("Text", &Text::text)
            .AddProperty("Offset", &Text::Offset)
            .AddProperty("Color", &Text::Color)
            .AddProperty("Size", &Text::Size);
    }
}
