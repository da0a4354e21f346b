#include "engine/ecs/Transform.h"
#include "physics/Physics.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"
#include "scripting/bind/EngineOwned.h"

// Step 20: the Physics component class. The friction coefficients stay out of reach.
void ScriptingSystem::InitAPI_Physics()
{
    ScriptAPI::BeginComponentClass<ECS::Physics>(luaState, "Physics")
        .AddData("velocity", &ECS::Physics::velocity)
        .AddData("acceleration", &ECS::Physics::acceleration)
        // A pointer the engine keeps: never a script's own `Transform()`, which Lua would collect.
        .AddProperty(
            "oldTransform", [](const ECS::Physics& physics) { return physics.oldTransform; },
            luabridge::EngineOwnedSetter(&ECS::Physics::oldTransform, "Physics.oldTransform"))
        .AddData("xDir", &ECS::Physics::xDir)
        .AddData("yDir", &ECS::Physics::yDir)
        .AddData("isGrounded", &ECS::Physics::isGrounded)
        .AddData("mass", &ECS::Physics::mass)
        .AddData("gravity", &ECS::Physics::gravity)
        .AddData("groundNormal", &ECS::Physics::groundNormal);
}
