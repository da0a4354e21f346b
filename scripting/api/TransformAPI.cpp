#include "engine/ecs/Transform.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// The Transform component class. Its local position is here already, so that scripts can move
// entities; the other members join with the rest of the transform binding.
void ScriptingSystem::InitAPI_Transform()
{
    ScriptAPI::BeginComponentClass<ECS::Transform>(luaState, "Transform")
        .AddData("position", &ECS::Transform::position);
}
