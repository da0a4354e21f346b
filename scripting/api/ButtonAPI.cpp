/*
 * Binds the fields of a button that scripts may change: what it targets, whether it is enabled,
 * and its tints.
 */
#include "graphics/widgets/Button.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// The Button component class. The sound names are not bound.
void ScriptingSystem::InitAPI_Button()
{
    // The Lua names start with a small letter, unlike the C++ members they stand for.
    ScriptAPI::BeginComponentClass<ECS::Button>(luaState, "Button")
        .AddData("targetEntity", &ECS::Button::TargetEntity)
        .AddData("targetFunction", &ECS::Button::TargetFunction)
        .AddData("enabled", &ECS::Button::Enabled)
        .AddData("hoverTint", &ECS::Button::HoverTint)
        .AddData("pressedTint", &ECS::Button::PressedTint)
        .AddData("disabledTint", &ECS::Button::DisabledTint);
}
