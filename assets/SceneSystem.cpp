/*
 * Keeps loaded scenes as separate entity worlds, stored under lower-case names, and copies them
 * into the active world on request. Loading turns a scene preset asset into such a world but does
 * not show it. A switch is only queued, and PostUpdate later empties the active world, copies the
 * stored one in and announces it. Appending copies at once and adds to what is there. Startup has
 * to register the messages before listeners can hear of these events.
 */
#include "assets/SceneSystem.h"

#include <algorithm>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/LogSystem.h"
#include "engine/Messaging.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"

namespace
{
    // An unregistered message is skipped silently.
    void Announce(const char* message, const std::string& scene)
    {
        if (auto* m = Messaging::GetMessage<const std::string&>(message))
            m->Send(scene);
    }
}

SceneSystem::SceneSystem() : SystemSingleton("Scene System") {}

bool SceneSystem::Startup()
{
    Messaging::RegisterMessage<const std::string&>(SwitchMessage);
    Messaging::RegisterMessage<const std::string&>(AddMessage);
    Messaging::RegisterMessage<const std::string&>(UnloadMessage);
    return true;
}

// Lower-casing comes first so that ".JSON" counts as the extension: "Level1" and "Level1.JSON"
// both give "level1.json".
std::string SceneSystem::NormaliseName(const std::string& name)
{
    std::string normalised = Platform::ToLowerAscii(name);
    if (normalised.find(".json") == std::string::npos)
        normalised += ".json";
    return normalised;
}

int SceneSystem::FindLoadedScene(const std::string& normalisedName) const
{
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name == normalisedName)
            return static_cast<int>(i);
    return -1;
}

bool SceneSystem::IsLoaded(const std::string& name) const { return FindLoadedScene(NormaliseName(name)) >= 0; }

bool SceneSystem::LoadScene(const std::string& name)
{
    std::string reason;
    return LoadScene(name, reason);
}

bool SceneSystem::LoadScene(const std::string& name, std::string& reason)
{
    const std::string scene = NormaliseName(name);
    if (FindLoadedScene(scene) >= 0)
    {
        reason = "it is loaded already";
        return false;
    }
    AssetDatabase& db = AssetDatabase::Get();
    void* asset = AssetManager::Get().GetAsset(scene);
    if (asset == nullptr)
    {
        // The asset is null for several causes, so the number of matching files picks the reason:
        // none, several, or exactly one that failed to load.
        const int matches = db.CountMatches(scene);
        reason = matches == 0  ? "no file has that name"
                 : matches > 1 ? "more than one file has that name"
                               : "its file could not be loaded";
        return false;
    }
    // Only a scene preset may be taken as one.
    if (db.GetTypeString(scene) != "ScenePreset")
    {
        LogWarning("Scene: %s is not a scene preset", scene.c_str());
        reason = "it is of type " + db.GetTypeString(scene) + ", not a scene preset";
        return false;
    }
    // GetAsset returns a bare void*, so this cast is valid only after the type check above.
    // AddScene stores its own copy, so this world may end with the call.
    const EntityManager world(*static_cast<const ECS::ScenePreset*>(asset));
    return AddScene(scene, world);
}

bool SceneSystem::AddScene(const std::string& name, const EntityManager& world)
{
    const std::string scene = Platform::ToLowerAscii(name);
    if (FindLoadedScene(scene) >= 0)
        return false;
    scenes.push_back(SceneRecord{scene, std::make_unique<EntityManager>(world)});
    LogMessage("Added %s to Scene System", scene.c_str());
    Announce(AddMessage, scene);
    return true;
}

// Checks the name now, but PostUpdate looks it up again, because the scene may be unloaded in
// between.
void SceneSystem::SwitchScene(const std::string& name)
{
    const std::string scene = NormaliseName(name);
    if (FindLoadedScene(scene) < 0)
    {
        LogMessage("Scene: %s not found", scene.c_str());
        return;
    }
    pending.push_front(scene);
}

void SceneSystem::PostUpdate()
{
    // Taken once, so a listener that queues a new switch on each announcement cannot keep this
    // loop running. The test for an empty queue covers a listener that unloads a scene still
    // waiting here.
    const std::size_t count = pending.size();
    for (std::size_t i = 0; i < count && !pending.empty(); ++i)
    {
        // Taken off the queue before anything runs, so a listener's own switch stays queued.
        const std::string scene = pending.front();
        pending.pop_front();
        const int index = FindLoadedScene(scene);
        if (index < 0)
            continue;

        EntityManager& active = EntityManager::Active();
        // The loop indexes up to a length taken beforehand, so it relies on DestroyEntity not
        // shrinking the records.
        const std::size_t count = active.Records().size();
        for (std::size_t r = 0; r < count; ++r)
            active.DestroyEntity(active.Records()[r].id);
        active.CopyEntitiesFrom(*scenes[static_cast<std::size_t>(index)].world);
        LogMessage("Applied Scene %s", scene.c_str());
        // Set before the message goes out, so a listener calling ActiveScene gets the new name.
        currentScene = scene;
        Announce(SwitchMessage, scene);
    }
}

bool SceneSystem::UnloadScene(const std::string& name)
{
    const std::string scene = NormaliseName(name);
    const int index = FindLoadedScene(scene);
    if (index < 0)
    {
        LogMessage("Scene: %s not found", scene.c_str());
        return false;
    }
    // Frees only the stored world; entities already copied into the active one stay. Later scenes
    // move down, so an index from FindLoadedScene must not be kept across this.
    scenes.erase(scenes.begin() + index);
    LogMessage("Unloaded Scene: %s", scene.c_str());
    if (currentScene == scene)
        currentScene.clear();
    if (auto it = std::find(pending.begin(), pending.end(), scene); it != pending.end())
        pending.erase(it);
    Announce(UnloadMessage, scene);
    return true;
}

void SceneSystem::Reload()
{
    if (!currentScene.empty())
        SwitchScene(currentScene);
}

std::string SceneSystem::ActiveScene() const
{
    std::string name = currentScene;
    if (name.find(".json") != std::string::npos)
        name.erase(name.size() - 5);
    return name;
}

// Leaves currentScene alone, so a later Reload brings back the current scene without the appended
// entities.
std::vector<EntityID> SceneSystem::Append(const std::string& name)
{
    if (!IsLoaded(name) && !LoadScene(name))
    {
        LogError("Cannot append invalid scene : %s", name.c_str());
        return {};
    }
    const int index = FindLoadedScene(NormaliseName(name));
    return EntityManager::AppendToActive(*scenes[static_cast<std::size_t>(index)].world);
}

void SceneSystem::AppendToActiveScene(const std::string& name) { Append(name); }

void SceneSystem::AppendToActiveSceneAndParent(const std::string& name, ECS::Transform* parent)
{
    const std::vector<EntityID> added = Append(name);
    if (parent == nullptr)
        return;
    EntityManager& active = EntityManager::Active();
    const EntityID parentEntity = parent->owner;
    if (EntityGetComponent<ECS::Transform>(active, parentEntity) == nullptr)
        return;
    for (EntityID id : added)
    {
        auto* transform = EntityGetComponent<ECS::Transform>(active, id);
        // Only the appended scene's roots have no live parent, so they alone are linked. With A as
        // a root and B under A, A goes under the given parent and B stays under A.
        if (transform != nullptr && !active.IsLive(transform->parent))
            ECS::Transform::SetParent(transform, parentEntity);
    }
}
