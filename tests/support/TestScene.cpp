/*
 * Builds scenes of square colliders in two forms: entities living in the active world, and
 * archetypes of a scene preset. In the active world a box starts as an entity with a transform,
 * brought up to date at once, and then gets its collider. In a preset the same two components are
 * made on the heap, listed by raw pointer in an archetype and kept alive by the scene object.
 */
#include "support/TestScene.h"

#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"

namespace TestSupport
{
    void EmptyActiveWorld()
    {
        EntityManager& world = EntityManager::Active();
        const auto destroyAll = [&world] {
            for (std::size_t i = 0; i < world.Records().size(); ++i)
                world.DestroyEntity(world.Records()[i].id);
        };
        // First every live entity (a parent takes its children with it, out of index order), then
        // every slot again, taken back and freed in index order.
        destroyAll();
        // After the first pass the slots are free, so each creation reuses one and the size, read
        // again each round, stays put: the loop ends with every slot taken.
        for (std::size_t i = 0; i < world.Records().size(); ++i)
            world.CreateEntity();
        destroyAll();
    }

    EntityID AddEntity(glm::vec2 position, glm::vec2 scale, float rotation)
    {
        EntityManager& world = EntityManager::Active();
        const EntityID id = world.CreateEntity();
        auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
        transform->position = {position, 0.0f};
        transform->scale = scale;
        transform->rotation = rotation;
        TransformSystem::UpdateTransform(transform);
        return id;
    }

    ECS::Collider& AddSquareCollider(EntityID id, ECS::ColliderLayer layer)
    {
        auto* collider = EntityManager::AddComponent<ECS::Collider>(EntityManager::Active(), id);
        collider->colliderShape = ECS::Square;
        collider->colliderLayer = layer;
        return *collider;
    }

    EntityID AddBox(glm::vec2 centre, glm::vec2 half, ECS::ColliderLayer layer)
    {
        const EntityID id = AddEntity(centre, half);
        AddSquareCollider(id, layer);
        return id;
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

    PresetScene::~PresetScene()
    {
        // Members are destroyed in reverse order, `owned` before `preset`, so the raw pointers are
        // dropped here while their components still exist.
        preset.entities.clear();
    }

    void PresetScene::AddBox(glm::vec2 centre, glm::vec2 half, ECS::ColliderLayer layer)
    {
        auto transform = MakeTransform(centre, half);
        auto collider = std::make_unique<ECS::Collider>();
        collider->colliderShape = ECS::Square;
        collider->colliderLayer = layer;
        ECS::Archetype archetype;
        archetype.name = "Box";
        archetype.components = {transform.get(), collider.get()};
        preset.entities.push_back(std::move(archetype));
        // Moving a pointer leaves its component where it is, so the addresses listed in the
        // archetype stay valid.
        owned.push_back(std::move(transform));
        owned.push_back(std::move(collider));
    }
} // namespace TestSupport
