#include <string>

#include "engine/reflection/Database.h"
#include "physics/Collider.h"
#include "physics/CollisionInfo.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 19: the Collider component class and the contact record that `onCollision` receives
// (the shapes, layers, hit record and ray cast join here).
void ScriptingSystem::InitAPI_Collider()
{
    // The record is not reflected, so `__ctype` reports that on every call and answers the empty
    // name: script data cannot store it by type.
    luabridge::GetGlobalNamespace(luaState)
        .BeginClass<ECS::CollisionInfo>("CollisionInfo")
        .AddFunctionAndStatic("__ctype", [] { return Reflection::Database::GetType<ECS::CollisionInfo>().name; })
        .AddFunctionAndStatic("__type", [] { return std::string("CollisionInfo"); })
        .AddStaticFunction("__defaultCtor", [] { return ECS::CollisionInfo(); })
        .AddData("ID1", &ECS::CollisionInfo::ID1)
        .AddData("ID2", &ECS::CollisionInfo::ID2)
        .AddData("Layer", &ECS::CollisionInfo::Layer)
        .AddData("MTV", &ECS::CollisionInfo::MTV)
        .EndClass();

    ScriptAPI::BeginComponentClass<ECS::Collider>(luaState, "Collider");
}
