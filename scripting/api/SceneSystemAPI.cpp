#include <string>

#include "assets/SceneSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `SceneSystem`: loading, unloading, switching and appending scenes. Names are
// normalised by the scene system (lower case, ".json" added); failures are logged there.
namespace
{
    SceneSystem& Scenes()
    {
        return SceneSystem::Get();
    }

    // New root entities are parented to the given entity (nothing is parented when it has no transform).
    void AppendToActiveSceneAndParent(const std::string& name, const EntityID& parent)
    {
        Scenes().AppendToActiveSceneAndParent(name,
                                              EntityGetComponent<ECS::Transform>(EntityManager::Active(), parent));
    }
} // namespace

void ScriptingSystem::InitAPI_SceneSystem()
{
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("SceneSystem")
        .AddFunction("LoadScene", [](const std::string& name) { return Scenes().LoadScene(name); })
        .AddFunction("UnloadScene", [](const std::string& name) { return Scenes().UnloadScene(name); })
        .AddFunction("SwitchScene", [](const std::string& name) { Scenes().SwitchScene(name); })
        .AddFunction("ActiveScene", [] { return Scenes().ActiveScene(); })
        .AddFunction("Reload", [] { Scenes().Reload(); })
        .AddFunction("IsLoaded", [](const std::string& name) { return Scenes().IsLoaded(name); })
        .AddFunction("AppendToActiveScene", [](const std::string& name) { Scenes().AppendToActiveScene(name); })
        .AddFunction("AppendToActiveSceneAndParent", &AppendToActiveSceneAndParent)
        .EndNamespace();
}
