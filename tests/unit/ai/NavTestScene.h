#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "ai/NavMesh.h"
#include "engine/ecs/EntityManager.h"
#include "physics/Collider.h"
#include "support/TestScene.h"

namespace NavTests
{
    // The bakes' preset scene, its boxes given by the corners of the cells they fill.
    class PresetScene : public TestSupport::PresetScene
    {
    public:
        // A square collider covering [low, high] on a layer (in place of the centre and half extents).
        void AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer = ECS::Ground);
    };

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
        // A square collider covering [low, high] on a layer.
        EntityID AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer = ECS::Ground);
        static void Clear();

        EntityManager& world = EntityManager::Active();
    };

    // A node for a hand-made mesh: centre of cell (row, column) of a 50-unit grid at the origin.
    ECS::NavNode Cell(ECS::NavNode::Type type, int row, int column, std::vector<ECS::NavNode::Link> links = {});
    ECS::NavNode::Link To(int row, int column, ECS::NavNode::Link::Action action);
} // namespace NavTests
