/*
 * Exposes four data members of the text component to scripts by member pointer, so a write runs no
 * setter.
 */
#include "graphics/text/Text.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// The Text component class.
void ScriptingSystem::InitAPI_Text()
{
    ScriptAPI::BeginComponentClass<ECS::Text>(luaState, "Text")
        .AddData("text", &ECS::Text::text)
        .AddData("offset", &ECS::Text::Offset)
        .AddData("color", &ECS::Text::Color)
        .AddData("size", &ECS::Text::Size);
}
