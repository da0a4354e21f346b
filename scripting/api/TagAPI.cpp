/*
 * Lets scripts read and write the tag's text directly through a bound data member.
 */
#include "engine/ecs/Tag.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 13: the Tag component class.
void ScriptingSystem::InitAPI_Tag()
{
    ScriptAPI::BeginComponentClass<ECS::Tag>(luaState, "Tag").AddData("text", &ECS::Tag::text);
}
