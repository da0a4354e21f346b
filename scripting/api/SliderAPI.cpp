#include "graphics/widgets/Slider.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// The Slider component class. A value outside its limits is stored as it is: the slider system
// clamps it. The sound names are not bound.
void ScriptingSystem::InitAPI_Slider()
{
    ScriptAPI::BeginComponentClass<ECS::Slider>(luaState, "Slider")
        .AddData("value", &ECS::Slider::CurrentValue)
        .AddData("min", &ECS::Slider::MinimumValue)
        .AddData("max", &ECS::Slider::MaximumValue)
        .AddData("minPos", &ECS::Slider::MinimumPosition)
        .AddData("maxPos", &ECS::Slider::MaximumPosition)
        .AddData("wholeNumbers", &ECS::Slider::WholeNumbers)
        .AddData("hoverTint", &ECS::Slider::HoverTint)
        .AddData("pressedTint", &ECS::Slider::PressedTint);
}
