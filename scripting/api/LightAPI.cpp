/*
 * Binds seven fields of the light component by member pointer, so a script's write goes straight
 * into the component and no range is checked here.
 */
#include "graphics/render/Light.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 17: the Light component class.
void ScriptingSystem::InitAPI_Light()
{
    using ECS::Light;
    ScriptAPI::BeginComponentClass<Light>(luaState, "Light")
        .AddData("active", &Light::active)
        .AddData("radius", &Light::radius)
        .AddData("angle", &Light::angle)
        .AddData("isSpotlight", &Light::isSpotlight)
        .AddData("fov", &Light::fov)
        .AddData("intensity", &Light::intensity)
        .AddData("color", &Light::color);
}
