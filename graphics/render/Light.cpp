/*
 * Registers the light component's fields with the reflection system under Component, leaving out
 * lit, which is recomputed each frame.
 */
#include "graphics/render/Light.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void RegisterLightTypes()
    {
        // Property names are separate strings: isSpotlight is registered as "Is Spotlight", so
        // renaming a member doesn't rename its property.
        Reflection::AutoTypeRegister<Light>("Light")
            .AddParent<Component>()
            .AddProperty("active", &Light::active)
            .AddProperty("radius", &Light::radius)
            .AddProperty("intensity", &Light::intensity)
            .AddProperty("fov", &Light::fov)
            .AddProperty("angle", &Light::angle)
            .AddProperty("Is Spotlight", &Light::isSpotlight)
            .AddProperty("color", &Light::color);
    }
}
