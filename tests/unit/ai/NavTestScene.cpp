/*
 * Converts boxes given by two corners into the centre and half extents that the shared test scene
 * takes, and builds nav nodes and links by hand. The world helper empties the active world when it
 * is made and again when it goes, so a test neither inherits entities nor leaves them behind.
 */
#include "NavTestScene.h"

namespace NavTests
{
    void PresetScene::AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer)
    {
        // Corners (140, 150) and (160, 400) give centre (150, 275) and half extents (10, 125).
        TestSupport::PresetScene::AddBox((low + high) * 0.5f, (high - low) * 0.5f, layer);
    }

    ActiveWorld::ActiveWorld()
    {
        Clear();
    }

    ActiveWorld::~ActiveWorld()
    {
        Clear();
    }

    void ActiveWorld::Clear()
    {
        TestSupport::EmptyActiveWorld();
    }

    ECS::NavMeshComponent& ActiveWorld::AddMesh(glm::vec2 position, glm::vec2 scale, float gridSize)
    {
        const EntityID id = TestSupport::AddEntity(position, scale);
        auto* mesh = EntityManager::AddComponent<ECS::NavMeshComponent>(world, id);
        mesh->GridSize = gridSize;
        return *mesh;
    }

    EntityID ActiveWorld::AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer)
    {
        return TestSupport::AddBox((low + high) * 0.5f, (high - low) * 0.5f, layer);
    }

    ECS::NavNode Cell(ECS::NavNode::Type type, int row, int column, std::vector<ECS::NavNode::Link> links)
    {
        ECS::NavNode node;
        node.NodeType = type;
        node.Coordinates = {row, column};
        // The column drives x and the row drives y: row 1, column 2 gives (125, 75).
        node.WorldCoordinates = {column * 50.0f + 25.0f, row * 50.0f + 25.0f};
        node.Links = std::move(links);
        return node;
    }

    ECS::NavNode::Link To(int row, int column, ECS::NavNode::Link::Action action)
    {
        ECS::NavNode::Link link;
        link.ActionType = action;
        link.Other = {row, column};
        return link;
    }
} // namespace NavTests
