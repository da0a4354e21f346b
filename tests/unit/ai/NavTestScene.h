#pragma once
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "ai/NavMesh.h"
#include "assets/ScenePreset.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "physics/Collider.h"

namespace NavTests
{
    // A scene preset of box colliders for bakes; the test owns the components.
    class PresetScene
    {
    public:
        PresetScene() = default;
        PresetScene(const PresetScene&) = delete;
        PresetScene& operator=(const PresetScene&) = delete;
        ~PresetScene();

        // A square collider covering [low, high] on a layer.
        void AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer = ECS::Ground);

        ECS::ScenePreset preset;

    private:
        // Shared pointers keep each component's own deleter: components have no virtual destructor.
        std::vector<std::shared_ptr<ECS::Component>> owned;
    };

    // A transform placed at a position with a scale, its global values current (a preset's).
    std::unique_ptr<ECS::Transform> MakeTransform(glm::vec2 position, glm::vec2 scale);

    // Helpers on the active world, which they empty on construction and destruction.
    class ActiveWorld
    {
    public:
        ActiveWorld();
        ~ActiveWorld();
        ActiveWorld(const ActiveWorld&) = delete;
        ActiveWorld& operator=(const ActiveWorld&) = delete;

        // An entity with a nav mesh over [position, position + scale].
        ECS::NavMeshComponent& AddMesh(glm::vec2 position, glm::vec2 scale, float gridSize = 50.0f);
        EntityID AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer = ECS::Ground);
        EntityID AddEntity(glm::vec2 position, glm::vec2 scale);
        static void Clear();

        EntityManager& world = EntityManager::Active();
    };

    // A node for a hand-made mesh: centre of cell (row, column) of a 50-unit grid at the origin.
    ECS::NavNode Cell(ECS::NavNode::Type type, int row, int column, std::vector<ECS::NavNode::Link> links = {});
    ECS::NavNode::Link To(int row, int column, ECS::NavNode::Link::Action action);
} // namespace NavTests
