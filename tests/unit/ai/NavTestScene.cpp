#include "NavTestScene.h"

#include "engine/TransformSystem.h"
#include "engine/ecs/View.h"
#include "support/TestSupport.h"

namespace NavTests
{
    namespace
    {
        void Box(ECS::Collider& collider, ECS::ColliderLayer layer)
        {
            collider.colliderShape = ECS::Square;
            collider.colliderLayer = layer;
            collider.length = 1.0f;
            collider.height = 1.0f;
        }
    } // namespace

    PresetScene::~PresetScene()
    {
        preset.entities.clear();
    }

    void PresetScene::AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer)
    {
        // The unit square spans [-1, 1]: half extents are the scale.
        auto transform = MakeTransform((low + high) * 0.5f, (high - low) * 0.5f);
        auto collider = std::make_unique<ECS::Collider>();
        Box(*collider, layer);
        ECS::Archetype archetype;
        archetype.name = "Box";
        archetype.components = {transform.get(), collider.get()};
        preset.entities.push_back(std::move(archetype));
        owned.push_back(std::move(transform));
        owned.push_back(std::move(collider));
    }

    std::unique_ptr<ECS::Transform> MakeTransform(glm::vec2 position, glm::vec2 scale)
    {
        auto transform = std::make_unique<ECS::Transform>();
        transform->position = {position, 0.0f};
        transform->scale = scale;
        transform->globalPosition = transform->position;
        transform->globalScale = scale;
        return transform;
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

    EntityID ActiveWorld::AddEntity(glm::vec2 position, glm::vec2 scale)
    {
        const EntityID id = world.CreateEntity();
        auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
        transform->position = {position, 0.0f};
        transform->scale = scale;
        TransformSystem::UpdateTransform(transform);
        return id;
    }

    ECS::NavMeshComponent& ActiveWorld::AddMesh(glm::vec2 position, glm::vec2 scale, float gridSize)
    {
        const EntityID id = AddEntity(position, scale);
        auto* mesh = EntityManager::AddComponent<ECS::NavMeshComponent>(world, id);
        mesh->GridSize = gridSize;
        return *mesh;
    }

    EntityID ActiveWorld::AddBox(glm::vec2 low, glm::vec2 high, ECS::ColliderLayer layer)
    {
        const EntityID id = AddEntity((low + high) * 0.5f, (high - low) * 0.5f);
        Box(*EntityManager::AddComponent<ECS::Collider>(world, id), layer);
        return id;
    }

    ECS::NavNode Cell(ECS::NavNode::Type type, int row, int column, std::vector<ECS::NavNode::Link> links)
    {
        ECS::NavNode node;
        node.NodeType = type;
        node.Coordinates = {row, column};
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
