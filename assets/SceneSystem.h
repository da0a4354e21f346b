#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/System.h"
#include "engine/ecs/EntityManager.h"

namespace ECS
{
    struct Transform;
}

// Keeps every loaded scene as a world of its own; a switch empties the active world and copies
// the stored one in. Switches wait in a queue until this system's PostUpdate.
class SceneSystem : public SystemSingleton<SceneSystem>
{
public:
    // The messages this system sends; each carries the scene name as `const std::string&`.
    static constexpr const char* SwitchMessage = "OnSceneSwitch";
    static constexpr const char* AddMessage = "OnSceneAdd";
    static constexpr const char* UnloadMessage = "OnSceneUnload";

    struct SceneRecord
    {
        std::string name;
        std::unique_ptr<EntityManager> world;
    };

    SceneSystem();
    bool Startup() override;
    void Shutdown() override {}
    void PostUpdate() override;

    bool LoadScene(const std::string& name);
    // The same; when it fails, `reason` says why.
    bool LoadScene(const std::string& name, std::string& reason);
    bool UnloadScene(const std::string& name);
    void SwitchScene(const std::string& name);
    void Reload();
    std::string ActiveScene() const;
    bool IsLoaded(const std::string& name) const;
    void AppendToActiveScene(const std::string& name);
    void AppendToActiveSceneAndParent(const std::string& name, ECS::Transform* parent);
    bool AddScene(const std::string& name, const EntityManager& world);
    int FindLoadedScene(const std::string& normalisedName) const;

    // Lower case, with ".json" unless it already holds it.
    static std::string NormaliseName(const std::string& name);

    const std::vector<SceneRecord>& LoadedScenes() const { return scenes; }
    const std::deque<std::string>& PendingSwitches() const { return pending; }

    std::string currentScene;

private:
    std::vector<EntityID> Append(const std::string& name);

    std::vector<SceneRecord> scenes;
    std::deque<std::string> pending;
};
